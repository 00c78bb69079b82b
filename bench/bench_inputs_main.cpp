// vantrixer-bench-inputs FOLDER: writes game.gba, game1.sgm and game.sv0 of a realistic
// state into FOLDER, for the scripts that time the command line.
#include "bench_files.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: vantrixer-bench-inputs FOLDER\n");
        return 2;
    }
    const std::string problem = vantrixer::bench::writeBenchFiles(argv[1]);
    if (!problem.empty()) {
        std::fprintf(stderr, "vantrixer-bench-inputs: %s\n", problem.c_str());
        return 1;
    }
    return 0;
}
