#include "app/win32/win32_platform.h"

#include "app/win32/wide_text.h"

#include <commdlg.h>
#include <vector>

namespace vantrixer::app {

std::wstring applicationName()
{
    std::vector<wchar_t> module(32'768);
    const DWORD length = ::GetModuleFileNameW(nullptr, module.data(), static_cast<DWORD>(module.size()));
    return std::filesystem::path(std::wstring(module.data(), length)).stem().wstring();
}

std::optional<ChosenFile> Win32Platform::chooseFileToOpen(const std::string& pattern,
                                                          const std::filesystem::path& folder)
{
    // The name box opens holding the pattern, and the pattern is the one filter, so the
    // listing shows the expected kind of file; any typed name is accepted, also one of a file
    // that does not exist, so that the read can say what is wrong.
    const std::wstring widePattern = wideFromUtf8(pattern);
    std::wstring filter = widePattern;
    filter += L'\0';
    filter += widePattern;
    filter += L'\0';
    std::vector<wchar_t> name(32'768, L'\0');
    widePattern.copy(name.data(), name.size() - 1);
    const std::wstring initialFolder = folder.wstring();

    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner_;
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = name.data();
    dialog.nMaxFile = static_cast<DWORD>(name.size());
    dialog.lpstrInitialDir = initialFolder.empty() ? nullptr : initialFolder.c_str();
    dialog.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
    if (!::GetOpenFileNameW(&dialog)) {
        return std::nullopt;  // cancelled, or the dialog failed: either way nothing was chosen
    }
    const std::wstring chosen(name.data());
    if (dialog.nFileOffset == 0 || dialog.nFileOffset > chosen.size()) {
        return std::nullopt;
    }
    const std::filesystem::path path(chosen);
    return ChosenFile{path.parent_path(), utf8FromWide(chosen.substr(dialog.nFileOffset))};
}

void Win32Platform::showMessage(const std::string& text)
{
    ::MessageBoxW(owner_, wideFromUtf8(text).c_str(), applicationName().c_str(), MB_OK);
}

}  // namespace vantrixer::app
