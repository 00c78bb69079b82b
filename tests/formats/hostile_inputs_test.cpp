// Damaged, hostile and plainly wrong inputs: every one is answered with a reason, leaves the
// state as it was and writes nothing; none hangs, none is read further than its layout.
#include "convert/state_files.h"
#include "formats/sgm_layout.h"
#include "formats/sv0_layout.h"
#include "formats/vantrix_file.h"
#include "formats/vba_file.h"
#include "support/test_support.h"
#include "convert/conversion.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <optional>
#include <zlib.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace vantrixer {
namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

enum class Direction { toSv0, toSgm };

std::string directionName(Direction direction)
{
    return direction == Direction::toSv0 ? "ToSv0" : "ToSgm";
}

// Bytes this process has read through system calls so far.
std::uint64_t bytesReadSoFar()
{
#ifdef _WIN32
    IO_COUNTERS counters{};
    if (!::GetProcessIoCounters(::GetCurrentProcess(), &counters)) {
        ADD_FAILURE() << "the system does not tell the bytes read";
    }
    return counters.ReadTransferCount;
#else
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value) {
        if (key == "rchar:") {
            return value;
        }
    }
    ADD_FAILURE() << "/proc/self/io does not tell the bytes read";
    return 0;
#endif
}

// A pipe that has no writer, a device that never ends: a read must not wait on either.
#ifdef _WIN32
class HangGuard {  // ctest's own timeout ends a test program that hangs
public:
    ~HangGuard() {}
};
#else
class HangGuard {
public:
    HangGuard() { ::alarm(30); }  // SIGALRM ends the test program: a hang shows as a failure
    ~HangGuard() { ::alarm(0); }
};
#endif

// One gzip member: the streaming deflate of `zeroBytes` zero bytes.
const Bytes& zeroMember()
{
    static const Bytes member = [] {
        constexpr std::size_t zeroBytes = 16u << 20;
        z_stream stream{};
        EXPECT_EQ(deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY), Z_OK);
        const Bytes zeros(1u << 20, 0);
        Bytes packed;
        std::uint8_t out[65'536];
        for (std::size_t fed = 0; fed <= zeroBytes; fed += zeros.size()) {
            const bool last = fed == zeroBytes;
            stream.next_in = const_cast<Bytef*>(zeros.data());
            stream.avail_in = last ? 0 : static_cast<uInt>(zeros.size());
            do {
                stream.next_out = out;
                stream.avail_out = sizeof out;
                deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
                packed.insert(packed.end(), out, out + (sizeof out - stream.avail_out));
            } while (stream.avail_out == 0);
        }
        deflateEnd(&stream);
        return packed;
    }();
    return member;
}

// Appends 256 members of 16 MiB of zeros: the file inflates to 4 GiB more than it holds.
void appendGzipBomb(const fs::path& file)
{
    std::ofstream out(file, std::ios::binary | std::ios::app);
    const Bytes& member = zeroMember();
    for (int i = 0; i < 256; ++i) {
        out.write(reinterpret_cast<const char*>(member.data()), static_cast<std::streamsize>(member.size()));
    }
    ASSERT_TRUE(out) << "cannot write the gzip bomb";
}

// A file that claims 4 GiB without occupying the disk.
void makeSparseFile(const fs::path& file, std::uint64_t size)
{
    testing::writeBytes(file, {});
    fs::resize_file(file, size);
}

class HostileInput : public ::testing::Test {
protected:
    void SetUp() override { testing::writeCartridge(inputs / "game.gba", "HOSTILE", 192); }

    // Runs the conversion in `direction` from `input` into the empty output folder.
    ConversionResult convert(Direction direction, MachineState& state, const fs::path& input,
                             bool strict = false)
    {
        return direction == Direction::toSv0
                   ? convertVbaToVantrix(state, input, outputs / "out.sv0", TraceSink(), {.strict = strict})
                   : convertVantrixToVba(state, input, inputs / "game.gba", outputs / "out.sgm", TraceSink());
    }

    // The reader refused, said why, kept the state and wrote nothing.
    void expectRefused(Direction direction, const fs::path& input, Failure expected)
    {
        auto state = testing::variedState(41);
        const auto before = testing::variedState(41);
        ASSERT_TRUE(state && before);
        ConversionResult result;
        {
            HangGuard guard;
            result = convert(direction, *state, input);
        }
        EXPECT_FALSE(result);
        // Refused when the input was judged, or when it was read.
        EXPECT_TRUE(result.failedAt == ConversionResult::Stage::read ||
                    result.failedAt == ConversionResult::Stage::input);
        if (!result.otherKind) {  // a sound state of the other format is named as such instead
            EXPECT_EQ(result.outcome.failure(), expected) << result.outcome.reason();
        }
        EXPECT_FALSE(result.outcome.reason().empty());
        EXPECT_EQ(testing::differingFields(*state, *before), std::vector<std::string>{});
        EXPECT_TRUE(fs::is_empty(outputs.path())) << "something was written";
    }

    fs::path validFile(Direction direction)
    {
        auto state = testing::variedState(5);
        EXPECT_TRUE(state);
        const fs::path file = inputs / (direction == Direction::toSv0 ? "valid.sgm" : "valid.sv0");
        const Outcome written = direction == Direction::toSv0
                                    ? writeVbaFile(*state, file, inputs / "game.gba", TraceSink())
                                    : writeVantrixFile(*state, file, TraceSink());
        EXPECT_TRUE(written) << written.reason();
        return file;
    }

    testing::TempDir inputs;
    testing::TempDir outputs;
};

// --- inputs that no reader accepts ---

struct RefusedCase {
    const char* name;
    std::function<fs::path(const fs::path& folder, Direction direction)> make;
    Failure failure;
};

void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }
void PrintTo(Direction direction, std::ostream* out) { *out << directionName(direction); }

const RefusedCase refusedCases[] = {
    {"Folder", [](const fs::path& folder, Direction) {
         fs::create_directory(folder / "state.sgm");
         return folder / "state.sgm";
     }, Failure::notAFile},
#ifdef _WIN32
    // The devices every Windows folder holds under these names.
    {"Nul", [](const fs::path& folder, Direction) { return folder / "NUL"; }, Failure::notAFile},
    {"Con", [](const fs::path&, Direction) { return fs::path(L"CON"); }, Failure::notAFile},
    {"NamedPipe", [](const fs::path&, Direction) {
         static int made = 0;
         const std::wstring name = L"\\\\.\\pipe\\vantrixer-test-" + std::to_wstring(::GetCurrentProcessId()) +
                                   L"-" + std::to_wstring(++made);
         // Left open for the rest of the test program: a pipe whose server never writes.
         const HANDLE server = ::CreateNamedPipeW(name.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE, 1, 4096,
                                                  4096, 0, nullptr);
         EXPECT_NE(server, INVALID_HANDLE_VALUE);
         return fs::path(name);
     }, Failure::notAFile},
#else
    {"FifoWithoutWriter", [](const fs::path& folder, Direction) {
         EXPECT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
         return folder / "pipe";
     }, Failure::notAFile},
    {"DevZero", [](const fs::path&, Direction) { return fs::path("/dev/zero"); }, Failure::notAFile},
    {"DevNull", [](const fs::path&, Direction) { return fs::path("/dev/null"); }, Failure::notAFile},
    {"DevUrandom", [](const fs::path&, Direction) { return fs::path("/dev/urandom"); }, Failure::notAFile},
    {"LinkToDevZero", [](const fs::path& folder, Direction) {
         fs::create_symlink("/dev/zero", folder / "link.sgm");
         return folder / "link.sgm";
     }, Failure::notAFile},
#endif
    {"Missing", [](const fs::path& folder, Direction) { return folder / "missing"; }, Failure::cannotOpen},
#ifndef _WIN32  // symbolic links need a privilege on Windows
    {"LinkLoop", [](const fs::path& folder, Direction) {
         fs::create_symlink("loop.sgm", folder / "loop.sgm");
         return folder / "loop.sgm";
     }, Failure::cannotOpen},
#endif
    {"Empty", [](const fs::path& folder, Direction) {
         testing::writeBytes(folder / "empty", {});
         return folder / "empty";
     }, Failure::tooShort},
    // A .sv0 handed to the .sgm reader reads as an uncompressed layout that ends early; a .sgm
    // handed to the .sv0 reader is far shorter than the image.
    {"FileOfTheOtherFormat", [](const fs::path& folder, Direction direction) {
         auto state = testing::freshState();  // compresses to a few hundred bytes
         const fs::path file = folder / "other";
         const Outcome written = direction == Direction::toSv0
                                     ? writeVantrixFile(*state, file, TraceSink())
                                     : writeVbaFile(*state, file, folder / "game.gba", TraceSink());
         EXPECT_TRUE(written) << written.reason();
         return file;
     }, Failure::tooShort},
};

class RefusedInput : public HostileInput,
                     public ::testing::WithParamInterface<std::tuple<RefusedCase, Direction>> {};

TEST_P(RefusedInput, IsAnsweredWithAReasonAndWritesNothing)
{
    const auto& [c, direction] = GetParam();
    expectRefused(direction, c.make(inputs.path(), direction), c.failure);
}

INSTANTIATE_TEST_SUITE_P(
    Readers, RefusedInput,
    ::testing::Combine(::testing::ValuesIn(refusedCases), ::testing::Values(Direction::toSv0, Direction::toSgm)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + directionName(std::get<1>(info.param));
    });

TEST_F(HostileInput, UnreadableFileIsRefused)
{
    for (const Direction direction : {Direction::toSv0, Direction::toSgm}) {
        const fs::path file = validFile(direction);
#ifdef _WIN32
        // What makes a file unreadable there for its owner: another program holds it open
        // and shares nothing.
        const HANDLE held = ::CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        expectRefused(direction, file, Failure::cannotOpen);
        ::CloseHandle(held);
#else
        ASSERT_EQ(::chmod(file.c_str(), 0), 0);
        if (::geteuid() != 0) {
            expectRefused(direction, file, Failure::cannotOpen);
            continue;
        }
        // Root reads any file, so the read runs in a child that gives up root first.
        ASSERT_EQ(::chmod(inputs.path().c_str(), 0755), 0);
        ASSERT_EQ(::chmod(outputs.path().c_str(), 0777), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
                ::_exit(77);
            }
            auto state = makeMachineState();
            const ConversionResult result = convert(direction, *state, file);
            const bool refused = !result && result.outcome.failure() == Failure::cannotOpen &&
                                 !result.outcome.reason().empty();
            ::_exit(refused ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == 77) {
            GTEST_SKIP() << "running as root and cannot switch to an unprivileged user: "
                            "permissions do not stop root's reads";
        }
        EXPECT_EQ(WEXITSTATUS(status), 0) << "an unreadable input was not refused";
        EXPECT_TRUE(fs::is_empty(outputs.path()));
#endif
    }
}

// --- inputs far larger than any save state: never read to their end ---

struct OversizedCase {
    const char* name;
    std::function<void(const fs::path& file)> make;
};

void PrintTo(const OversizedCase& c, std::ostream* out) { *out << c.name; }

const OversizedCase oversizedCases[] = {
    {"SparseFourGigabytes", [](const fs::path& file) { makeSparseFile(file, 4ull << 30); }},
    {"GzipBomb", [](const fs::path& file) { appendGzipBomb(file); }},
};

class OversizedInput : public HostileInput, public ::testing::WithParamInterface<OversizedCase> {
protected:
    fs::path makeInput()
    {
        const fs::path file = inputs / "huge";
        GetParam().make(file);
        return file;
    }
};

TEST_P(OversizedInput, IsRefusedAsASv0WithoutBeingRead)
{
    const fs::path file = makeInput();
    const std::uint64_t before = bytesReadSoFar();
    expectRefused(Direction::toSgm, file, Failure::tooLarge);
    EXPECT_LT(bytesReadSoFar() - before, 64u << 10);
}

INSTANTIATE_TEST_SUITE_P(Inputs, OversizedInput, ::testing::ValuesIn(oversizedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Inflating stops 1 MiB past the layout: a stream still going there is no save state.
TEST_F(HostileInput, GzipBombIsRefusedAsASgmAfterReadingLittle)
{
    const fs::path file = inputs / "bomb.sgm";
    appendGzipBomb(file);
    const std::uint64_t before = bytesReadSoFar();
    expectRefused(Direction::toSv0, file, Failure::tooLarge);
    EXPECT_LT(bytesReadSoFar() - before, 2u << 20) << "the bomb was followed";
}

// Gigabytes of zeros behind a genuine state: refused too, and the state stays as it was.
TEST_F(HostileInput, GzipBombAfterAValidStateIsRefused)
{
    const fs::path file = inputs / "bomb.sgm";
    fs::copy_file(validFile(Direction::toSv0), file);
    appendGzipBomb(file);
    const std::uint64_t before = bytesReadSoFar();
    expectRefused(Direction::toSv0, file, Failure::tooLarge);
    EXPECT_LT(bytesReadSoFar() - before, 4u << 20) << "the bomb was followed";
}

// An uncompressed file carries no checksum and is read like the layout it may be: only its
// first 731,738 bytes are taken. All zeros means processor mode 0, which no emulator writes:
// the conversion refuses it, and unchecked it reports version 0, which --strict refuses.
TEST_F(HostileInput, SparseFileIsReadAsASgmOnlyUpToItsLayoutAndWarnedAbout)
{
    const fs::path file = inputs / "huge";
    makeSparseFile(file, 4ull << 30);
    auto state = testing::freshState();
    ASSERT_TRUE(state);
    const std::uint64_t before = bytesReadSoFar();
    SgmFileInfo info;
    const Outcome read = readVbaFile(*state, file, TraceSink(), &info);
    EXPECT_LT(bytesReadSoFar() - before, 2u << 20);
    ASSERT_TRUE(read) << read.reason();
    EXPECT_EQ(info.version, 0u);
    EXPECT_FALSE(info.compressed);

    auto checkedState = testing::variedState(3);
    const ConversionResult checked = convert(Direction::toSv0, *checkedState, file);
    EXPECT_FALSE(checked);
    EXPECT_EQ(checked.failedAt, ConversionResult::Stage::read);
    EXPECT_TRUE(checked.outcome.reason().starts_with("its processor mode is 0x00")) << checked.outcome.reason();

    auto strictState = testing::variedState(3);
    const ConversionResult strict = convertVbaToVantrix(*strictState, file, outputs / "out.sv0", TraceSink(),
                                                        {.strict = true, .unchecked = true});
    EXPECT_FALSE(strict);
    EXPECT_EQ(strict.outcome.failure(), Failure::refusedByWarning);
    std::vector<ConversionWarning::Kind> kinds;
    for (const ConversionWarning& warning : strict.warnings) {
        kinds.push_back(warning.kind);
    }
    EXPECT_EQ(kinds, (std::vector{ConversionWarning::Kind::implausibleState,
                                  ConversionWarning::Kind::unknownSgmVersion}));
    EXPECT_TRUE(fs::is_empty(outputs.path()));
}

// --- damaged streams: every cut and every flipped byte ---

// A state whose file compresses to some tens of kilobytes, so that every region of the
// stream (header, data, trailer) is short enough to visit densely.
std::unique_ptr<MachineState> patternedState()
{
    auto state = testing::freshState();
    if (state) {
        auto work = state->workRam.bytes();
        for (std::size_t i = 0; i < work.size(); i += 61) {
            work[i] = static_cast<std::uint8_t>(i / 61);
        }
        state->core.registers[15] = 0x08000123;
        state->flagZ = 1;
        state->eepromData[17] = 0xA5;
    }
    return state;
}

// Every byte of the first and last 64, and about 200 spread over the rest.
std::vector<std::size_t> probePositions(std::size_t size)
{
    std::vector<std::size_t> positions;
    for (std::size_t i = 0; i < size; ++i) {
        if (i < 64 || i + 64 >= size || i % (size / 200) == 0) {
            positions.push_back(i);
        }
    }
    return positions;
}

class DamagedStream : public HostileInput {
protected:
    void SetUp() override
    {
        HostileInput::SetUp();
        const auto source = patternedState();
        ASSERT_TRUE(source);
        ASSERT_TRUE(writeVbaFile(*source, inputs / "good.sgm", inputs / "game.gba", TraceSink()));
        good = testing::readBytes(inputs / "good.sgm");
        // What a good read of this file makes of the varied state every probe starts from.
        expected = testing::variedState(8);
        ASSERT_TRUE(expected && readVbaFile(*expected, inputs / "good.sgm", TraceSink()));
        ASSERT_LT(good.size(), sgmReadBytes) << "flipping the gzip signature must not yield a layout";
    }

    // Reads `bytes` into a varied state: success must give exactly the good file's state,
    // failure must leave the varied state as it was.
    void expectCleanOutcome(const Bytes& bytes, const std::string& what)
    {
        testing::writeBytes(inputs / "damaged.sgm", bytes);
        if (!state) {
            state = testing::variedState(8);
            reference = testing::variedState(8);
        }
        const Outcome read = readVbaFile(*state, inputs / "damaged.sgm", TraceSink());
        if (read) {
            EXPECT_EQ(testing::differingFields(*state, *expected), std::vector<std::string>{}) << what;
            state.reset();  // holds the good state now; start the next probe from a varied one
            ++accepted;
        } else {
            EXPECT_FALSE(read.reason().empty()) << what;
            EXPECT_EQ(testing::differingFields(*state, *reference), std::vector<std::string>{}) << what;
        }
    }

    Bytes good;
    std::unique_ptr<MachineState> expected;
    std::unique_ptr<MachineState> state;
    std::unique_ptr<MachineState> reference;
    int accepted = 0;
};

TEST_F(DamagedStream, EveryCutFailsAndKeepsTheState)
{
    for (const std::size_t length : probePositions(good.size())) {
        expectCleanOutcome(Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length)),
                           "cut after " + std::to_string(length) + " bytes");
    }
    EXPECT_EQ(accepted, 0) << "a cut stream was read as complete";
}

TEST_F(DamagedStream, EveryFlippedByteFailsOrGivesTheIntactState)
{
    for (const std::size_t position : probePositions(good.size())) {
        Bytes damaged = good;
        damaged[position] ^= 0x5A;
        expectCleanOutcome(damaged, "byte " + std::to_string(position) + " flipped");
    }
    // Besides the header's time stamp, extra flags and system byte, only a few bits that no
    // code uses (padding, unused table entries) may change without the checksum failing.
    EXPECT_LT(accepted, static_cast<int>(probePositions(good.size()).size() / 10));
}

TEST_F(HostileInput, Sv0CutAnywhereIsRefusedAndKeepsTheState)
{
    const Bytes good = testing::readBytes(validFile(Direction::toSgm));
    for (const std::size_t length : {std::size_t{1}, sv0CoreOffsetMemoryMap, sv0CoreBlockBytes,
                                     sv0OffsetVideoRam + 100, sv0OffsetTail, sv0FileBytes - 1}) {
        testing::writeBytes(inputs / "cut.sv0", Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length)));
        SCOPED_TRACE("cut after " + std::to_string(length) + " bytes");
        expectRefused(Direction::toSgm, inputs / "cut.sv0", Failure::tooShort);
    }
}

// --- readable files that are not quite what the converter expects ---

TEST_F(HostileInput, SgmOfAnyVersionIsReadAndAnUnknownOneWarned)
{
    const fs::path valid = validFile(Direction::toSv0);
    Bytes image = testing::gunzipFile(valid);
    auto reference = testing::freshState();
    ASSERT_TRUE(reference && readVbaFile(*reference, valid, TraceSink()));

    for (const std::uint32_t version : {0u, 7u, 8u, 9u, 10u, 0xFFFFFFFFu}) {
        SCOPED_TRACE("version " + std::to_string(version));
        storeLe32(image.data(), version);
        testing::writeBytes(inputs / "version.sgm", testing::gzipBytes(image));
        const bool known = version == 8 || version == 9;

        auto state = testing::freshState();
        ASSERT_TRUE(state);
        SgmFileInfo info;
        const Outcome read = readVbaFile(*state, inputs / "version.sgm", TraceSink(), &info);
        ASSERT_TRUE(read) << read.reason();
        EXPECT_EQ(info.version, version);
        // From version 9 on the timer counts mean something else and are converted on reading
        // (their own tests check how); everything else is read as it is.
        const std::vector<std::string> convertedFields =
            version >= 9 ? std::vector<std::string>{"timerWord1"} : std::vector<std::string>{};
        EXPECT_EQ(testing::differingFields(*state, *reference), convertedFields);

        const ConversionResult converted = convert(Direction::toSv0, *state, inputs / "version.sgm");
        ASSERT_TRUE(converted) << converted.outcome.reason();
        ASSERT_EQ(converted.warnings.size(), known ? 0u : 1u);
        if (!known) {
            EXPECT_EQ(converted.warnings[0].kind, ConversionWarning::Kind::unknownSgmVersion);
            EXPECT_NE(converted.warnings[0].text.find("version " + std::to_string(version)), std::string::npos);
        }
        fs::remove(outputs / "out.sv0");

        const ConversionResult strict = convert(Direction::toSv0, *state, inputs / "version.sgm", true);
        EXPECT_EQ(static_cast<bool>(strict), known);
        EXPECT_EQ(fs::exists(outputs / "out.sv0"), known);
        fs::remove(outputs / "out.sv0");
    }
}

TEST_F(HostileInput, CartridgeEmptyOrShorterThanItsTitleIsRefusedAndTheOldOutputKept)
{
    const fs::path sv0 = validFile(Direction::toSgm);
    const Bytes old{'o', 'l', 'd'};
    for (const std::size_t size : {std::size_t{0}, std::size_t{100}, std::size_t{175}, std::size_t{176}}) {
        SCOPED_TRACE(std::to_string(size) + "-byte cartridge image");
        testing::writeCartridge(inputs / "game.gba", "SHORT TITLE", size);
        testing::writeBytes(outputs / "out.sgm", old);
        auto state = testing::freshState();
        ASSERT_TRUE(state);
        const ConversionResult result = convert(Direction::toSgm, *state, sv0);
        if (size >= cartridgeTitleOffset + cartridgeTitleSize) {
            ASSERT_TRUE(result) << result.outcome.reason();
            EXPECT_EQ(testing::gunzipFile(outputs / "out.sgm").size(), sgmFileBytes);
        } else {
            EXPECT_FALSE(result);
            EXPECT_EQ(result.outcome.failure(), Failure::tooShort);
            EXPECT_EQ(result.failedAt, ConversionResult::Stage::cartridge) << result.outcome.reason();
            EXPECT_EQ(testing::readBytes(outputs / "out.sgm"), old);
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(outputs.path()), {}), 1) << "a temporary file was left";
    }
}

}  // namespace
}  // namespace vantrixer
