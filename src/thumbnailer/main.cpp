// vantrixer-thumbnailer -s SIZE INPUT OUTPUT: the picture a save state shows, fitted into
// SIZE x SIZE, as the PNG a file manager's thumbnail cache asks for.
#include "convert/whole_number.h"
#include "convert/png_output.h"
#include "convert/state_loader.h"
#include "picture/render_frame.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace {

constexpr const char* usage = "Usage: vantrixer-thumbnailer -s SIZE INPUT OUTPUT\n";
constexpr unsigned largestSide = 4096;

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        std::fputs(usage, stdout);
        return 0;
    }
    const auto size = argc == 5 ? vantrixer::parseWholeNumber(argv[2], 1, largestSide) : std::nullopt;
    if (!size || std::string_view(argv[1]) != "-s") {
        std::fputs(usage, stderr);
        return 2;
    }
    const std::string input = argv[3];
    const std::string output = argv[4];
    vantrixer::LoadedState loaded;
    if (vantrixer::Outcome read = vantrixer::loadState(input, loaded); !read) {
        std::fprintf(stderr, "vantrixer-thumbnailer: %s: %s\n", input.c_str(), read.reason().c_str());
        return 1;
    }
    const auto frame = vantrixer::picture::renderFrame(*loaded.state);
    if (vantrixer::Outcome written =
            vantrixer::writePngFile(output, vantrixer::picture::fittedImage(frame, *size));
        !written) {
        std::fprintf(stderr, "vantrixer-thumbnailer: %s: %s\n", output.c_str(), written.reason().c_str());
        return 1;
    }
    return 0;
}
