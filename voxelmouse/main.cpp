#include "voxelmouse/voxelmouse.h"

int main(int argc, char** argv) {
    const char* operand = nullptr;
    if (const int status = graphics::take_arguments(argc, argv, voxelmouse::info, operand); status >= 0) {
        return status;
    }
    return voxelmouse::run();
}
