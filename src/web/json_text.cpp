/*
 * Builds JSON text by appending to one string. jsonString quotes and escapes a single string, and
 * the JsonObject methods add a name and a value to members_, which str() wraps in braces. The
 * value methods return the object so that calls can be chained. Repeated names are not merged.
 */
#include "json_text.h"

#include <cstdint>
#include <cstdio>

namespace vantrixer::web {
namespace {

// The length of the UTF-8 sequence that starts at `at`, or 0 when it is none.
std::size_t utf8Length(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(at);
    // The top bits of the first byte give the length: 0xC3 starts two bytes, while 0x80 can only
    // continue a sequence and gives 0.
    std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    // This also keeps the loop below from reading past the end.
    if (length == 0 || at + length > text.size()) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) {
            return 0;
        }
    }
    return length;
}

}  // namespace

std::string jsonString(std::string_view text)
{
    std::string out = "\"";
    for (std::size_t at = 0; at < text.size();) {
        const char c = text[at];
        const std::size_t length = utf8Length(text, at);
        // One byte is replaced and reading resumes at the next, so the A in 0xC3 'A' survives.
        if (length == 0) {
            out += "\\ufffd";
            ++at;
            continue;
        }
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<std::uint8_t>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            out += escaped;
        } else {
            out.append(text.substr(at, length));
        }
        at += length;
    }
    return out + "\"";
}

void JsonObject::key(std::string_view name)
{
    if (!members_.empty()) {
        members_ += ',';
    }
    members_ += jsonString(name) + ":";
}

JsonObject& JsonObject::text(std::string_view name, std::string_view value)
{
    key(name);
    members_ += jsonString(value);
    return *this;
}

JsonObject& JsonObject::number(std::string_view name, double value)
{
    key(name);
    char digits[32];
    // 17 digits bring a double back exactly. The value must be finite, since JSON has no infinity.
    std::snprintf(digits, sizeof digits, "%.17g", value);
    members_ += digits;
    return *this;
}

JsonObject& JsonObject::flag(std::string_view name, bool value)
{
    key(name);
    members_ += value ? "true" : "false";
    return *this;
}

JsonObject& JsonObject::texts(std::string_view name, const std::vector<std::string>& values)
{
    key(name);
    members_ += '[';
    for (std::size_t i = 0; i < values.size(); ++i) {
        members_ += (i == 0 ? "" : ",") + jsonString(values[i]);
    }
    members_ += ']';
    return *this;
}

JsonObject& JsonObject::object(std::string_view name, const JsonObject& value)
{
    key(name);
    members_ += value.str();
    return *this;
}

}  // namespace vantrixer::web
