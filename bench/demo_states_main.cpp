// Writes the scenes of picture_scenes as .sgm files into a folder, so that the README's
// pictures are made by `vantrixer-cli preview` from real files: demo-states DIR
#include "convert/state_files.h"
#include "formats/vba_file.h"
#include "picture_scenes.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: vantrixer-demo-states DIR\n", stderr);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    // The title of a .sgm comes from a cartridge image: a blank one named DEMO SCENE.
    const std::filesystem::path cartridge = folder / "demo-scene.gba";
    std::string image(192, '\0');
    image.replace(160, 10, "DEMO SCENE");
    std::ofstream(cartridge, std::ios::binary) << image;
    const std::pair<const char*, std::unique_ptr<vantrixer::MachineState> (*)()> scenes[] = {
        {"tiled1.sgm", vantrixer::bench::tiledScene},
        {"affine1.sgm", vantrixer::bench::affineScene},
        {"bitmap1.sgm", vantrixer::bench::bitmapScene},
    };
    for (const auto& [name, make] : scenes) {
        const auto state = make();
        if (!state || !vantrixer::writeVbaFile(*state, folder / name, cartridge, vantrixer::TraceSink())) {
            std::fprintf(stderr, "cannot write %s\n", name);
            return 1;
        }
    }
    std::filesystem::remove(cartridge);
    return 0;
}
