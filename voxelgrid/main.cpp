/*
 * Hands voxelgrid's program info and run function to graphics::program_main and returns its
 * result.
 */
#include "voxelgrid/voxelgrid.h"

int main(int argc, char** argv) {
    return graphics::program_main(argc, argv, voxelgrid::info, voxelgrid::run);
}
