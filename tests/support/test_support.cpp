/*
 * Supplies the tests' shared helpers: scratch folders that remove themselves, fresh or seeded
 * machine states, file and gzip access, a made-up cartridge image, and a way to run a program and
 * capture its output. Helpers that detect a failure mark the test as failed but still return,
 * often with an empty or null result, so the caller must check what it got. variedState and
 * differingFields each list the state's fields by hand, so a new field is covered only once it is
 * added to both. runCli passes the path from cliBinary to runProgram, which captures output in a
 * TempDir.
 */
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <random>
#include <zlib.h>
#ifndef _WIN32  // Windows: test_support_win32.cpp
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace vantrixer::testing {

#ifndef _WIN32
TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "vantrixer-test-XXXXXX").string();
    // mkdtemp rewrites the six trailing X characters in place, which is why pattern is a mutable
    // string and holds the real folder name afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "cannot create a temporary folder";
    }
    path_ = pattern;
}
#endif

// The filesystem calls take an error_code because a destructor must not throw; a folder that
// cannot be removed is left behind without a report.
TempDir::~TempDir()
{
    std::error_code ignored;
    // A test may have made a folder read-only; give the owner rights back before removing.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        // The iterator opens a folder only when it is advanced past that entry, so the rights
        // added here are in place before its contents are read.
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    }
    // The loop visits only what lies below path_, and removing entries needs write permission on
    // the folder holding them, so the top folder gets its own call.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

// A failure is reported here, yet null is still returned, so callers have to test the pointer
// before using it.
std::unique_ptr<MachineState> freshState()
{
    auto state = makeMachineState();
    if (!state) {
        ADD_FAILURE() << "cannot create a machine state";
    }
    return state;
}

namespace {

// One draw is spent per element whatever its width, and the cast keeps the low bits: 0x12345678
// leaves 0x78 in a byte.
template <class T, std::size_t N>
void fill(std::array<T, N>& values, std::mt19937& random)
{
    for (T& value : values) {
        value = static_cast<T>(random());
    }
}

// For a std::array both templates match and the more specialised one above wins; a MemoryArea
// takes the plain overload below.
template <class T>
void fill(T& value, std::mt19937& random)
{
    value = static_cast<T>(random());
}

// One of the values an emulator writes, so that the state passes the plausibility check.
template <std::size_t N>
void pick(std::uint32_t& value, const std::array<std::uint32_t, N>& choices, std::mt19937& random)
{
    // A draw of 9 with seven choices gives index 2. A list of one entry still uses up a draw. N
    // must not be zero.
    value = choices[random() % N];
}

// The ARM mode numbers for user, FIQ, IRQ, supervisor, abort, undefined and system mode.
constexpr std::array<std::uint32_t, 7> processorModes{0x10, 0x11, 0x12, 0x13, 0x17, 0x1B, 0x1F};

// Writes through the area's span, so the area must already have its memory; with an empty span
// nothing is written and no draw is used.
void fill(MemoryArea& area, std::mt19937& random)
{
    for (std::uint8_t& byte : area.bytes()) {
        byte = static_cast<std::uint8_t>(random());
    }
}

}  // namespace

// Starts from a fresh state and overwrites it field by field. The soundExtra fields, soundScale
// and core.memoryMap are not filled and keep their fresh values.
std::unique_ptr<MachineState> variedState(std::uint32_t seed)
{
    auto state = freshState();
    if (!state) {
        return state;
    }
    // The standard fixes the generator's output, so a seed gives the same state on each run. The
    // order of the calls below is part of the result: adding, removing or moving one changes the
    // values drawn after it.
    std::mt19937 random(seed);
    MachineState& s = *state;
    fill(s.ioRegs, random);
    fill(s.coreByte77, random);
    fill(s.coreWord78, random);
    fill(s.lcdCycles, random);
    fill(s.timerFlag, random);
    fill(s.timerWord1, random);
    fill(s.timerWord2, random);
    fill(s.timerWord3, random);
    fill(s.dmaAddress, random);
    fill(s.blendActive, random);
    fill(s.windowActive, random);
    fill(s.flagN, random);
    fill(s.flagC, random);
    fill(s.flagZ, random);
    fill(s.flagV, random);
    fill(s.armState, random);
    fill(s.coreByte111, random);
    fill(s.nextPc, random);
    pick(s.cpuMode, processorModes, random);
    pick(s.saveType, std::array<std::uint32_t, 6>{0, 1, 2, 3, 4, 5}, random);
    fill(s.stopState, random);
    fill(s.intState, random);
    fill(s.eepromWord0, random);
    fill(s.eepromWord1, random);
    fill(s.eepromWord2, random);
    fill(s.eepromWord3, random);
    fill(s.eepromByte4, random);
    fill(s.eepromBlock6, random);
    // An even draw gives 512, an odd one 8192, so tests that need a particular size must set it
    // themselves.
    pick(s.eepromSize, std::array<std::uint32_t, 2>{512, 8'192}, random);
    fill(s.eepromData, random);
    fill(s.flashWord0, random);
    fill(s.flashWord1, random);
    // 64 KiB: a 128 KiB flash would make every conversion to .sv0 warn.
    pick(s.flashSize, std::array<std::uint32_t, 1>{65'536}, random);
    fill(s.flashWord3, random);
    fill(s.flashData, random);
    fill(s.soundWord, random);
    fill(s.directSoundAWord1, random);
    fill(s.directSoundAWord2, random);
    fill(s.directSoundAWord3, random);
    fill(s.directSoundAOn, random);
    fill(s.directSoundATimer, random);
    fill(s.soundBlock60, random);
    fill(s.directSoundAByte, random);
    fill(s.soundWord62to66, random);
    fill(s.soundBlock67, random);
    fill(s.soundWord68, random);
    fill(s.soundBlock69, random);
    fill(s.soundBlock70, random);
    fill(s.core.registers, random);
    fill(s.core.psrFlags, random);
    pick(s.core.blockMode, processorModes, random);
    fill(s.core.blockReserved, random);
    fill(s.core.cpuStateBytes, random);
    fill(s.core.lcdCyclesCopy, random);
    fill(s.core.blockLcdCycles, random);
    fill(s.core.blockTimerWords, random);
    fill(s.core.ioRegWords, random);
    fill(s.core.opaqueState, random);
    fill(s.dmaRegisterWords, random);
    fill(s.workRam, random);
    fill(s.internalRam, random);
    fill(s.ioMemory, random);
    fill(s.paletteRam, random);
    fill(s.videoRam, random);
    fill(s.objectRam, random);
    fill(s.pixelBuffer, random);
    fill(s.systemRom, random);
    return state;
}

// A file that cannot be opened gives an empty vector and no failure, just like an empty file. The
// stream buffer iterators copy each byte, whitespace included.
std::vector<std::uint8_t> readBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Catches a failed open as well, since the stream stays in its failed state through the write.
    // Missing parent folders are not created.
    if (!out) {
        ADD_FAILURE() << "cannot write " << file;
    }
}

std::vector<std::uint8_t> gzipBytes(const std::vector<std::uint8_t>& plain)
{
    z_stream stream{};
    // 15 + 16: a gzip wrapper rather than a zlib one.
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        ADD_FAILURE() << "deflateInit2 failed";
        return {};
    }
    // deflateBound gives the largest size for this stream's settings, so it must follow
    // deflateInit2. With that much room a single Z_FINISH call can take all the input and end the
    // stream, which the check for Z_STREAM_END relies on.
    std::vector<std::uint8_t> packed(deflateBound(&stream, static_cast<uLong>(plain.size())) + 64);
    // zlib declares next_in without const by default, but deflate only reads from it.
    stream.next_in = const_cast<Bytef*>(plain.data());
    stream.avail_in = static_cast<uInt>(plain.size());
    stream.next_out = packed.data();
    stream.avail_out = static_cast<uInt>(packed.size());
    const int result = deflate(&stream, Z_FINISH);
    EXPECT_EQ(result, Z_STREAM_END);
    // Cuts the buffer from its upper bound to the bytes actually produced.
    packed.resize(stream.total_out);
    deflateEnd(&stream);
    return packed;
}

std::vector<std::uint8_t> gunzipFile(const std::filesystem::path& file)
{
    std::vector<std::uint8_t> plain;
#ifdef _WIN32
    // On Windows a path's c_str() is a wide string, which plain gzopen does not take.
    gzFile stream = gzopen_w(file.c_str(), "rb");
#else
    gzFile stream = gzopen(file.c_str(), "rb");
#endif
    if (stream == nullptr) {
        ADD_FAILURE() << "cannot open " << file;
        return plain;
    }
    std::uint8_t buffer[65'536];
    int got = 0;
    // gzread returns 0 at the end and a negative number on an error; both stop the loop, and the
    // check after it tells them apart. A file without a gzip header is passed through unchanged,
    // so success does not prove that the file was compressed.
    while ((got = gzread(stream, buffer, sizeof buffer)) > 0) {
        plain.insert(plain.end(), buffer, buffer + got);
    }
    EXPECT_EQ(got, 0) << "gzread failed on " << file;
    // gzclose also reports a stream that broke off in the middle, which gzread alone may not show.
    EXPECT_EQ(gzclose(stream), Z_OK) << "gzclose failed on " << file;
    return plain;
}

void writeCartridge(const std::filesystem::path& file, const std::string& title, std::size_t size)
{
    std::vector<std::uint8_t> image(size, 0xEE);
    // The title takes bytes 160 to 175: a shorter one is padded with zeros, a longer one is cut at
    // 16. The second condition guards small images: with size 165 only five title bytes are
    // written.
    for (std::size_t i = 0; i < 16 && 160 + i < size; ++i) {
        image[160 + i] = i < title.size() ? static_cast<std::uint8_t>(title[i]) : 0;
    }
    constexpr std::size_t fixedByteOffset = 0xB2;  // 0x96 in every cartridge header
    // The offset is 178, so an image needs at least 179 bytes to get this byte; a smaller one is
    // simply written without it.
    if (size > fixedByteOffset) {
        image[fixedByteOffset] = 0x96;
    }
    writeBytes(file, image);
}

// Turns a name written with forward slashes into the form Windows shows; elsewhere it comes back
// unchanged.
std::string shownName(std::string name)
{
#ifdef _WIN32
    std::replace(name.begin(), name.end(), '/', '\\');
#endif
    return name;
}

// When the variable is unset the empty path still reaches runProgram through runCli, where execv
// fails and the child exits with 127.
std::filesystem::path cliBinary()
{
    const char* path = std::getenv("VANTRIXER_CLI");
    if (path == nullptr) {
        ADD_FAILURE() << "VANTRIXER_CLI is not set (run the tests through ctest)";
        return {};
    }
    return path;
}

#ifndef _WIN32
namespace {

// Loops because a read may return less than was asked for. An error ends it like the end of the
// file, so an invalid descriptor gives an empty string. The caller closes the descriptor.
std::string slurp(int fd)
{
    std::string text;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
}

}  // namespace

CommandResult runCli(const std::vector<std::string>& arguments, const std::filesystem::path& workingFolder)
{
    return runProgram(cliBinary(), arguments, workingFolder);
}

// Output goes to files rather than pipes, so the parent can wait for the child first and read
// afterwards without a full pipe blocking either side. Standard input is /dev/null, so a program
// that reads it meets the end at once. The child changes folder before execv, so a relative binary
// path is resolved against workingFolder.
CommandResult runProgram(const std::filesystem::path& binary, const std::vector<std::string>& arguments,
                         const std::filesystem::path& workingFolder)
{
    CommandResult result;
    TempDir capture;
    const std::filesystem::path outFile = capture / "stdout";
    const std::filesystem::path errFile = capture / "stderr";
    const pid_t child = ::fork();
    if (child == 0) {
        const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int in = ::open("/dev/null", O_RDONLY);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        // Status 126 means the folder could not be entered, 127 that the program could not be
        // started. _exit skips the exit handlers and buffered output that the child inherited from
        // the test process.
        if (::chdir(workingFolder.c_str()) != 0) {
            ::_exit(126);
        }
        std::vector<char*> argv;
        std::string program = binary.string();
        argv.push_back(program.data());
        // argv wants mutable pointers, so they point into these copies. The vector must not grow
        // once the pointers are taken, and must live until execv.
        std::vector<std::string> copies(arguments);
        for (std::string& argument : copies) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child ended by a signal gives 128 plus the signal number, as shells do: signal 11 becomes
    // 139.
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    const int out = ::open(outFile.c_str(), O_RDONLY);
    const int err = ::open(errFile.c_str(), O_RDONLY);
    result.out = slurp(out);
    result.err = slurp(err);
    result.rawOut = result.out;
    ::close(out);
    ::close(err);
    return result;
}
#endif

}  // namespace vantrixer::testing

#include <algorithm>

namespace vantrixer::testing {

// Returns the names in the order compared, or an empty list when nothing listed here differs.
// core.memoryMap is left out, so a caller that cares about it compares it directly.
std::vector<std::string> differingFields(const MachineState& a, const MachineState& b)
{
    std::vector<std::string> names;
    const auto compare = [&](const char* name, const auto& left, const auto& right) {
        if (!(left == right)) {
            names.emplace_back(name);
        }
    };
    const auto compareArea = [&](const char* name, const MemoryArea& left, const MemoryArea& right) {
        const auto l = left.bytes();
        const auto r = right.bytes();
        // The four-iterator form compares lengths too, so areas of different size count as
        // different and neither is read past its end. Two areas without memory count as equal.
        if (!std::equal(l.begin(), l.end(), r.begin(), r.end())) {
            names.emplace_back(name);
        }
    };
// The field's text becomes its reported name, so nested ones appear with their prefix, as in
// "core.registers". The macro relies on the parameters being called a and b.
#define VANTRIXER_COMPARE(field) compare(#field, a.field, b.field)
    VANTRIXER_COMPARE(ioRegs);
    VANTRIXER_COMPARE(coreByte77);
    VANTRIXER_COMPARE(coreWord78);
    VANTRIXER_COMPARE(lcdCycles);
    VANTRIXER_COMPARE(timerFlag);
    VANTRIXER_COMPARE(timerWord1);
    VANTRIXER_COMPARE(timerWord2);
    VANTRIXER_COMPARE(timerWord3);
    VANTRIXER_COMPARE(dmaAddress);
    VANTRIXER_COMPARE(blendActive);
    VANTRIXER_COMPARE(windowActive);
    VANTRIXER_COMPARE(flagN);
    VANTRIXER_COMPARE(flagC);
    VANTRIXER_COMPARE(flagZ);
    VANTRIXER_COMPARE(flagV);
    VANTRIXER_COMPARE(armState);
    VANTRIXER_COMPARE(coreByte111);
    VANTRIXER_COMPARE(nextPc);
    VANTRIXER_COMPARE(cpuMode);
    VANTRIXER_COMPARE(saveType);
    VANTRIXER_COMPARE(stopState);
    VANTRIXER_COMPARE(intState);
    VANTRIXER_COMPARE(eepromWord0);
    VANTRIXER_COMPARE(eepromWord1);
    VANTRIXER_COMPARE(eepromWord2);
    VANTRIXER_COMPARE(eepromWord3);
    VANTRIXER_COMPARE(eepromByte4);
    VANTRIXER_COMPARE(eepromBlock6);
    VANTRIXER_COMPARE(eepromSize);
    VANTRIXER_COMPARE(eepromData);
    VANTRIXER_COMPARE(flashWord0);
    VANTRIXER_COMPARE(flashWord1);
    VANTRIXER_COMPARE(flashSize);
    VANTRIXER_COMPARE(flashWord3);
    // Memory areas are compared by content, so two states with separate memory can still be equal.
    compareArea("flashData", a.flashData, b.flashData);
    VANTRIXER_COMPARE(soundWord);
    VANTRIXER_COMPARE(directSoundAWord1);
    VANTRIXER_COMPARE(directSoundAWord2);
    VANTRIXER_COMPARE(directSoundAWord3);
    VANTRIXER_COMPARE(directSoundAOn);
    VANTRIXER_COMPARE(directSoundATimer);
    VANTRIXER_COMPARE(soundBlock60);
    VANTRIXER_COMPARE(directSoundAByte);
    VANTRIXER_COMPARE(soundWord62to66);
    VANTRIXER_COMPARE(soundBlock67);
    VANTRIXER_COMPARE(soundWord68);
    VANTRIXER_COMPARE(soundBlock69);
    VANTRIXER_COMPARE(soundBlock70);
    VANTRIXER_COMPARE(soundExtraBlock0);
    VANTRIXER_COMPARE(soundExtraWord1);
    VANTRIXER_COMPARE(soundExtraWord2);
    VANTRIXER_COMPARE(soundExtraWord3);
    VANTRIXER_COMPARE(soundScale);
    VANTRIXER_COMPARE(core.registers);
    VANTRIXER_COMPARE(core.psrFlags);
    VANTRIXER_COMPARE(core.blockMode);
    VANTRIXER_COMPARE(core.blockReserved);
    VANTRIXER_COMPARE(core.cpuStateBytes);
    VANTRIXER_COMPARE(core.lcdCyclesCopy);
    VANTRIXER_COMPARE(core.blockLcdCycles);
    VANTRIXER_COMPARE(core.blockTimerWords);
    VANTRIXER_COMPARE(core.ioRegWords);
    VANTRIXER_COMPARE(core.opaqueState);
    VANTRIXER_COMPARE(dmaRegisterWords);
#undef VANTRIXER_COMPARE
    compareArea("systemRom", a.systemRom, b.systemRom);
    compareArea("workRam", a.workRam, b.workRam);
    compareArea("internalRam", a.internalRam, b.internalRam);
    compareArea("ioMemory", a.ioMemory, b.ioMemory);
    compareArea("paletteRam", a.paletteRam, b.paletteRam);
    compareArea("videoRam", a.videoRam, b.videoRam);
    compareArea("objectRam", a.objectRam, b.objectRam);
    compareArea("pixelBuffer", a.pixelBuffer, b.pixelBuffer);
    return names;
}

}  // namespace vantrixer::testing
