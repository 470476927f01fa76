// Looks into a running Pemblin from another process, for the end-to-end
// test script:
//   pemblin_probe text TITLE    prints the text of the memo of the window
//   pemblin_probe length TITLE  prints the length of the memo's text
//   pemblin_probe end TITLE     checks that the memo shows the end of its text
//                               with the caret there: the selection empty at
//                               the end, the last character's point and the
//                               caret inside the client area; prints what it
//                               found, exit code 1 when that does not hold
//   pemblin_probe button TITLE  prints "left top right bottom": the screen
//                               rectangle of the toolbar's first button
//   pemblin_probe menu          prints the screen rectangle of the shown
//                               popup menu; fails when none is shown
//   pemblin_probe close TITLE   asks the window to close
//   pemblin_probe stored KEY    prints the stored list under HKCU\KEY\MRU_Files,
//                               one "name=value" line per string value, by
//                               number; nothing when the key is missing
// Text is printed as UTF-8. Exit code 1 when the window or part is missing,
// or when the program does not answer within a minute.
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

void Print(const std::wstring& text) {
    int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), n, nullptr, nullptr);
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
}

// A program loading a large file answers once it is done.
constexpr UINT kAnswerMs = 60000;

bool Ask(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    DWORD_PTR answer = 0;
    if (!SendMessageTimeoutW(window, message, wParam, lParam, SMTO_NORMAL, kAnswerMs, &answer)) return false;
    result = static_cast<LRESULT>(answer);
    return true;
}

void PrintRect(const RECT& r) { std::printf("%ld %ld %ld %ld\n", r.left, r.top, r.right, r.bottom); }

int Fail(const char* what) {
    std::fprintf(stderr, "pemblin_probe: %s\n", what);
    return 1;
}

// TB_GETITEMRECT writes into the toolbar's own process: the rectangle is
// placed in memory allocated there and read back.
bool FirstButtonRect(HWND toolbar, RECT& rect) {
    DWORD pid = 0;
    GetWindowThreadProcessId(toolbar, &pid);
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
    if (!process) return false;
    void* remote = VirtualAllocEx(process, nullptr, sizeof(RECT), MEM_COMMIT, PAGE_READWRITE);
    bool ok = remote && SendMessageW(toolbar, TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(remote)) &&
              ReadProcessMemory(process, remote, &rect, sizeof rect, nullptr);
    if (remote) VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    CloseHandle(process);
    if (ok) MapWindowPoints(toolbar, nullptr, reinterpret_cast<POINT*>(&rect), 2);
    return ok;
}

// The values of the MRU key in the order of their numbers (Wine lists them
// sorted by name: "0", "1", "10", "2"), printed as UTF-8 whatever the
// console's code page, which `reg query` would use.
int PrintStored(const std::wstring& key) {
    HKEY h;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, (key + L"\\MRU_Files").c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return 0;
    std::vector<std::pair<std::wstring, std::wstring>> values;
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        DWORD nameLen = 256, type = 0, size = 0;
        if (RegEnumValueW(h, i, name, &nameLen, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) break;
        if (type != REG_SZ) continue;
        std::wstring data(size / sizeof(wchar_t) + 1, L'\0');
        DWORD bytes = static_cast<DWORD>(data.size() * sizeof(wchar_t));
        if (RegQueryValueExW(h, name, nullptr, nullptr, reinterpret_cast<BYTE*>(data.data()), &bytes) != ERROR_SUCCESS)
            continue;
        data.resize(wcsnlen(data.c_str(), bytes / sizeof(wchar_t)));
        values.emplace_back(name, data);
    }
    RegCloseKey(h);
    std::sort(values.begin(), values.end(), [](const auto& a, const auto& b) {
        return a.first.size() != b.first.size() ? a.first.size() < b.first.size() : a.first < b.first;
    });
    for (const auto& [name, data] : values) Print(name + L"=" + data + L"\n");
    return 0;
}

bool Inside(const RECT& outer, const RECT& inner) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

int ShowsEnd(HWND memo) {
    LRESULT length = 0, point = 0;
    DWORD from = 0, to = 0;  // EM_GETSEL's pointers are carried across processes like its other arguments
    if (!Ask(memo, WM_GETTEXTLENGTH, 0, 0, length) ||
        !Ask(memo, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to), point) ||
        !Ask(memo, EM_POSFROMCHAR, static_cast<WPARAM>(length > 0 ? length - 1 : 0), 0, point))
        return Fail("the memo does not answer");
    RECT client;
    GetClientRect(memo, &client);
    const POINT last{static_cast<short>(LOWORD(point)), static_cast<short>(HIWORD(point))};
    GUITHREADINFO gui{};
    gui.cbSize = sizeof gui;
    GetGUIThreadInfo(GetWindowThreadProcessId(memo, nullptr), &gui);
    std::printf("length %lld, selection %lu..%lu, last character at %ld,%ld, caret %ld,%ld-%ld,%ld%s, client %ldx%ld\n",
                static_cast<long long>(length), from, to, last.x, last.y, gui.rcCaret.left, gui.rcCaret.top,
                gui.rcCaret.right, gui.rcCaret.bottom, gui.hwndCaret == memo ? "" : " (not the memo's)",
                client.right, client.bottom);
    const bool atEnd = length > 0 && from == static_cast<DWORD>(length) && to == from;
    const bool lastShown = point != -1 && PtInRect(&client, last);
    const bool caretShown = gui.hwndCaret == memo && Inside(client, gui.rcCaret);
    return atEnd && lastShown && caretShown ? 0 : 1;
}

} // namespace

int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv) return Fail("no command line");
    if (argc < 2) return Fail("usage: pemblin_probe text|length|end|button|menu|close|stored [TITLE|KEY]");
    const std::wstring command = argv[1];
    if (command == L"menu") {
        HWND menu = FindWindowW(L"#32768", nullptr);
        if (!menu || !IsWindowVisible(menu)) return Fail("no menu shown");
        RECT r;
        GetWindowRect(menu, &r);
        PrintRect(r);
        return 0;
    }
    if (argc < 3) return Fail("window title or key missing");
    if (command == L"stored") return PrintStored(argv[2]);
    HWND window = FindWindowW(nullptr, argv[2]);
    if (!window) return Fail("window not found");
    if (command == L"close") {
        PostMessageW(window, WM_CLOSE, 0, 0);
        return 0;
    }
    if (command == L"length" || command == L"end") {
        HWND memo = FindWindowExW(window, nullptr, L"TMemo", nullptr);
        if (!memo) return Fail("memo not found");
        if (command == L"end") return ShowsEnd(memo);
        LRESULT length = 0;
        if (!Ask(memo, WM_GETTEXTLENGTH, 0, 0, length)) return Fail("the memo does not answer");
        std::printf("%lld\n", static_cast<long long>(length));
        return 0;
    }
    if (command == L"text") {
        HWND memo = FindWindowExW(window, nullptr, L"TMemo", nullptr);
        if (!memo) return Fail("memo not found");
        LRESULT n = SendMessageW(memo, WM_GETTEXTLENGTH, 0, 0);
        std::wstring text(static_cast<size_t>(n) + 1, L'\0');
        n = SendMessageW(memo, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
        text.resize(static_cast<size_t>(n));
        Print(text);
        return 0;
    }
    if (command == L"button") {
        HWND toolbar = FindWindowExW(window, nullptr, L"TToolBar", nullptr);
        RECT r;
        if (!toolbar || !FirstButtonRect(toolbar, r)) return Fail("toolbar button not found");
        PrintRect(r);
        return 0;
    }
    return Fail("unknown command");
}
