// Tells a window test where the program's controls show on the screen and what its windows
// say, so that the test can click there with the X server's own mouse:
//   window-probe rect TITLE ID        screen rectangle of control ID: "x y width height"
//   window-probe texts TITLE          the texts of the window's static controls, one a line
//   window-probe menu-rect TITLE      screen rectangle of the open menu over window TITLE
//   window-probe focus TITLE          the id of the control that has the keyboard focus
//   window-probe syscommand TITLE ID  sends the window the system command ID
//   window-probe exists TITLE         exit status 0 when a top-level window has that title
// A TITLE is matched exactly, among the visible top-level windows; the main window is
// preferred to a box of the same title. "box:TITLE" is a box only: a window with an owner,
// such as a message box or a question over the main window.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

namespace {

struct Search {
    std::wstring title;
    HWND owned;
    HWND unowned;
};

BOOL CALLBACK matchTitle(HWND window, LPARAM searchPointer)
{
    auto* search = reinterpret_cast<Search*>(searchPointer);
    wchar_t title[512] = {};
    ::GetWindowTextW(window, title, 512);
    if (::IsWindowVisible(window) && search->title == title) {
        HWND& slot = ::GetWindow(window, GW_OWNER) != nullptr ? search->owned : search->unowned;
        if (slot == nullptr) {
            slot = window;
        }
    }
    return TRUE;
}

HWND windowTitled(const std::wstring& given)
{
    const std::wstring prefix = L"box:";
    const bool boxOnly = given.compare(0, prefix.size(), prefix) == 0;
    Search search{boxOnly ? given.substr(prefix.size()) : given, nullptr, nullptr};
    ::EnumWindows(matchTitle, reinterpret_cast<LPARAM>(&search));
    if (boxOnly) {
        return search.owned;
    }
    return search.unowned != nullptr ? search.unowned : search.owned;
}

void printUtf8(const std::wstring& text)
{
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, narrow.data(), size, nullptr, nullptr);
    std::fputs(narrow.c_str(), stdout);
}

void printRect(const RECT& rect)
{
    std::printf("%ld %ld %ld %ld\n", rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

BOOL CALLBACK printStaticText(HWND control, LPARAM)
{
    wchar_t kind[64] = {};
    ::GetClassNameW(control, kind, 64);
    const auto type = static_cast<unsigned long>(::GetWindowLongW(control, GWL_STYLE)) & SS_TYPEMASK;
    // Pictures carry their resource's number as their text; only words are wanted.
    if (_wcsicmp(kind, L"Static") == 0 && type != SS_ICON && type != SS_BITMAP) {
        wchar_t text[2048] = {};
        ::GetWindowTextW(control, text, 2048);
        if (text[0] != L'\0') {
            printUtf8(std::wstring(text) + L"\n");
        }
    }
    return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 3) {
        std::fputs("usage: window-probe rect|texts|menu-rect|focus|syscommand|exists TITLE [N]\n", stderr);
        return 2;
    }
    const std::wstring verb = argv[1];
    const HWND window = windowTitled(argv[2]);
    if (window == nullptr) {
        return 1;
    }
    const long number = argc > 3 ? std::wcstol(argv[3], nullptr, 0) : 0;
    if (verb == L"exists") {
        return 0;
    }
    if (verb == L"rect") {
        const HWND control = ::GetDlgItem(window, static_cast<int>(number));
        RECT rect;
        if (control == nullptr || !::GetWindowRect(control, &rect)) {
            return 1;
        }
        printRect(rect);
        return 0;
    }
    if (verb == L"texts") {
        ::EnumChildWindows(window, printStaticText, 0);
        return 0;
    }
    if (verb == L"menu-rect") {
        // Menus belong to the process that made them, but the window that shows an open one
        // (of the system's menu class) can be found from outside.
        const HWND popup = ::FindWindowW(L"#32768", nullptr);
        RECT rect;
        if (popup == nullptr || !::IsWindowVisible(popup) || !::GetWindowRect(popup, &rect)) {
            return 1;
        }
        printRect(rect);
        return 0;
    }
    if (verb == L"focus") {
        GUITHREADINFO thread{};
        thread.cbSize = sizeof thread;
        if (!::GetGUIThreadInfo(::GetWindowThreadProcessId(window, nullptr), &thread) || thread.hwndFocus == nullptr) {
            return 1;
        }
        std::printf("%d\n", ::GetDlgCtrlID(thread.hwndFocus));
        return 0;
    }
    if (verb == L"syscommand") {
        ::PostMessageW(window, WM_SYSCOMMAND, static_cast<WPARAM>(number), 0);
        return 0;
    }
    return 2;
}
