/*
 * Looks through the path options, then the operands, for a name that starts with a "~" standing
 * for nothing here, and returns the first with advice on what to write instead.
 */
#include "cli/unexpanded_home.h"

#include "convert/file_edge.h"

#include <filesystem>
#include <system_error>

namespace vantrixer::cli {
namespace {

#ifdef _WIN32
constexpr const char* advice = "the shell did not expand ~; write %USERPROFILE%\\...";
constexpr const char* separators = "/\\";
#else
constexpr const char* advice = "the shell did not expand ~; write $HOME/...";
constexpr const char* separators = "/";
#endif

bool isUnexpanded(const std::string& name)
{
    if (!name.starts_with('~')) {
        return false;
    }
    std::error_code error;
    // Only the first part is looked up: "~/saves/a.sgm" gives "~". Without a separator the whole
    // name is used.
    const std::string first = name.substr(0, name.find_first_of(separators));
    // symlink_status does not follow links, so even a dangling link named "~" counts as existing.
    return !std::filesystem::exists(std::filesystem::symlink_status(pathFromUtf8(first), error));
}

}  // namespace

std::optional<std::string> unexpandedHome(const ParsedArguments& arguments, std::span<const OptionSpec> options)
{
    for (const OptionSpec& option : options) {
        if (const auto value = arguments.value(option.longName); value && namesPath(option) && isUnexpanded(*value)) {
            return *value + ": " + advice;
        }
    }
    for (const std::string& operand : arguments.operands) {
        if (isUnexpanded(operand)) {
            return operand + ": " + advice;
        }
    }
    return std::nullopt;
}

}  // namespace vantrixer::cli
