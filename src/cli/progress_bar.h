#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <string>

namespace vantrixer::cli {

// "[########------------]  4/10 files  2.5 files/s  0:03 left": what a batch has done and
// how long the rest will take at the rate so far.
std::string progressLine(std::size_t done, std::size_t total, double elapsedSeconds);

// One line on a terminal, redrawn in place. Whoever prints other lines to the same terminal
// clears it first and draws it again after.
class ProgressBar {
public:
    ProgressBar(std::FILE* terminal, std::size_t total);

    void draw(std::size_t done);
    void clear();

private:
    std::FILE* terminal_;
    std::size_t total_;
    std::chrono::steady_clock::time_point start_;
    bool shown_ = false;
};

}  // namespace vantrixer::cli
