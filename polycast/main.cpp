/*
 * Hands polycast's info and run to graphics::program_main, whose result becomes the process's exit
 * status.
 */
#include "polycast/polycast.h"

int main(int argc, char** argv) {
    return graphics::program_main(argc, argv, polycast::info, polycast::run);
}
