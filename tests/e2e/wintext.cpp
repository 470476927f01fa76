// A small console helper for the end-to-end scripts: reads windows of a
// program running under Wine from outside it (text, rectangles, the focus)
// and asks a window to close. Texts are printed as UTF-8, rectangles as
// "left top right bottom" in screen coordinates.
//
//   wintext focus                    text of the focused control of the
//                                    foreground window's thread
//   wintext text  TITLE CLASS        text of the first window of class CLASS
//                                    inside the top-level window TITLE
//   wintext item  TITLE ID           text of the dialog item ID (decimal)
//                                    of the top-level window TITLE
//   wintext rect  TITLE [CLASS]      client rectangle of that window (of the
//                                    top-level window itself without CLASS)
//   wintext popup CLASS              window rectangle of a visible top-level
//                                    window of class CLASS; exit 1 if none
//   wintext close TITLE              posts WM_CLOSE to the top-level window
//   wintext locale                   the user locale's settings the programs
//                                    read, one per line: "decimal=,",
//                                    "shortdate=d.M.yyyy", "month1=Januar"
//                                    ... "month12=Dezember"
//
// Exit code 0 on success, 1 when a window is not found, 2 on bad usage.
// WM_GETTEXT crosses processes for edit controls, which is why the text of
// a memo or of the grid's cell editor can be read this way.
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>

namespace {

struct Search {
    const wchar_t* cls;
    HWND found;
};

BOOL CALLBACK FindChild(HWND h, LPARAM lp) {
    auto* s = reinterpret_cast<Search*>(lp);
    wchar_t name[256] = {};
    GetClassNameW(h, name, 256);
    if (_wcsicmp(name, s->cls) == 0) {
        s->found = h;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK FindPopup(HWND h, LPARAM lp) {
    if (!IsWindowVisible(h)) return TRUE;
    return FindChild(h, lp);
}

void PrintUtf8(const std::wstring& text) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                      nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    fwrite(out.data(), 1, out.size(), stdout);
}

int PrintText(HWND h) {
    if (!h) return 1;
    const LRESULT n = SendMessageW(h, WM_GETTEXTLENGTH, 0, 0);
    std::wstring buf(static_cast<size_t>(n) + 1, L'\0');
    const LRESULT got = SendMessageW(h, WM_GETTEXT, static_cast<WPARAM>(n + 1), reinterpret_cast<LPARAM>(buf.data()));
    buf.resize(static_cast<size_t>(got > 0 ? got : 0));
    PrintUtf8(buf);
    return 0;
}

// One value of the user's default locale, as the programs read it.
std::wstring LocaleText(LCTYPE type) {
    wchar_t buf[96] = {};
    const int n = GetLocaleInfoW(LOCALE_USER_DEFAULT, type, buf, 96);
    return n > 0 ? std::wstring(buf, static_cast<size_t>(n - 1)) : std::wstring();
}

void PrintRect(const RECT& r) { printf("%ld %ld %ld %ld\n", r.left, r.top, r.right, r.bottom); }

HWND Inside(const wchar_t* title, const wchar_t* cls) {
    HWND top = FindWindowW(nullptr, title);
    if (!top || !cls) return top;
    Search s{cls, nullptr};
    EnumChildWindows(top, FindChild, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    // Texts go out byte for byte: a memo's CR LF must not become CR CR LF.
    _setmode(_fileno(stdout), _O_BINARY);
    const std::wstring verb = argv[1];
    if (verb == L"focus") {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        HWND fg = GetForegroundWindow();
        if (!fg || !GetGUIThreadInfo(GetWindowThreadProcessId(fg, nullptr), &info)) return 1;
        return PrintText(info.hwndFocus);
    }
    if (verb == L"text" && argc == 4) return PrintText(Inside(argv[2], argv[3]));
    if (verb == L"item" && argc == 4) {
        HWND top = FindWindowW(nullptr, argv[2]);
        return top ? PrintText(GetDlgItem(top, _wtoi(argv[3]))) : 1;
    }
    if (verb == L"rect" && (argc == 3 || argc == 4)) {
        HWND h = Inside(argv[2], argc == 4 ? argv[3] : nullptr);
        if (!h) return 1;
        RECT r;
        GetClientRect(h, &r);
        MapWindowPoints(h, nullptr, reinterpret_cast<POINT*>(&r), 2);
        PrintRect(r);
        return 0;
    }
    if (verb == L"popup" && argc == 3) {
        Search s{argv[2], nullptr};
        EnumWindows(FindPopup, reinterpret_cast<LPARAM>(&s));
        if (!s.found) return 1;
        RECT r;
        GetWindowRect(s.found, &r);
        PrintRect(r);
        return 0;
    }
    if (verb == L"locale" && argc == 2) {
        const struct {
            const wchar_t* name;
            LCTYPE type;
        } kSettings[] = {{L"decimal", LOCALE_SDECIMAL}, {L"shortdate", LOCALE_SSHORTDATE}};
        for (const auto& setting : kSettings)
            PrintUtf8(std::wstring(setting.name) + L"=" + LocaleText(setting.type) + L"\n");
        for (int i = 0; i < 12; ++i)
            PrintUtf8(L"month" + std::to_wstring(i + 1) + L"=" + LocaleText(LOCALE_SMONTHNAME1 + i) + L"\n");
        return 0;
    }
    if (verb == L"close" && argc == 3) {
        HWND h = FindWindowW(nullptr, argv[2]);
        if (!h) return 1;
        PostMessageW(h, WM_CLOSE, 0, 0);
        return 0;
    }
    return 2;
}
