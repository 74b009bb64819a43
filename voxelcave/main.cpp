#include "voxelcave/voxelcave.h"

int main(int argc, char** argv) {
    const char* operand = nullptr;
    if (const int status = graphics::take_arguments(argc, argv, voxelcave::info, operand); status >= 0) {
        return status;
    }
    return voxelcave::run();
}
