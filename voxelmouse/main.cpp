/*
 * Hands the command line, voxelmouse::info and voxelmouse::run to graphics::program_main, and
 * exits with its result.
 */
#include "voxelmouse/voxelmouse.h"

int main(int argc, char** argv) {
    return graphics::program_main(argc, argv, voxelmouse::info, voxelmouse::run);
}
