#include "formats/little_endian.h"
#include "formats/sgm_layout.h"
#include "formats/sgm_staging.h"

#include <algorithm>
#include <array>
#include <zlib.h>

namespace vantrixer {

Outcome runsPastLimitFailure()
{
    return Outcome::failure(Failure::tooLarge, "the compressed data goes on for more than " +
                                                   groupedNumber(checksumReadLimit) +
                                                   " bytes past the end of a save state: this is not a save state");
}

std::string cutShortReason(std::size_t delivered, bool compressed)
{
    if (delivered == 0) {
        return compressed ? "the compressed data ends before any of the save state"
                          : "the file is empty";
    }
    return std::string(compressed ? "the compressed data is cut short: it holds "
                                  : "the file is too short: it holds ") +
           groupedNumber(delivered) + " of the " + groupedNumber(sgmReadBytes) +
           " bytes a save state has";
}

StagedStream stageWithZlib(InputFile& file, std::span<std::uint8_t> image, std::span<std::uint8_t> following)
{
    StagedStream result;
    // zlib's stream reader can return a clean end of data when the input runs out exactly as a
    // read is filled, even though the stream was cut short there. The length of the content in
    // the gzip trailer (the file's last 4 bytes) settles it: a cut file ends in compressed data
    // instead. Its CRC-32 is checked by zlib whenever the stream really reaches the trailer.
    std::array<std::uint8_t, 8> trailer{};
    const bool haveTrailer =
        file.size() >= 18 && file.readAt(file.size() - trailer.size(), trailer.data(), trailer.size()) ==
                                 static_cast<long long>(trailer.size());
    gzFile stream = gzdopen(file.fd(), "rb");
    if (stream == nullptr) {
        result.outcome = Outcome::failure(Failure::cannotOpen, "cannot open: out of memory");
        return result;
    }
    file.release();  // the stream owns the descriptor now
    gzbuffer(stream, 64 * 1024);

    std::size_t delivered = 0;
    int lastRead = 0;
    while (delivered < image.size()) {
        const auto chunk = static_cast<unsigned>(std::min<std::size_t>(image.size() - delivered, 1u << 30));
        lastRead = gzread(stream, image.data() + delivered, chunk);
        if (lastRead <= 0) {
            break;
        }
        delivered += static_cast<std::size_t>(lastRead);
    }
    result.compressed = gzdirect(stream) == 0;
    result.contentBytes = delivered;
    if (delivered == image.size()) {
        std::size_t followed = 0;
        while (followed < following.size()) {
            lastRead = gzread(stream, following.data() + followed, static_cast<unsigned>(following.size() - followed));
            if (lastRead <= 0) {
                break;
            }
            followed += static_cast<std::size_t>(lastRead);
        }
        result.contentBytes += followed;
    }

    bool endedBeforeLimit = false;
    bool runsPastLimit = false;
    bool trailerMatches = false;
    if (delivered == image.size() && result.compressed) {
        // What follows is a few kilobytes of trailer: a small buffer on the stack will do.
        std::array<std::uint8_t, 16 * 1024> scratch;
        std::size_t drained = 0;
        while (drained < checksumReadLimit) {
            lastRead = gzread(stream, scratch.data(), static_cast<unsigned>(scratch.size()));
            if (lastRead <= 0) {
                break;
            }
            drained += static_cast<std::size_t>(lastRead);
        }
        endedBeforeLimit = lastRead == 0 && gzeof(stream);
        runsPastLimit = lastRead > 0;
        trailerMatches = haveTrailer && loadLe32(trailer.data() + 4) ==
                                            static_cast<std::uint32_t>(result.contentBytes + drained);
        result.checksumVerified = endedBeforeLimit && trailerMatches;
    }

    int errorCode = Z_OK;
    std::string zlibMessage = gzerror(stream, &errorCode);
    // zlib prefixes its message with the stream's name, "<fd:3>" for a descriptor: noise to a user.
    if (const std::size_t colon = zlibMessage.find(": ");
        zlibMessage.starts_with("<fd:") && colon != std::string::npos) {
        zlibMessage.erase(0, colon + 2);
    }
    const int closed = gzclose(stream);

    if (lastRead < 0 || (closed != Z_OK && closed != Z_BUF_ERROR)) {
        const bool badChecksum = zlibMessage.find("incorrect data check") != std::string::npos ||
                                 zlibMessage.find("incorrect length check") != std::string::npos;
        result.outcome = Outcome::failure(
            Failure::damaged, badChecksum ? "the compressed data is damaged: its checksum does not match"
                                          : "the compressed data is damaged (" + zlibMessage + ")");
        result.checksumVerified = false;
    } else if (delivered < image.size()) {
        result.outcome = Outcome::failure(closed == Z_BUF_ERROR ? Failure::damaged : Failure::tooShort,
                                          cutShortReason(delivered, result.compressed));
    } else if (runsPastLimit) {
        result.outcome = runsPastLimitFailure();
    } else if (closed == Z_BUF_ERROR || (endedBeforeLimit && !trailerMatches)) {
        result.outcome =
            Outcome::failure(Failure::damaged, "the compressed data is cut short before its end");
        result.checksumVerified = false;
    }
    return result;
}

}  // namespace vantrixer
