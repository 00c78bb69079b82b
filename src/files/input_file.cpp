/*
 * Opens inputs as owned descriptors with a known size, through one call for named files and for
 * "-". A named file goes to the platform's openRegularFile; "-" is first copied into a kept file,
 * once per process, and each opening then asks for a descriptor of that copy. The copy's size and
 * outcome sit in one static record, which std::call_once fills before anyone reads it.
 */
#include "files/input_file.h"

#include "files/file_identity.h"
#include "files/file_platform.h"

#include <mutex>
#include <utility>
#include <vector>

namespace vantrixer {
namespace {

// Standard input, copied into a private file the first time it is opened.
struct StandardInputCopy {
    std::once_flag once;
    std::uint64_t size = 0;
    Outcome outcome = Outcome::success();
};

StandardInputCopy& standardInputCopy()
{
    static StandardInputCopy copy;
    return copy;
}

Outcome copyStandardInput(StandardInputCopy& copy)
{
    if (platform::standardInputIsTerminal()) {
        return Outcome::failure(Failure::notAFile,
                                "standard input is a terminal: give a file, or send one in with < FILE or a pipe");
    }
    if (Outcome started = platform::startKeepingStandardInput(); !started) {
        return started;
    }
    std::vector<std::uint8_t> buffer(64 * 1024);
    std::uint64_t total = 0;
    for (;;) {
        std::size_t got = 0;
        if (Outcome read = platform::readStandardInput(buffer, got); !read) {
            platform::dropKeptStandardInput();
            return read;
        }
        if (got == 0) {
            break;
        }
        total += got;
        // Checked before the chunk is kept, so the copy never grows past the limit. With the limit
        // at 8388608 bytes, 128 full reads of 65536 are accepted and a single byte more is
        // refused.
        if (total > InputFile::standardInputLimit) {
            platform::dropKeptStandardInput();
            return Outcome::failure(Failure::tooLarge, "standard input holds more than " +
                                                           groupedNumber(InputFile::standardInputLimit) +
                                                           " bytes: no save state is that large");
        }
        if (Outcome kept = platform::keepStandardInput({buffer.data(), got}); !kept) {
            platform::dropKeptStandardInput();
            return kept;
        }
    }
    copy.size = total;
    return Outcome::success();
}

}  // namespace

Outcome InputFile::openStandardInput(InputFile& out)
{
    StandardInputCopy& copy = standardInputCopy();
    // Threads that open "-" at the same time wait here for the one copy. A failed outcome is
    // remembered too: later openings return it without reading again.
    std::call_once(copy.once, [&] { copy.outcome = copyStandardInput(copy); });
    if (!copy.outcome) {
        return copy.outcome;
    }
    // Each opening reads from the start: the readers that follow the stream position (zlib's)
    // must not begin where the last one stopped.
    InputFile file;
    if (Outcome opened = platform::openKeptStandardInput(file.fd_); !opened) {
        return opened;
    }
    file.size_ = copy.size;
    out = std::move(file);
    return Outcome::success();
}

InputFile::InputFile(InputFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(other.size_)
{
}

InputFile& InputFile::operator=(InputFile&& other) noexcept
{
    // Without this test, moving an object onto itself would close the descriptor and then keep its
    // number.
    if (this != &other) {
        if (fd_ >= 0) {
            platform::closeFile(fd_);
        }
        fd_ = std::exchange(other.fd_, -1);
        size_ = other.size_;
    }
    return *this;
}

InputFile::~InputFile()
{
    if (fd_ >= 0) {
        platform::closeFile(fd_);
    }
}

int InputFile::release()
{
    return std::exchange(fd_, -1);
}

Outcome InputFile::open(const std::filesystem::path& name, InputFile& out)
{
    if (isStandardStream(name)) {
        return openStandardInput(out);
    }
    // A local object takes the descriptor first: on failure its destructor closes whatever was
    // left in fd_, and `out` keeps what it held before.
    InputFile file;
    if (Outcome opened = platform::openRegularFile(name, file.fd_, file.size_); !opened) {
        return opened;
    }
    out = std::move(file);
    return Outcome::success();
}

}  // namespace vantrixer
