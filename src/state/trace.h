#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace vantrixer {

// Where the library's diagnostic trace lines go. The front end decides: the desktop window
// hands it standard output, the command line only with --trace, tests a string.
class TraceSink {
public:
    TraceSink() = default;  // discards every line
    explicit TraceSink(std::FILE* out) : file_(out) {}
    explicit TraceSink(std::string* text) : text_(text) {}

    void write(std::string_view line) const
    {
        if (file_) {
            std::fwrite(line.data(), 1, line.size(), file_);
        }
        if (text_) {
            text_->append(line);
        }
    }

    // printf-style, since the trace lines are specified as format strings.
    template <class... Args>
    void print(const char* format, Args... args) const
    {
        if (!file_ && !text_) {
            return;
        }
        char buffer[256];
        const int length = std::snprintf(buffer, sizeof buffer, format, args...);
        if (length <= 0) {
            return;
        }
        if (static_cast<std::size_t>(length) < sizeof buffer) {
            write({buffer, static_cast<std::size_t>(length)});
            return;
        }
        // A long file name: format again into a buffer that fits.
        std::string line(static_cast<std::size_t>(length) + 1, '\0');
        std::snprintf(line.data(), line.size(), format, args...);
        line.pop_back();
        write(line);
    }

private:
    std::FILE* file_ = nullptr;
    std::string* text_ = nullptr;
};

}  // namespace vantrixer
