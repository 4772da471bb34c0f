#include "app/AppMain.h"
#include "cli/CommandLineMode.h"

int main(int argc, char **argv)
{
    // Decided before any QApplication exists: the command-line mode needs no display.
    if (vbfleet::isBatchCommandLine(argc, argv))
        return vbfleet::runCommandLine(argc, argv);
    return vbfleet::AppMain(argc, argv);
}
