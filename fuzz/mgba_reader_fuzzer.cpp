// The mGBA state decoder on bytes in memory, both containers. Whatever it accepts must
// translate into the VBA view and back, and the record written from that must decode again
// to the same record once it has been through the translation.
#include "formats/mgba_file.h"
#include "fuzz_support.h"
#include "translate/mgba_translate.h"

#include <memory>
#include <vector>

using namespace vantrixer;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Kept from one input to the next, as a batch worker keeps them: the decoder reuses the
    // records they hold.
    static MgbaFile file, written, again;
    if (!decodeMgbaFile(FileBytes::whole({data, size}), file)) {
        return 0;
    }
    MachineState& state = fuzzing::resetState(0);
    const MgbaExtra* save = file.extra(mgba_extra::savedata);
    translateMgbaToVba(*file.record, save != nullptr ? std::span<const std::uint8_t>(save->data)
                                                     : std::span<const std::uint8_t>(),
                       state);

    // What the pipeline writes: a record from the VBA view, in both containers.
    if (!written.record) {
        written.record = std::make_unique<MgbaRecord>();
    }
    std::destroy_at(written.record.get());
    std::construct_at(written.record.get());
    written.extras.clear();
    std::vector<std::uint8_t> battery;
    translateVbaToMgba(state, MgbaCartridgeIdentity{}, *written.record, battery);
    if (!battery.empty()) {
        written.extras.push_back({mgba_extra::savedata, battery});
    }
    static const std::vector<std::uint8_t> screen(mgbaScreenBytes, 0);
    for (const MgbaContainer container : {MgbaContainer::raw, MgbaContainer::png}) {
        written.container = container;
        const std::vector<std::uint8_t> bytes = encodeMgbaFile(written, screen);
        if (!decodeMgbaFile(FileBytes::whole(bytes), again)) {
            fuzzing::fail("an mGBA state written from a read one does not read back");
        }
        // Compared as record images, which hold every byte of a record.
        static std::vector<std::uint8_t> expected(mgbaRecordBytes);
        static std::vector<std::uint8_t> seen(mgbaRecordBytes);
        encodeMgbaRecord(*written.record, expected);
        encodeMgbaRecord(*again.record, seen);
        if (seen != expected || again.extras.size() != written.extras.size()) {
            fuzzing::fail("an mGBA state written from a read one reads back as another");
        }
    }
    return 0;
}
