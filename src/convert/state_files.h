#pragma once

// The file edge of the codecs: save states, cartridge images and their formats read from
// and written to named files. A read either succeeds and fills the state or leaves it as it
// was; a write produces the complete file or leaves an earlier one untouched.

#include "files/durable_batch.h"
#include "formats/cartridge.h"
#include "formats/format_detection.h"
#include "formats/vantrix_file.h"
#include "formats/vba_file.h"

#include <filesystem>
#include <optional>

namespace vantrixer {

// Where a read's bytes are kept, one buffer of each per thread: the pipeline holds its input's
// bytes while it reads the base state and the cartridge image into the other.
enum class ReadInto { scratch, input };

// As much of a save state file as its decoder wants, read in one go: the pipeline judges the
// kind from these bytes and decodes them, so that each input is opened and read once (a pipe,
// a device or a file replaced meanwhile cannot answer twice differently). The decoder is the
// one of the kind the first bytes show, else that of `expected`; without either, only the
// first bytes are read. They stay valid until the next read into the same buffer on this thread.
Outcome readStateBytes(const std::filesystem::path& fileName, std::optional<StateFormat> expected, FileBytes& read,
                       ReadInto into = ReadInto::scratch);

// A write that may leave its file to a DurableBatch, to be flushed and renamed with the rest
// of a batch; `waits` tells whether it did.
struct DurableWrite {
    DurableBatch* batch = nullptr;
    std::size_t key = 0;
    bool waits = false;
};

// A `.sgm` file read into `state`, with the reader's 53 trace lines.
Outcome readVbaFile(MachineState& state, const std::filesystem::path& fileName, const TraceSink& trace,
                    SgmFileInfo* info = nullptr, ReadCheck check = ReadCheck::none);
// The VBA view of `state` as a `.sgm` file titled from the cartridge image.
Outcome writeVbaFile(const MachineState& state, const std::filesystem::path& outputName,
                     const std::filesystem::path& cartridgeName, const TraceSink& trace);
// The same with the title already read from the cartridge image.
Outcome writeVbaFile(const MachineState& state, const std::filesystem::path& outputName, const GameTitle& title,
                     const TraceSink& trace, DurableWrite* durable = nullptr);

Outcome readVantrixFile(MachineState& state, const std::filesystem::path& fileName,
                        ReadCheck check = ReadCheck::none);

// The same on bytes that readStateBytes read: the `.sgm` reader traces an opened file.
Outcome readVbaFile(MachineState& state, const FileBytes& read, const TraceSink& trace,
                    SgmFileInfo* info = nullptr, ReadCheck check = ReadCheck::none);
Outcome readVantrixFile(MachineState& state, const FileBytes& read, ReadCheck check = ReadCheck::none);
Outcome writeVantrixFile(const MachineState& state, const std::filesystem::path& outputName,
                         const TraceSink& trace, DurableWrite* durable = nullptr);

Outcome readCartridgeHeader(const std::filesystem::path& cartridge, CartridgeHeader& header);
// The header and the bytes it was decoded from (its first 192 bytes, and the file's size).
Outcome readCartridgeHeader(const std::filesystem::path& cartridge, CartridgeHeader& header, FileBytes& read);
Outcome readCartridgeTitle(const std::filesystem::path& cartridge, GameTitle& title);

// Which kind of save state the file is, told by its content.
Outcome detectStateFormat(const std::filesystem::path& fileName, DetectedFormat& detected);

}  // namespace vantrixer
