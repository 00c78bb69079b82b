#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vantrixer::web {

// The few JSON shapes the page reads: objects of strings, numbers, flags and lists of strings,
// written as text that JSON.parse takes. Built by hand, as the page needs no more.
class JsonObject {
public:
    JsonObject& text(std::string_view key, std::string_view value);
    JsonObject& number(std::string_view key, double value);
    JsonObject& flag(std::string_view key, bool value);
    JsonObject& texts(std::string_view key, const std::vector<std::string>& values);
    JsonObject& object(std::string_view key, const JsonObject& value);

    std::string str() const { return "{" + members_ + "}"; }

private:
    void key(std::string_view name);

    std::string members_;
};

// The text as a JSON string literal, quotes included; bytes that are not UTF-8 become U+FFFD
// so that the page always gets valid text.
std::string jsonString(std::string_view text);

}  // namespace vantrixer::web
