// How many save states a second the renderer turns into pictures, and what the PNG
// encoding a preview adds.
#include "picture/png_encoding.h"
#include "picture/render_frame.h"
#include "picture_scenes.h"

#include <benchmark/benchmark.h>

namespace {

using vantrixer::MachineState;

// Calls `make` once, ahead of the loop, so the cost of building the state stays out of the timing
// and every iteration renders the same state.
void renderScene(benchmark::State& loop, std::unique_ptr<MachineState> (*make)())
{
    const auto state = make();
    for (auto _ : loop) {
        const auto frame = vantrixer::picture::renderFrame(*state);
        // Counts the pixels as used; otherwise the compiler could drop work whose result nothing
        // reads.
        benchmark::DoNotOptimize(frame.pixels.data());
    }
    // kIsRate divides the count by the measured time: 500 iterations in 0.25 s show as 2000
    // states/s.
    loop.counters["states/s"] = benchmark::Counter(static_cast<double>(loop.iterations()), benchmark::Counter::kIsRate);
}

void BM_RenderTiledScene(benchmark::State& loop) { renderScene(loop, vantrixer::bench::tiledScene); }
void BM_RenderBusyTiledScene(benchmark::State& loop) { renderScene(loop, vantrixer::bench::busyTiledScene); }
void BM_RenderAffineScene(benchmark::State& loop) { renderScene(loop, vantrixer::bench::affineScene); }
void BM_RenderBitmapScene(benchmark::State& loop) { renderScene(loop, vantrixer::bench::bitmapScene); }

// Repeats the loop of renderScene with scaling by 1 and PNG encoding inside the timed part, so the
// difference between the two on the same scene is the cost of those two steps.
void renderAndEncode(benchmark::State& loop, std::unique_ptr<MachineState> (*make)())
{
    const auto state = make();
    std::string error;
    for (auto _ : loop) {
        const auto frame = vantrixer::picture::renderFrame(*state);
        const auto png = vantrixer::picture::encodePng(vantrixer::picture::scaledImage(frame, 1), error);
        benchmark::DoNotOptimize(png->data());
    }
    loop.counters["states/s"] = benchmark::Counter(static_cast<double>(loop.iterations()), benchmark::Counter::kIsRate);
}

// To be read against BM_RenderTiledScene, and the next one against BM_RenderBusyTiledScene, which
// use the same scenes.
void BM_RenderAndEncodePng(benchmark::State& loop) { renderAndEncode(loop, vantrixer::bench::tiledScene); }
void BM_RenderAndEncodeBusyPng(benchmark::State& loop) { renderAndEncode(loop, vantrixer::bench::busyTiledScene); }

BENCHMARK(BM_RenderTiledScene)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderAffineScene)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderBitmapScene)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderBusyTiledScene)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderAndEncodePng)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderAndEncodeBusyPng)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
