// Writes the shell completion scripts into a folder, at build time: bash, zsh and fish.
#include "cli/completions.h"

#include <cstdio>
#include <fstream>

// Returns 2 for wrong usage and 1 at the first script that cannot be written, leaving earlier ones
// in place. The folder must exist already.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: vantrixer-completions FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    const std::pair<const char*, std::string> scripts[] = {
        {"vantrixer-cli.bash", vantrixer::cli::bashCompletion()},
        {"_vantrixer-cli", vantrixer::cli::zshCompletion()},
        {"vantrixer-cli.fish", vantrixer::cli::fishCompletion()},
    };
    for (const auto& [name, text] : scripts) {
        std::ofstream out(folder + "/" + name, std::ios::binary);
        out << text;
        // A failed open or write leaves the stream failed, so this one test covers opening,
        // writing and flushing.
        if (!out.flush()) {
            std::fprintf(stderr, "vantrixer-completions: cannot write %s/%s\n", folder.c_str(), name);
            return 1;
        }
    }
    return 0;
}
