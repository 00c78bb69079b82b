#include "files/atomic_file.h"

#include "files/durable_batch.h"
#include "files/file_identity.h"
#include "files/file_platform.h"
#include "files/interruption.h"
#include "files/path_text.h"

#include <cerrno>
#include <cstdio>
#include <random>
#include <system_error>
#include <utility>

namespace vantrixer {
namespace {

// The file a chain of symbolic links ends at (which need not exist yet); `name` itself when
// it is no link; nothing for a loop. Replacing the link itself would turn it into a file.
std::filesystem::path followLinks(const std::filesystem::path& name)
{
    std::filesystem::path at = name;
    for (int hop = 0; hop < 40; ++hop) {
        std::error_code error;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(at, error))) {
            return at;
        }
        const std::filesystem::path next = std::filesystem::read_symlink(at, error);
        if (error) {
            return at;
        }
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    return {};
}

}  // namespace

bool AtomicFile::writesThrough(const std::filesystem::path& target)
{
    return isStandardStream(target) || platform::leadsToDeviceOrPipe(target);
}

AtomicFile::~AtomicFile()
{
    discard();
}

void AtomicFile::discard()
{
    if (fd_ >= 0) {
        platform::closeFile(fd_);
        fd_ = -1;
    }
    through_ = false;
    if (!temporary_.empty()) {
        platform::removeFile(temporary_);
        temporary_.clear();
    }
}

Outcome AtomicFile::openThrough(const std::filesystem::path& target)
{
    int fd = -1;
    const Outcome opened = isStandardStream(target) ? platform::duplicateStandardOutput(fd)
                                                    : platform::openExistingForWriting(target, fd);
    if (!opened) {
        return opened;
    }
    fd_ = fd;
    through_ = true;
    return Outcome::success();
}

Outcome AtomicFile::create(const std::filesystem::path& requested)
{
    discard();
    if (interruptingSignal() != 0) {
        return platform::interruptedWrite();
    }
    if (writesThrough(requested)) {
        return openThrough(requested);
    }
    // Refused before anything is written: the name would only fail at the final rename.
    if (Outcome allowed = platform::checkCreatableName(requested.filename()); !allowed) {
        return allowed;
    }
    const std::filesystem::path target = followLinks(requested);
    if (target.empty()) {
        return platform::linkLoopFailure();
    }
    target_ = target;
    std::filesystem::path folder = target.parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    std::random_device entropy;
    std::mt19937_64 random(entropy());
    int lastError = EEXIST;
    for (int attempt = 0; attempt < 64 && lastError == EEXIST; ++attempt) {
        char name[64];
        std::snprintf(name, sizeof name, "%s%012llx%s", temporaryPrefix,
                      static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFull), temporarySuffix);
        const std::filesystem::path candidate = folder / name;
        const int fd = platform::createNewFile(candidate, lastError);
        if (fd >= 0) {
            fd_ = fd;
            temporary_ = candidate;
            return Outcome::success();
        }
    }
    return Outcome::systemFailure(Failure::cannotCreate,
                                  ("cannot create a file in " + utf8Name(folder)).c_str(), lastError);
}

Outcome AtomicFile::commit()
{
    if (through_ && fd_ >= 0) {
        // Nothing to flush or rename: what was written has gone to the device or the reader.
        // A close that a signal cut short has closed the descriptor all the same.
        const int fd = std::exchange(fd_, -1);
        through_ = false;
        if (platform::closeFile(fd) != 0 && errno != EINTR) {
            return Outcome::systemFailure(Failure::writeFailed, "cannot write", errno);
        }
        return Outcome::success();
    }
    if (fd_ < 0 || temporary_.empty()) {
        return Outcome::failure(Failure::writeFailed, "nothing to write");
    }
    if (interruptingSignal() != 0) {
        return platform::interruptedWrite();
    }
    if (Outcome flushed = platform::flushToDisk(fd_); !flushed) {
        return flushed;
    }
    const int fd = std::exchange(fd_, -1);
    if (platform::closeFile(fd) != 0) {
        return Outcome::systemFailure(Failure::writeFailed, "cannot write", errno);
    }
    // The last moment to stop: after the rename the new file is there to stay.
    if (interruptingSignal() != 0) {
        return platform::interruptedWrite();
    }
    if (Outcome replaced = platform::replaceFile(temporary_, target_); !replaced) {
        return replaced;
    }
    temporary_.clear();
    return Outcome::success();
}

Outcome AtomicFile::commitInto(DurableBatch& batch, std::size_t key, bool& waits)
{
    waits = false;
    if (through_ || fd_ < 0 || temporary_.empty()) {
        return commit();
    }
    if (interruptingSignal() != 0) {
        return platform::interruptedWrite();
    }
    platform::startWritingBack(fd_);
    // Should memory run out here, the file is still this object's, and discarded with it.
    batch.add({key, fd_, temporary_, target_});
    fd_ = -1;
    temporary_.clear();
    waits = true;
    return Outcome::success();
}

Outcome writeWholeFile(const std::filesystem::path& target, std::span<const std::uint8_t> bytes)
{
    AtomicFile file;
    if (Outcome created = file.create(target); !created) {
        return created;
    }
    if (Outcome written = file.writeAll(bytes); !written) {
        return written;
    }
    return file.commit();
}

}  // namespace vantrixer
