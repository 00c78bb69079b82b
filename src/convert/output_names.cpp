/*
 * Derives default file names from the stem and folder of a state or cartridge, as text alone:
 * nothing here looks at the disk, so a name may or may not exist.
 */
#include "convert/output_names.h"

#include "files/path_text.h"

namespace vantrixer {
namespace {

// The stem without a trailing slot number, unless nothing would be left.
std::string withoutSlot(const std::string& stem)
{
    std::size_t drop = 0;
    if (stem.ends_with("10")) {
        drop = 2;
    } else if (!stem.empty() && stem.back() >= '1' && stem.back() <= '9') {
        drop = 1;
    }
    // "game10" drops two characters and "game1" one, both giving "game"; "game12" loses only its
    // 2. A stem that is all slot number, such as "10" or "7", is kept whole.
    return drop < stem.size() ? stem.substr(0, stem.size() - drop) : stem;
}

}  // namespace

std::filesystem::path defaultSv0Name(const std::filesystem::path& sgm)
{
    return sgm.parent_path() / pathFromUtf8(withoutSlot(utf8Name(sgm.stem())) + ".sv0");
}

std::filesystem::path defaultSgmName(const std::filesystem::path& sv0,
                                     const std::filesystem::path& cartridge, int slot)
{
    // With game.sv0, roms/game.gba and slot 3 this gives roms/game3.sgm.
    return cartridge.parent_path() / pathFromUtf8(utf8Name(sv0.stem()) + std::to_string(slot) + ".sgm");
}

std::filesystem::path defaultMgbaName(const std::filesystem::path& cartridge, int slot)
{
    return cartridge.parent_path() / pathFromUtf8(utf8Name(cartridge.stem()) + ".ss" + std::to_string(slot));
}

std::filesystem::path cartridgeNamedAfter(const std::filesystem::path& state, const std::filesystem::path& folder)
{
    const std::string stem = utf8Name(state.stem());
    // Only a `.sgm` carries its slot in the stem: game1.sgm leads to game.gba, but game1.ss1 to
    // game1.gba.
    return folder / pathFromUtf8((state.extension() == ".sgm" ? withoutSlot(stem) : stem) + ".gba");
}

std::filesystem::path defaultSavName(const std::filesystem::path& state, bool isSgm)
{
    const std::string stem = utf8Name(state.stem());
    return state.parent_path() / ((isSgm ? withoutSlot(stem) : stem) + ".sav");
}
}  // namespace vantrixer
