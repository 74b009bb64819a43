/*
 * Hands the command line, bspcast's program info and run to the graphics library's entry point.
 */
#include "bspcast/bspcast.h"

int main(int argc, char** argv) {
    return graphics::program_main_with_operand(argc, argv, bspcast::info, bspcast::run);
}
