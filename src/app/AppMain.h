#pragma once

namespace vbfleet {

// Starts the program: a second start hands over to the first and ends.
int AppMain(int argc, char **argv);

} // namespace vbfleet
