// Started by process_hardening_test with a chosen environment: wipes the
// variable named by its argument, then writes what /proc/self/environ shows
// of the block it was started with, and what getenv finds of the variable.
#include <cstdlib>
#include <fstream>
#include <iostream>

#include "process/process_hardening.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    zelk20::wipe_environment_variable(argv[1]);
    std::ifstream block("/proc/self/environ", std::ios::binary);
    std::cout << block.rdbuf();
    const char* left = std::getenv(argv[1]);
    std::cout << "getenv: " << (left != nullptr ? left : "none") << '\n';
    return block ? 0 : 1;
}
