#include "voxelgrid/voxelgrid.h"

int main(int argc, char** argv) {
    const char* operand = nullptr;
    if (const int status = graphics::take_arguments(argc, argv, voxelgrid::info, operand); status >= 0) {
        return status;
    }
    return voxelgrid::run();
}
