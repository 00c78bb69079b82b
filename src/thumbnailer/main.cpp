// vantrixer-thumbnailer -s SIZE INPUT OUTPUT: the picture a save state shows, fitted into
// SIZE x SIZE, as the PNG a file manager's thumbnail cache asks for.
#include "convert/file_edge.h"
#include "convert/output_checks.h"
#include "convert/picture_files.h"
#include "convert/shown_text.h"
#include "convert/whole_number.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace {

constexpr const char* usage = "Usage: vantrixer-thumbnailer -s SIZE INPUT OUTPUT\n";
constexpr unsigned largestSide = 4096;

void sayError(const std::string& text)
{
    std::fprintf(stderr, "vantrixer-thumbnailer: %s\n", vantrixer::terminalSafe(text).c_str());
}

int usageError(const std::string& text)
{
    sayError(text);
    std::fputs(usage, stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace vantrixer;
    const InterruptionGuard stopCleanly;
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (argc != 5 || std::string_view(argv[1]) != "-s") {
        std::fputs(usage, stderr);
        return 2;
    }
    const auto size = parseWholeNumber(argv[2], 1, largestSide);
    if (!size) {
        return usageError("-s takes a whole number of pixels from 1 to " + std::to_string(largestSide) + ", not '" +
                          argv[2] + "'");
    }
    // A file manager passes names; "-" is the standard stream, as for the command line.
    PictureRequest request;
    request.input = pathFromUtf8(argv[3]);
    request.output = pathFromUtf8(argv[4]);
    request.fittedTo = *size;
    request.force = true;
    if (const auto refusal = refusalToWriteTerminal(request.output, "a picture")) {
        sayError(*refusal);
        return 1;
    }
    const PictureResult result = writeStatePicture(request);
    if (result.interrupted) {
        std::fputs("interrupted: 0 written, 1 not done\n", stderr);
        return 128 + interruptingSignal();
    }
    if (!result) {
        sayError(result.line);
        return 1;
    }
    return 0;
}
