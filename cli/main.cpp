#include <iostream>

#include "cli/Commands.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    const quilmo::cli::Arguments arguments(argv + 1, argv + argc);
    const int status = quilmo::cli::RunCli(arguments, std::cout, std::cerr);
    std::cout.flush();
    return status;
}
