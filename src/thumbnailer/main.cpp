// vantrixer-thumbnailer -s SIZE INPUT OUTPUT: the picture a save state shows, fitted into
// SIZE x SIZE, as the PNG a file manager's thumbnail cache asks for.
#include "cli/png_output.h"
#include "cli/state_loader.h"
#include "picture/render_frame.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace {

constexpr const char* usage = "Usage: vantrixer-thumbnailer -s SIZE INPUT OUTPUT\n";
constexpr unsigned largestSide = 4096;

bool parseSize(std::string_view text, unsigned& size)
{
    if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string_view::npos) {
        return false;
    }
    size = static_cast<unsigned>(std::stoul(std::string(text)));
    return size >= 1 && size <= largestSide;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        std::fputs(usage, stdout);
        return 0;
    }
    unsigned size = 0;
    if (argc != 5 || std::string_view(argv[1]) != "-s" || !parseSize(argv[2], size)) {
        std::fputs(usage, stderr);
        return 2;
    }
    const std::string input = argv[3];
    const std::string output = argv[4];
    vantrixer::cli::LoadedState loaded;
    if (vantrixer::Outcome read = vantrixer::cli::loadState(input, loaded); !read) {
        std::fprintf(stderr, "vantrixer-thumbnailer: %s: %s\n", input.c_str(), read.reason().c_str());
        return 1;
    }
    const auto frame = vantrixer::picture::renderFrame(*loaded.state);
    if (vantrixer::Outcome written =
            vantrixer::cli::writePngFile(output, vantrixer::picture::fittedImage(frame, size));
        !written) {
        std::fprintf(stderr, "vantrixer-thumbnailer: %s: %s\n", output.c_str(), written.reason().c_str());
        return 1;
    }
    return 0;
}
