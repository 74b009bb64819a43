/*
 * Starts objectcast by passing its info and run to graphics::program_main, returning its result.
 */
#include "objectcast/objectcast.h"

int main(int argc, char** argv) {
    return graphics::program_main(argc, argv, objectcast::info, objectcast::run);
}
