/*
 * Passes the command line, voxelcave's info and its run function to graphics::program_main, whose
 * result becomes the exit status.
 */
#include "voxelcave/voxelcave.h"

int main(int argc, char** argv) {
    return graphics::program_main(argc, argv, voxelcave::info, voxelcave::run);
}
