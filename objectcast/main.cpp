#include "objectcast/objectcast.h"

int main(int argc, char** argv) {
    const char* operand = nullptr;
    if (const int status = graphics::take_arguments(argc, argv, objectcast::info, operand); status >= 0) {
        return status;
    }
    return objectcast::run();
}
