#pragma once

namespace vbfleet {

class SingleInstance;
class frmComp;

// Starts the program: a second start hands over to the first and ends.
int AppMain(int argc, char **argv);

// What the window does for a later start: comes to the front and opens the
// list the later start names.
void listenForLaterStarts(SingleInstance &instance, frmComp &window);

} // namespace vbfleet
