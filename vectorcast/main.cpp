/*
 * Hands the command-line arguments, vectorcast's description and its run loop to
 * graphics::program_main.
 */
#include "vectorcast/vectorcast.h"

int main(int argc, char** argv) {
    return graphics::program_main(argc, argv, vectorcast::info, vectorcast::run);
}
