#include "cli/cli.h"

#include <string>
#include <vector>

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return vantrixer::cli::run(arguments, {stdout, stderr});
}
