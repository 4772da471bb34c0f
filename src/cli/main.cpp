#include "cli/CommandLineMode.h"

int main(int argc, char **argv)
{
    return vbfleet::runCommandLine(argc, argv);
}
