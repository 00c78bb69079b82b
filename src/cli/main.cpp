/*
 * Keeps a console session open while the command line runs, and returns its status.
 */
#include "cli/cli.h"
#include "cli/console.h"

int main(int argc, char** argv)
{
    const vantrixer::cli::ConsoleSession session;
    return vantrixer::cli::run(vantrixer::cli::commandLineArguments(argc, argv), {stdout, stderr});
}
