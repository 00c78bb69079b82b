// Each step of a conversion, and both conversions whole, beside the bare zlib loops that
// bound them. Run with --benchmark_repetitions=N --benchmark_enable_random_interleaving=true
// so that the floor and the operations share the machine's ups and downs.

#include "convert/state_files.h"
#include "bench_files.h"
#include "ratio_reporter.h"
#include "realistic_state.h"
#include "zlib_floor.h"

#include "formats/vantrix_file.h"
#include "formats/vba_file.h"
#include "convert/conversion.h"
#include "translate/translate.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace vantrixer::bench {
namespace {

namespace fs = std::filesystem;

// The files every benchmark works on, made once from one realistic state. The folder decides
// what a flush to disk costs, so it can be chosen: VANTRIXER_BENCH_DIR, else the temporary folder.
struct Inputs {
    // Holds inputs and benchmark outputs alike, and is removed with them in the destructor.
    fs::path folder;
    fs::path sgm;
    fs::path sv0;
    fs::path cartridge;
    std::vector<std::uint8_t> sgmContent;  // the uncompressed bytes of `sgm`
    // Shared by the benchmarks that write files; those that read or translate take their own state
    // from stateFor, so this one keeps its content.
    std::unique_ptr<MachineState> state;

    Inputs()
    {
        const char* chosen = std::getenv("VANTRIXER_BENCH_DIR");
        // The process id keeps two runs at the same time from sharing, and at the end deleting,
        // one folder.
        folder = (chosen != nullptr ? fs::path(chosen) : fs::temp_directory_path()) /
                 ("vantrixer-bench-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        sgm = folder / "game1.sgm";
        sv0 = folder / "game.sv0";
        cartridge = folder / "game.gba";
        if (const std::string problem = writeBenchFiles(folder); !problem.empty()) {
            fail(problem.c_str());
        }
        state = realisticState();
        if (!state) {
            fail("no memory for a state");
        }
        translateVbaToVantrix(*state);  // both views filled, as after a conversion
        // Has to follow writeBenchFiles, which creates the file being inflated here.
        sgmContent = gunzip(sgm);
    }

    ~Inputs()
    {
        // The error_code overload reports a failed removal instead of throwing, which would end
        // the program from inside a destructor.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    static void fail(const char* what)
    {
        std::fprintf(stderr, "vantrixer-bench: %s\n", what);
        std::exit(1);
    }

    static std::vector<std::uint8_t> gunzip(const fs::path& file)
    {
        // Room for 1 MiB of content. gzread returns how much it delivered, and the resize below
        // cuts the buffer to that.
        std::vector<std::uint8_t> content(1 << 20);
        gzFile stream = gzopen(file.c_str(), "rb");
        const int got = stream != nullptr ? gzread(stream, content.data(), static_cast<unsigned>(content.size())) : -1;
        if (stream != nullptr) {
            gzclose(stream);
        }
        // Covers three cases at once: the file did not open (-1 set above), zlib reported an error
        // (-1), or there was no content (0).
        if (got <= 0) {
            fail("cannot inflate the .sgm input");
        }
        content.resize(static_cast<std::size_t>(got));
        return content;
    }
};

// The static is built on the first call and destroyed at normal exit, which removes the folder.
// Later calls only return the reference, so calling this inside a timed loop costs next to
// nothing.
Inputs& inputs()
{
    static Inputs made;
    return made;
}

// A private state for a benchmark that changes it, allocated before the loop so that the
// allocation is not timed. Seed 2 gives it other content than the input files, which come from
// seed 1. When memory runs out the run is marked as skipped, and the library then does not enter
// the timing loop.
std::unique_ptr<MachineState> stateFor(benchmark::State& run)
{
    auto state = realisticState(2);
    if (!state) {
        run.SkipWithError("no memory for a state");
    }
    return state;
}

// Turns a failed Outcome into an error on the run, with its reason shown in the console table.
// RatioReporter leaves such runs out of its medians.
void check(benchmark::State& run, const Outcome& outcome)
{
    if (!outcome) {
        run.SkipWithError(outcome.reason().c_str());
    }
}

// Lower bound for the .sgm to .sv0 direction: the same compressed file as the conversion reads,
// inflated with nothing done to the content.
void zlibInflateFloor(benchmark::State& run)
{
    const std::string path = inputs().sgm.string();
    for (auto _ : run) {
        const long long bytes = inflateWholeFile(path.c_str());
        // The count must equal the size that gunzip found at the start, so an inflate that stops
        // early cannot pass as a fast floor.
        if (bytes != static_cast<long long>(inputs().sgmContent.size())) {
            run.SkipWithError("inflating failed");
            break;
        }
    }
}

// Lower bound for the way back: it deflates the uncompressed bytes of the .sgm input, so the floor
// packs the kind of content a written .sgm holds.
void zlibDeflateFloor(benchmark::State& run)
{
    const std::string path = (inputs().folder / "floor.gz").string();
    for (auto _ : run) {
        if (!deflateToFile(path.c_str(), inputs().sgmContent)) {
            run.SkipWithError("deflating failed");
            break;
        }
    }
}

void readVbaFileBench(benchmark::State& run)
{
    // One state takes the result of each iteration, overwriting the previous one.
    auto state = stateFor(run);
    for (auto _ : run) {
        check(run, readVbaFile(*state, inputs().sgm, TraceSink()));
    }
}

void writeVbaFileBench(benchmark::State& run)
{
    // A separate name, so that game1.sgm stays as it was for the benchmarks that read it.
    const fs::path output = inputs().folder / "out1.sgm";
    for (auto _ : run) {
        check(run, writeVbaFile(*inputs().state, output, inputs().cartridge, TraceSink()));
    }
}

void readVantrixFileBench(benchmark::State& run)
{
    auto state = stateFor(run);
    for (auto _ : run) {
        check(run, readVantrixFile(*state, inputs().sv0));
    }
}

void writeVantrixFileBench(benchmark::State& run)
{
    const fs::path output = inputs().folder / "out.sv0";
    for (auto _ : run) {
        check(run, writeVantrixFile(*inputs().state, output, TraceSink()));
    }
}

void translateVbaToVantrixBench(benchmark::State& run)
{
    auto state = stateFor(run);
    for (auto _ : run) {
        translateVbaToVantrix(*state);
        // Makes the compiler treat memory as read here, so it cannot drop the translation's stores
        // as unused.
        benchmark::ClobberMemory();
    }
}

void translateVantrixToVbaBench(benchmark::State& run)
{
    auto state = stateFor(run);
    // Fills the side that the loop translates from; done once and outside the timing.
    translateVbaToVantrix(*state);
    for (auto _ : run) {
        translateVantrixToVba(*state, TraceSink());
        benchmark::ClobberMemory();
    }
}

// Reading, translating and writing in one call, to be set against the same floor as the three
// steps measured alone.
void convertVbaToVantrixBench(benchmark::State& run)
{
    auto state = stateFor(run);
    const fs::path output = inputs().folder / "converted.sv0";
    for (auto _ : run) {
        check(run, convertVbaToVantrix(*state, inputs().sgm, output, TraceSink()).outcome);
    }
}

void convertVantrixToVbaBench(benchmark::State& run)
{
    auto state = stateFor(run);
    const fs::path output = inputs().folder / "converted1.sgm";
    for (auto _ : run) {
        check(run, convertVantrixToVba(*state, inputs().sv0, inputs().cartridge, output, TraceSink()).outcome);
    }
}

// The names given here are the keys by which the comparisons in main find their times. A name
// changed on one side only makes its row vanish from the ratio table without an error.
void registerAll()
{
    const auto add = [](const char* name, void (*function)(benchmark::State&)) {
        // Real time rather than CPU time decides, because waiting for the disk is part of writing
        // a file and uses hardly any CPU.
        benchmark::RegisterBenchmark(name, function)->Unit(benchmark::kMillisecond)->UseRealTime();
    };
    add("zlibInflateFloor", zlibInflateFloor);
    add("zlibDeflateFloor", zlibDeflateFloor);
    add("readVbaFile", readVbaFileBench);
    add("writeVbaFile", writeVbaFileBench);
    add("readVantrixFile", readVantrixFileBench);
    add("writeVantrixFile", writeVantrixFileBench);
    add("translateVbaToVantrix", translateVbaToVantrixBench);
    add("translateVantrixToVba", translateVantrixToVbaBench);
    add("convertVbaToVantrix", convertVbaToVantrixBench);
    add("convertVantrixToVba", convertVantrixToVbaBench);
}

}  // namespace
}  // namespace vantrixer::bench

int main(int argc, char** argv)
{
    using namespace vantrixer::bench;
    // Initialize removes the --benchmark flags it knows from argv, so whatever is left after it is
    // unknown and ends the program with 2.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 2;
    }
    inputs();  // made before timing starts
    registerAll();
    // A .sgm to .sv0 conversion is bound by inflating, the way back by deflating; the steps
    // that are not zlib show what they add to the conversion they belong to.
    RatioReporter reporter({
        {"readVbaFile", "zlibInflateFloor"},
        {"translateVbaToVantrix", "zlibInflateFloor"},
        {"writeVantrixFile", "zlibInflateFloor"},
        {"convertVbaToVantrix", "zlibInflateFloor"},
        {"readVantrixFile", "zlibDeflateFloor"},
        {"translateVantrixToVba", "zlibDeflateFloor"},
        {"writeVbaFile", "zlibDeflateFloor"},
        {"convertVantrixToVba", "zlibDeflateFloor"},
    });
    // Runs what registerAll added, subject to the library's filter flag, and has the reporter
    // print its ratio table at the end.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
