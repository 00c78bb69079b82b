// Feeds arbitrary bytes to the command line's `info`, which tells the format by content,
// reads the file and describes it as text and as JSON. It must answer every input with a
// description or an error, never with a crash or an exception.
#include "cli/cli.h"
#include "fuzz_support.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace vantrixer;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static std::FILE* const discard = std::fopen("/dev/null", "w");
    if (discard == nullptr) {
        fuzzing::fail("cannot open /dev/null");
    }
    const std::string input = fuzzing::inputFile(data, size, "input.state").string();
    const cli::Console console{discard, discard};
    for (const bool json : {false, true}) {
        std::vector<std::string> arguments{"info"};
        if (json) {
            arguments.emplace_back("--json");
        }
        arguments.push_back("--");
        arguments.push_back(input);
        const int status = cli::run(arguments, console);
        if (status != cli::exitSuccess && status != cli::exitFailure) {
            fuzzing::fail("info answered a file with a usage error");
        }
    }
    return 0;
}
