/*
 * Builds the text of a batch's progress line and redraws it in place on a terminal. The bar keeps
 * its start time for the rate, and remembers whether it is showing so that clear writes nothing
 * when there is no line to erase.
 */
#include "cli/progress_bar.h"

#include <cmath>

namespace vantrixer::cli {
namespace {

constexpr std::size_t barWidth = 20;

std::string minutesAndSeconds(double seconds)
{
    // Rounds up, so 2.4 seconds left shows 0:03 and 0:00 appears only when nothing is left.
    const auto whole = static_cast<long long>(std::ceil(seconds));
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    return text;
}

}  // namespace

std::string progressLine(std::size_t done, std::size_t total, double elapsedSeconds)
{
    // done must not exceed total, since the subtractions below are unsigned. 4 of 10 fills 4 * 20
    // / 10 = 8 cells; an empty batch counts as full and avoids dividing by zero.
    const std::size_t filled = total == 0 ? barWidth : done * barWidth / total;
    std::string line = "[" + std::string(filled, '#') + std::string(barWidth - filled, '-') + "]";
    const std::string count = std::to_string(total);
    std::string doneText = std::to_string(done);
    line += "  " + std::string(count.size() - doneText.size(), ' ') + doneText + "/" + count + " files";
    // Without a finished file or elapsed time there is no rate to divide by.
    if (done == 0 || elapsedSeconds <= 0) {
        return line;
    }
    const double rate = static_cast<double>(done) / elapsedSeconds;
    char rateText[32];
    std::snprintf(rateText, sizeof rateText, "  %.1f files/s", rate);
    line += rateText;
    line += "  " + minutesAndSeconds(static_cast<double>(total - done) / rate) + " left";
    return line;
}

ProgressBar::ProgressBar(std::FILE* terminal, std::size_t total)
    : terminal_(terminal), total_(total), start_(std::chrono::steady_clock::now())
{
}

void ProgressBar::draw(std::size_t done)
{
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start_;
    // \r and "erase to the end of the line": a shorter line leaves nothing of a longer one.
    std::fprintf(terminal_, "\r%s\033[K", progressLine(done, total_, elapsed.count()).c_str());
    std::fflush(terminal_);
    shown_ = true;
}

void ProgressBar::clear()
{
    if (shown_) {
        std::fputs("\r\033[K", terminal_);
        std::fflush(terminal_);
        shown_ = false;
    }
}

}  // namespace vantrixer::cli
