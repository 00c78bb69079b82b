#pragma once

// The save-state files the fuzz targets read, made from image sketches (image_sketch.h): a
// `.sgm` or a `.sv0` of full size from a few kilobytes of input. The sketch's mode byte picks
// how the file is packed and how it ends.

#include "formats/file_bytes.h"
#include "image_sketch.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace vantrixer::fuzzing {

struct SketchedFile {
    FileBytes file;
    bool checked = false;  // to be read with the plausibility check
    // What a reader must make of it whatever the layout holds: the layout whole, and after
    // it no byte that could begin another gzip member.
    bool wholeLayout = false;
    std::size_t ignorable = 0;  // bytes after the data that a reader ignores
};

ImageSketch& sgmSketch();
ImageSketch& sv0Sketch();

// A `.sgm`: the layout stored as it is, or for one input in 32 (oneIn) in gzip, as packing
// and checking 700 KB costs more than all else the reader does. Mode bit 0: checked. Bits 1
// and 2: the file whole (0), cut at `cut` (1), in two gzip members split at `cut` (2; stored:
// whole), followed by the extra bytes (3).
SketchedFile sgmFileFrom(std::span<const std::uint8_t> sketch);

// A `.sv0`. Mode bit 0: checked. Bits 1 and 2: whole (0 or 3), cut at `cut` (1), followed
// by the extra bytes (2).
SketchedFile sv0FileFrom(std::span<const std::uint8_t> sketch);

// Either, by the input's first byte: even a `.sgm`, odd a `.sv0`; the rest is the sketch.
SketchedFile stateFileFrom(std::span<const std::uint8_t> input);

// A mutation of a sketch that begins `skip` bytes into `data`: most often libFuzzer's own;
// else one of the words at `imageOffsets` (where the plausibility check and the
// translations read) set to a value an emulator writes or one beside it, or the mode byte
// changed. The sketch grows to its full length first when it is shorter.
std::size_t mutateSketch(const ImageSketch& sketch, std::span<const std::size_t> imageOffsets, std::uint8_t* data,
                         std::size_t size, std::size_t maxSize, unsigned seed, std::size_t skip = 0);

// mutateSketch on an input of stateFileFrom, with the fields of the format its first byte
// picks.
std::size_t mutateStateSketch(std::uint8_t* data, std::size_t size, std::size_t maxSize, unsigned seed);

}  // namespace vantrixer::fuzzing
