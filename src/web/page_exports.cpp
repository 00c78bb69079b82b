// The functions the page's script calls. Bytes go in through buffers the script fills
// (vantrixer_buffer); answers come back as JSON text, the output's bytes and the picture
// through pointers that stay valid until the next conversion.

#include "json_text.h"
#include "page_session.h"

#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

namespace {

using vantrixer::web::JsonObject;

vantrixer::web::PageSession session;
vantrixer::web::PageOutcome last;
std::string answer;

std::span<const std::uint8_t> bytesAt(const std::uint8_t* data, std::size_t size)
{
    return {data, size};
}

const char* answered(const JsonObject& object)
{
    answer = object.str();
    return answer.c_str();
}

const char* outcomeAnswer()
{
    JsonObject object;
    object.flag("converted", last.converted).text("line", last.line).texts("warnings", last.warnings);
    if (last.converted) {
        object.text("outputName", last.outputName).number("outputSize", static_cast<double>(last.output.size()));
    }
    if (last.summary) {
        std::vector<std::string> labels;
        std::vector<std::string> values;
        for (const auto& [label, value] : last.summary->lines) {
            labels.push_back(label);
            values.push_back(value);
        }
        object.texts("summaryLabels", labels).texts("summaryValues", values);
    }
    return answered(object);
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE std::uint8_t* vantrixer_buffer(std::size_t size)
{
    return static_cast<std::uint8_t*>(std::malloc(size == 0 ? 1 : size));
}

EMSCRIPTEN_KEEPALIVE void vantrixer_release(std::uint8_t* buffer)
{
    std::free(buffer);
}

// {"kind": "sgm" | "sv0" | "refused", "line": ..., "outputName": ...}
EMSCRIPTEN_KEEPALIVE const char* vantrixer_judge(const std::uint8_t* data, std::size_t size, const char* name)
{
    const vantrixer::web::JudgedFile judged = session.judge(bytesAt(data, size), name);
    using Kind = vantrixer::web::JudgedFile::Kind;
    const char* kind = judged.kind == Kind::sgm ? "sgm" : judged.kind == Kind::sv0 ? "sv0" : "refused";
    return answered(JsonObject().text("kind", kind).text("line", judged.line).text("outputName", judged.outputName));
}

EMSCRIPTEN_KEEPALIVE const char* vantrixer_to_sv0(const std::uint8_t* data, std::size_t size, const char* name)
{
    last = session.toSv0(bytesAt(data, size), name);
    return outcomeAnswer();
}

EMSCRIPTEN_KEEPALIVE const char* vantrixer_to_sgm(const std::uint8_t* data, std::size_t size, const char* name,
                                                  const std::uint8_t* cartridge, std::size_t cartridgeSize,
                                                  const char* cartridgeName)
{
    last = session.toSgm(bytesAt(data, size), name, bytesAt(cartridge, cartridgeSize), cartridgeName);
    return outcomeAnswer();
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* vantrixer_output()
{
    return last.output.data();
}

// 240 x 160 RGBA of the last conversion's summary, or null when it has none.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* vantrixer_picture()
{
    return last.summary ? last.summary->pictureRgba.data() : nullptr;
}

}  // extern "C"
