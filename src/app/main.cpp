#include "app/AppMain.h"

int main(int argc, char **argv)
{
    return vbfleet::AppMain(argc, argv);
}
