#include "app/win32/win32_platform.h"

#include "app/win32/wide_text.h"

#include <commdlg.h>
#include <vector>

namespace vantrixer::app {

std::optional<ChosenFile> Win32Platform::chooseFileToOpen(const std::string& pattern,
                                                          const std::filesystem::path& folder, bool allFilesToo)
{
    // The name box opens holding the pattern, and the pattern is the first filter, so the
    // listing shows the expected kind of file; any typed name is accepted, also one of a file
    // that does not exist, so that the read can say what is wrong.
    const std::wstring widePattern = wideFromUtf8(pattern);
    std::wstring filter = widePattern;
    filter += L'\0';
    filter += widePattern;
    filter += L'\0';
    if (allFilesToo) {
        filter += wideFromUtf8(allFilesFilter);
        filter += L'\0';
        filter += L"*";
        filter += L'\0';
    }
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
    ::MessageBoxW(owner_, wideFromUtf8(text).c_str(), wideFromUtf8(programTitle).c_str(), MB_OK);
}

bool Win32Platform::askYesNo(const std::string& question)
{
    // No is the default button; a Yes/No box has no Cancel, so Esc does not answer at all.
    return ::MessageBoxW(owner_, wideFromUtf8(question).c_str(), wideFromUtf8(programTitle).c_str(),
                         MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

}  // namespace vantrixer::app
