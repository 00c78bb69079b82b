#pragma once

// The file edge of the codecs: save states, cartridge images and their formats read from
// and written to named files. A read either succeeds and fills the state or leaves it as it
// was; a write produces the complete file or leaves an earlier one untouched.

#include "files/durable_batch.h"
#include "formats/cartridge.h"
#include "formats/format_detection.h"
#include "formats/vantrix_file.h"
#include "state/scratch_buffer.h"
#include "formats/vba_file.h"

#include <filesystem>
#include <memory>

namespace vantrixer {

class InputFile;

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

Outcome writeVantrixFile(const MachineState& state, const std::filesystem::path& outputName,
                         const TraceSink& trace, DurableWrite* durable = nullptr);

Outcome readCartridgeHeader(const std::filesystem::path& cartridge, CartridgeHeader& header);
Outcome readCartridgeTitle(const std::filesystem::path& cartridge, GameTitle& title);

// As much of a save state file as the decoder of `format` looks at (at least its first four
// bytes, which tell the kinds apart), read once into `buffer`: the pipeline judges and decodes
// from these bytes without opening the file again.
Outcome readStateBytes(const std::filesystem::path& fileName, StateFormat format, ScratchBuffer& buffer,
                       FileBytes& read);
// As much as either decoder looks at.
Outcome readStateBytes(const std::filesystem::path& fileName, ScratchBuffer& buffer, FileBytes& read);
// The same two from a file that is open already.
Outcome readStateBytes(const InputFile& file, StateFormat format, ScratchBuffer& buffer, FileBytes& read);
Outcome readStateBytes(const InputFile& file, ScratchBuffer& buffer, FileBytes& read);
// The start of a cartridge image, as far as its header goes.
Outcome readCartridgeStart(const std::filesystem::path& cartridge, ScratchBuffer& buffer, FileBytes& read);

// All of a cartridge image, for what needs its checksum; refused when larger than any.
Outcome readWholeCartridge(const std::filesystem::path& cartridge, ScratchBuffer& buffer, FileBytes& read);

// An encoder's output as a file: complete, or the old one left as it was.
Outcome writeEncodedFile(const std::filesystem::path& outputName, EncodedFile& encoded,
                         DurableWrite* durable = nullptr);

// Whether the file holds exactly these bytes; false when it cannot be read.
bool fileHolds(const std::filesystem::path& fileName, EncodedFile& content);

// Which kind of save state the file is, told by its content.
Outcome detectStateFormat(const std::filesystem::path& fileName, DetectedFormat& detected);
// The same, keeping the file open in `opened` (once it could be read) for the conversion
// that follows, which then reads it without opening it again.
Outcome detectStateFormat(const std::filesystem::path& fileName, DetectedFormat& detected,
                          std::shared_ptr<const InputFile>& opened);

}  // namespace vantrixer
