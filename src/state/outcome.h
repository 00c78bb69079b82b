#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace vantrixer {

enum class Failure {
    none,
    cannotOpen,      // missing, unreadable
    notAFile,        // a directory, a device, a pipe
    tooLarge,
    tooShort,
    damaged,         // the compressed data does not decode or fails its checksum
    cannotCreate,    // the output (or its temporary file) cannot be made
    writeFailed,     // writing, flushing or renaming failed
    noMemoryAreas,   // the state was never given its memory areas
    refusedByWarning,  // --strict: the conversion would lose or risk something
};

// The result of a read or write: true or false as the operations are specified, with the
// reason beside it so that each front end can tell the user in its own way. The reason is a
// phrase without the file name ("the file ends after 1,024 of 731,738 bytes").
class Outcome {
public:
    static Outcome success() { return Outcome(Failure::none, {}); }
    static Outcome failure(Failure kind, std::string reason) { return Outcome(kind, std::move(reason)); }
    // A failure from a system call, with the system's own wording of errno.
    static Outcome systemFailure(Failure kind, const char* what, int errorNumber);

    explicit operator bool() const { return kind_ == Failure::none; }
    Failure failure() const { return kind_; }
    const std::string& reason() const { return reason_; }

private:
    Outcome(Failure kind, std::string reason) : kind_(kind), reason_(std::move(reason)) {}

    Failure kind_;
    std::string reason_;
};

// 731738 -> "731,738": byte counts in messages are read by people.
std::string groupedNumber(unsigned long long value);

// 0x1F -> "0x1F", 5 -> "0x05": a field's value as people who know the hardware write it.
std::string hexValue(std::uint32_t value);

}  // namespace vantrixer
