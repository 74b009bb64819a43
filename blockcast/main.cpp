/*
 * Passes blockcast's description and run loop to the shared program entry.
 */
#include "blockcast/blockcast.h"

int main(int argc, char** argv) {
    return graphics::program_main(argc, argv, blockcast::info, blockcast::run);
}
