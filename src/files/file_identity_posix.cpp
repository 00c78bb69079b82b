/*
 * Tells files apart by the device and inode numbers that stat reports, so that different spellings
 * and links of one file compare equal. The name "-" is answered from the process's own standard
 * descriptors instead of being looked up in the file system.
 */
#include "files/file_identity.h"

#include <sys/stat.h>
#include <unistd.h>

namespace vantrixer {

bool isStandardStream(const std::filesystem::path& name)
{
    return name.native() == "-";
}

std::optional<FileIdentity> identifyFile(const std::filesystem::path& name, StreamRole role)
{
    struct stat info {};
    const int result = isStandardStream(name)
                           ? ::fstat(role == StreamRole::input ? STDIN_FILENO : STDOUT_FILENO, &info)
                           : ::stat(name.c_str(), &info);
    // A device or FIFO is written through, never replaced: only a regular file can be lost.
    if (result != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    return FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

bool isStandardOutput(const std::filesystem::path& name)
{
    if (isStandardStream(name)) {
        return true;
    }
    struct stat named {};
    struct stat output {};
    // No check for a regular file here, unlike identifyFile: a pipe or terminal behind standard
    // output has to match too.
    return ::stat(name.c_str(), &named) == 0 && ::fstat(STDOUT_FILENO, &output) == 0 &&
           named.st_dev == output.st_dev && named.st_ino == output.st_ino;
}

bool standardOutputIsTerminal()
{
    return ::isatty(STDOUT_FILENO) == 1;
}

}  // namespace vantrixer
