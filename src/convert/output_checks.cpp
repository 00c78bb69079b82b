#include "convert/output_checks.h"

#include "files/atomic_file.h"
#include "files/file_identity.h"
#include "files/path_text.h"

#include <cerrno>
#include <system_error>

namespace vantrixer {

std::optional<std::string> refusalToReplace(const std::filesystem::path& output, bool force)
{
    // A device, a FIFO or standard output is written through: nothing there is replaced.
    if (AtomicFile::writesThrough(output)) {
        return std::nullopt;
    }
    // Through links: a link that leads nowhere yet replaces nothing; its target is made.
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(output, error);
    // No --force makes a folder a file: say so rather than ask for it.
    if (std::filesystem::is_directory(status)) {
        return utf8Name(output) + ": is a folder; name a file to write, or use --out-dir";
    }
    if (force) {
        return std::nullopt;
    }
    if (std::filesystem::exists(status) || error.value() == ELOOP) {
        return utf8Name(output) + ": already exists; use --force to replace it";
    }
    return std::nullopt;
}

std::optional<std::string> refusalToOverwriteInput(const std::filesystem::path& output,
                                                   std::span<const NamedInput> inputs)
{
    const auto written = identifyFile(output, StreamRole::output);
    if (!written) {
        return std::nullopt;
    }
    for (const NamedInput& input : inputs) {
        if (!input.file.empty() && identifyFile(input.file, StreamRole::input) == written) {
            return utf8Name(output) + ": not written: it is " + input.role + " itself";
        }
    }
    return std::nullopt;
}

std::optional<std::string> refusalToWriteTerminal(const std::filesystem::path& output, const char* what)
{
    if (isStandardOutput(output) && standardOutputIsTerminal()) {
        return std::string("will not write ") + what +
               " to a terminal: send standard output to a file or a program (> FILE, | ...), or "
               "give -o FILE";
    }
    return std::nullopt;
}

}  // namespace vantrixer
