// Turns real state files into the sketches the fuzz targets take, for their seed corpora:
//   fuzz-sketch sgm|sv0|state IN OUT
// `sgm` and `sv0` give that target's sketch; `state` the form with the format byte first,
// which the pipeline and the facts targets take. A `.sgm` in gzip is inflated first.
#include "formats/gzip.h"
#include "fuzz_support.h"
#include "state_sketch.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

using namespace vantrixer;

int main(int argc, char** argv)
{
    if (argc != 4 || (std::strcmp(argv[1], "sgm") != 0 && std::strcmp(argv[1], "sv0") != 0 &&
                      std::strcmp(argv[1], "state") != 0)) {
        std::fprintf(stderr, "usage: fuzz-sketch sgm|sv0|state IN OUT\n");
        return 2;
    }
    std::ifstream in(argv[2], std::ios::binary);
    std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.eof() && in.fail()) {
        std::fprintf(stderr, "fuzz-sketch: cannot read %s\n", argv[2]);
        return 1;
    }
    const bool gzip = file.size() >= 2 && file[0] == 0x1F && file[1] == 0x8B;
    std::vector<std::uint8_t> image;
    if (!gzip || !fuzzing::inflateAll(file, image)) {
        image = file;
    }
    // A state in sv0 form when it has a .sv0's size, else a .sgm.
    const bool sv0 = std::strcmp(argv[1], "sv0") == 0 ||
                     (std::strcmp(argv[1], "state") == 0 && !gzip && file.size() < fuzzing::sgmSketch().imageBytes() &&
                      file.size() + 16 > fuzzing::sv0Sketch().imageBytes());
    // Stored, whatever the file was: the mutator packs one input in a few, and inputs that
    // all inherit a packed seed would pack every time.
    const std::uint8_t mode = 0;
    std::vector<std::uint8_t> sketch = (sv0 ? fuzzing::sv0Sketch() : fuzzing::sgmSketch()).sketchOf(image, mode);
    if (std::strcmp(argv[1], "state") == 0) {
        sketch.insert(sketch.begin(), sv0 ? 1 : 0);
    }
    std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(sketch.data()), static_cast<std::streamsize>(sketch.size()));
    if (!out.flush()) {
        std::fprintf(stderr, "fuzz-sketch: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}

// The support library names libFuzzer's mutation, which its mutators call; this tool never
// mutates.
extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t*, std::size_t size, std::size_t)
{
    return size;
}
