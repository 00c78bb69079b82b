#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace vantrixer::fuzzing {
namespace {

std::filesystem::path makeScratchFolder()
{
    std::error_code error;
    const std::filesystem::path shm = "/dev/shm";
    const std::filesystem::path base =
        std::filesystem::is_directory(shm, error) ? shm : std::filesystem::temp_directory_path();
    std::string pattern = (base / "vantrixer-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        fail("cannot create a scratch folder");
    }
    const std::filesystem::path folder = pattern;
    // The folder goes when the run ends normally; a crashing run leaves it for inspection.
    static const struct Remover {
        std::filesystem::path folder;
        ~Remover()
        {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
    } remover{folder};
    return folder;
}

void writeWhole(const std::filesystem::path& name, const std::uint8_t* data, std::size_t size)
{
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        fail("cannot write the input file");
    }
    std::size_t done = 0;
    while (done < size) {
        const ssize_t put = ::write(fd, data + done, size - done);
        if (put <= 0) {
            fail("cannot write the input file");
        }
        done += static_cast<std::size_t>(put);
    }
    ::close(fd);
}

}  // namespace

const std::filesystem::path& scratchFolder()
{
    static const std::filesystem::path folder = makeScratchFolder();
    return folder;
}

std::filesystem::path inputFile(const std::uint8_t* data, std::size_t size, const char* name)
{
    const std::filesystem::path file = scratchFolder() / name;
    writeWhole(file, data, size);
    return file;
}

const std::filesystem::path& cartridgeFile()
{
    static const std::filesystem::path file = [] {
        std::vector<std::uint8_t> image(192, 0);
        const char title[] = "FUZZ TITLE";
        for (std::size_t i = 0; i + 1 < sizeof title; ++i) {
            image[160 + i] = static_cast<std::uint8_t>(title[i]);
        }
        const std::filesystem::path name = scratchFolder() / "game.gba";
        writeWhole(name, image.data(), image.size());
        return name;
    }();
    return file;
}

std::unique_ptr<MachineState> freshState()
{
    auto state = makeMachineState();
    if (!state) {
        fail("cannot create a machine state");
    }
    return state;
}

void fail(const char* what)
{
    std::fprintf(stderr, "fuzz target: %s\n", what);
    std::abort();
}

}  // namespace vantrixer::fuzzing
