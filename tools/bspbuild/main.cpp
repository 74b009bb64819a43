// bspbuild LIST [-o MAP]   builds a map file from a wall list (to standard output without -o)
// bspbuild --check MAP     checks a map file; exit status 0 only for a valid map
#include <iostream>

#include "bspbuild.h"

int main(int argc, char** argv) {
    return bspbuild::run_command(std::vector<std::string>(argv + 1, argv + argc), std::cout,
                                 std::cerr);
}
