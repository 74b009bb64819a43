/*
 * Passes the command line, sectorcast's info and its run function to graphics::program_main, and
 * returns that call's result as the exit status.
 */
#include "sectorcast/sectorcast.h"

int main(int argc, char** argv) {
    return graphics::program_main(argc, argv, sectorcast::info, sectorcast::run);
}
