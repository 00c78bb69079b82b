#include "files/file_identity.h"

#include <io.h>
#include <windows.h>

namespace vantrixer {
namespace {

// A regular file's identity on Windows: the volume's serial number and the file's index on
// it, the same for every name and every link that leads to the file.
std::optional<FileIdentity> identityOf(HANDLE handle)
{
    BY_HANDLE_FILE_INFORMATION info{};
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr || ::GetFileType(handle) != FILE_TYPE_DISK ||
        !::GetFileInformationByHandle(handle, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return std::nullopt;
    }
    return FileIdentity{info.dwVolumeSerialNumber,
                        (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

std::optional<FileIdentity> identityOfNamed(const std::filesystem::path& name)
{
    // No access asked for: the file's facts can be had even while another program holds it.
    const HANDLE handle = ::CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    const std::optional<FileIdentity> identity = identityOf(handle);
    ::CloseHandle(handle);
    return identity;
}

}  // namespace

bool isStandardStream(const std::filesystem::path& name)
{
    return name.native() == L"-";
}

std::optional<FileIdentity> identifyFile(const std::filesystem::path& name, StreamRole role)
{
    if (isStandardStream(name)) {
        return identityOf(::GetStdHandle(role == StreamRole::input ? STD_INPUT_HANDLE : STD_OUTPUT_HANDLE));
    }
    return identityOfNamed(name);
}

bool isStandardOutput(const std::filesystem::path& name)
{
    if (isStandardStream(name)) {
        return true;
    }
    const std::optional<FileIdentity> output = identityOf(::GetStdHandle(STD_OUTPUT_HANDLE));
    return output && identityOfNamed(name) == output;
}

bool standardOutputIsTerminal()
{
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

}  // namespace vantrixer
