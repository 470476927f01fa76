/*
 * Plays keyboard and mouse input into the calling thread's windows by posting messages and setting
 * the thread's key state to match, and reads back pixels, images and clipboard text. Mouse calls
 * end in PostMouse, and characters that have a key end in PressKey; both post and then pump the
 * queue, so handlers have normally run by the time they return. Pressed buttons stay in
 * g_heldButtons from one call to the next, so a press needs its matching release or later moves
 * look like drags. Reading pixels first forces any pending paint.
 */
#include "tests/support/WinTest.h"

#include <shlobj.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Buttons pressed by MouseDownAt and not yet released (MK_* flags).
WPARAM g_heldButtons = 0;

struct ButtonInfo {
    UINT down, up, dblclk;
    // The same bit marks the button in g_heldButtons and in a mouse message's wParam.
    WPARAM mk;
    int vk;
};

ButtonInfo Info(MouseButton button) {
    switch (button) {
    case MouseButton::Right: return {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK, MK_RBUTTON, VK_RBUTTON};
    case MouseButton::Middle: return {WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK, MK_MBUTTON, VK_MBUTTON};
    case MouseButton::Left: break;
    }
    return {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, MK_LBUTTON, VK_LBUTTON};
}

// Changes only the "down" bit, 0x80; the toggle bit, 0x01, keeps its value.
void SetKey(BYTE* state, int vk, bool down) {
    if (down)
        state[vk] |= 0x80;
    else
        state[vk] &= static_cast<BYTE>(~0x80);
}

// Makes the thread's key state show exactly `mods` as held modifiers and
// the buttons in g_heldButtons as pressed.
void ApplyKeyState(unsigned mods) {
    // Starts from the current table so that keys not set below, and toggles such as Caps Lock,
    // survive. The left-hand keys follow the generic ones, so code asking for either gets the same
    // answer.
    BYTE state[256];
    GetKeyboardState(state);
    SetKey(state, VK_SHIFT, mods & Mod::Shift);
    SetKey(state, VK_LSHIFT, mods & Mod::Shift);
    SetKey(state, VK_CONTROL, mods & Mod::Ctrl);
    SetKey(state, VK_LCONTROL, mods & Mod::Ctrl);
    SetKey(state, VK_MENU, mods & Mod::Alt);
    SetKey(state, VK_LMENU, mods & Mod::Alt);
    SetKey(state, VK_LBUTTON, g_heldButtons & MK_LBUTTON);
    SetKey(state, VK_RBUTTON, g_heldButtons & MK_RBUTTON);
    SetKey(state, VK_MBUTTON, g_heldButtons & MK_MBUTTON);
    SetKeyboardState(state);
}

// Keys whose messages carry bit 24 of lParam, which tells the arrow keys, for example, from their
// numeric keypad twins.
bool IsExtendedKey(WORD vk) {
    switch (vk) {
    case VK_INSERT:
    case VK_DELETE:
    case VK_HOME:
    case VK_END:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
    case VK_NUMLOCK:
    case VK_DIVIDE:
    case VK_RCONTROL:
    case VK_RMENU:
    case VK_LWIN:
    case VK_RWIN:
    case VK_APPS:
    case VK_SNAPSHOT: return true;
    default: return false;
    }
}

// One point in two systems: `client` is relative to `hwnd`, whichever window Route settles on.
struct MouseTarget {
    HWND hwnd;
    POINT client;
    POINT screen;
};

// Where real mouse input at this point would go (see WinTest.h).
MouseTarget Route(HWND window, int x, int y) {
    MouseTarget t{window, {x, y}, {x, y}};
    ClientToScreen(window, &t.screen);
    // A capturing window takes the input wherever the point is, so its client coordinates may be
    // negative or beyond its size.
    if (HWND capture = GetCapture()) {
        t.hwnd = capture;
        t.client = t.screen;
        ScreenToClient(capture, &t.client);
        return t;
    }
    // ChildWindowFromPointEx looks only at direct children, hence one level per turn. With a child
    // at (10, 20), the point (15, 50) becomes (5, 30) in it. The walk ends where no deeper child
    // holds the point.
    for (;;) {
        HWND child =
            ChildWindowFromPointEx(t.hwnd, t.client, CWP_SKIPINVISIBLE | CWP_SKIPDISABLED | CWP_SKIPTRANSPARENT);
        if (!child || child == t.hwnd) break;
        MapWindowPoints(t.hwnd, child, &t.client, 1);
        t.hwnd = child;
    }
    return t;
}

LRESULT CALLBACK DropRealMouse(int code, WPARAM wParam, LPARAM lParam) {
    // Non-zero discards the message; only hardware input reaches this hook.
    if (code == HC_ACTION || code == HC_NOREMOVE) return 1;
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

void MoveCursor(POINT screen) {
    POINT current;
    if (GetCursorPos(&current) && current.x == screen.x && current.y == screen.y) return;
    SetCursorPos(screen.x, screen.y);
}

// Callers update g_heldButtons first, so a press includes its own button in wParam and a release
// does not: Shift with the left button gives MK_LBUTTON | MK_SHIFT on the way down and MK_SHIFT
// alone on the way up.
void PostMouse(HWND window, int x, int y, UINT message, unsigned mods) {
    IgnoreRealMouseInput();
    MouseTarget t = Route(window, x, y);
    // Handlers that ask for the cursor position should find the point the message names.
    MoveCursor(t.screen);
    ApplyKeyState(mods);
    WPARAM wParam = g_heldButtons;
    if (mods & Mod::Shift) wParam |= MK_SHIFT;
    if (mods & Mod::Ctrl) wParam |= MK_CONTROL;
    PostMessageW(t.hwnd, message, wParam, MAKELPARAM(t.client.x, t.client.y));
    PumpUntilIdle();
    // Only the modifiers are let go here; buttons still in g_heldButtons remain down for the next
    // call.
    ApplyKeyState(Mod::None);
}

} // namespace

void IgnoreRealMouseInput() {
    // Initialised once per thread, so calling this before every mouse event installs a single
    // hook, limited to that thread.
    thread_local HHOOK hook = SetWindowsHookExW(WH_MOUSE, DropRealMouse, nullptr, GetCurrentThreadId());
    (void)hook;
}

// Returns the number of messages dispatched. The limit ends the loop even if handlers keep posting
// new messages.
int PumpUntilIdle(int maxMessages) {
    int count = 0;
    MSG msg;
    while (count < maxMessages && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // Posted again so that an outer message loop still sees the quit; it is not counted.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        ++count;
    }
    return count;
}

// A null target means the window with the focus. The release goes to the same window as the press,
// even if handling the press moved the focus.
void PressKey(HWND target, WORD vk, unsigned mods) {
    if (!target) target = GetFocus();
    const bool alt = mods & Mod::Alt;
    // As on Windows: Alt without Ctrl (Ctrl+Alt is AltGr) and F10 make
    // system keystrokes; only those carry the context bit.
    const bool sys = (alt && !(mods & Mod::Ctrl)) || vk == VK_F10;
    const UINT scan = MapVirtualKeyW(vk, MAPVK_VK_TO_VSC);
    // Repeat count 1 in the low word, scan code in bits 16 to 23: scan code 0x1E gives 0x001E0001.
    LPARAM down = 1 | (static_cast<LPARAM>(scan & 0xFF) << 16);
    if (IsExtendedKey(vk)) down |= LPARAM(1) << 24;
    if (sys && alt) down |= LPARAM(1) << 29;
    // A release also reports that the key was down before (bit 30) and is now going up (bit 31).
    const LPARAM up = down | (LPARAM(1) << 30) | (LPARAM(1) << 31);

    // Must come before the key's own bit is set: it rewrites the modifier keys, so pressing
    // VK_SHIFT itself without `mods` would be undone if it ran later.
    ApplyKeyState(mods);
    BYTE state[256];
    GetKeyboardState(state);
    state[vk] |= 0x80;
    state[vk] ^= 0x01; // toggle bit, flips on every press (Caps Lock etc.)
    SetKeyboardState(state);
    PostMessageW(target, sys ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, down);
    // TranslateMessage makes characters from the key state, so the state has to hold until this
    // pump is done.
    PumpUntilIdle();

    // Read afresh, as handlers may have changed the table. The modifiers are still down while the
    // key goes up.
    GetKeyboardState(state);
    state[vk] &= static_cast<BYTE>(~0x80);
    SetKeyboardState(state);
    PostMessageW(target, sys ? WM_SYSKEYUP : WM_KEYUP, vk, up);
    PumpUntilIdle();
    ApplyKeyState(Mod::None);
}

void TypeText(HWND target, const std::u16string& text) {
    if (!target) target = GetFocus();
    for (char16_t c : text) {
        // Surrogate halves belong to no key; they and characters the keyboard layout lacks go
        // straight in as WM_CHAR, one per UTF-16 unit.
        const SHORT scan = (c >= 0xD800 && c <= 0xDFFF) ? SHORT(-1) : VkKeyScanW(static_cast<WCHAR>(c));
        if (scan == -1) {
            PostMessageW(target, WM_CHAR, c, 1);
            PumpUntilIdle();
            continue;
        }
        // The high byte holds the shift state, the low byte the key. On a US layout "A" gives
        // 0x0141: Shift with key 0x41.
        const BYTE shift = HIBYTE(scan);
        unsigned mods = Mod::None;
        if (shift & 1) mods |= Mod::Shift;
        if (shift & 2) mods |= Mod::Ctrl;
        if (shift & 4) mods |= Mod::Alt;
        PressKey(target, LOBYTE(scan), mods);
    }
}

void MouseDownAt(HWND window, int x, int y, MouseButton button, unsigned mods) {
    const ButtonInfo b = Info(button);
    g_heldButtons |= b.mk;
    PostMouse(window, x, y, b.down, mods);
}

void MouseMoveTo(HWND window, int x, int y, unsigned mods) { PostMouse(window, x, y, WM_MOUSEMOVE, mods); }

void MouseUpAt(HWND window, int x, int y, MouseButton button, unsigned mods) {
    const ButtonInfo b = Info(button);
    g_heldButtons &= ~b.mk;
    PostMouse(window, x, y, b.up, mods);
}

void ClickAt(HWND window, int x, int y, MouseButton button, unsigned mods) {
    MouseDownAt(window, x, y, button, mods);
    MouseUpAt(window, x, y, button, mods);
}

// Sends the full sequence: down, up, double-click, up.
void DoubleClickAt(HWND window, int x, int y, MouseButton button, unsigned mods) {
    const ButtonInfo b = Info(button);
    ClickAt(window, x, y, button, mods);
    // Looked up after the first click, which may have changed the capture or the windows. Windows
    // sends double-click messages only to classes with CS_DBLCLKS; others get a second plain
    // press.
    const MouseTarget t = Route(window, x, y);
    const bool dblclks = GetClassLongPtrW(t.hwnd, GCL_STYLE) & CS_DBLCLKS;
    g_heldButtons |= b.mk;
    PostMouse(window, x, y, dblclks ? b.dblclk : b.down, mods);
    MouseUpAt(window, x, y, button, mods);
}

COLORREF ReadPixel(HWND window, int x, int y) {
    UpdateWindow(window);
    HDC dc = GetDC(window);
    const COLORREF color = GetPixel(dc, x, y);
    ReleaseDC(window, dc);
    return color;
}

namespace {

// Another program may hold the clipboard for a moment, so this tries 50 times, 2 ms or more apart,
// before giving up.
bool OpenClipboardRetrying(HWND owner) {
    for (int i = 0; i < 50; ++i) {
        if (OpenClipboard(owner)) return true;
        Sleep(2);
    }
    return false;
}

} // namespace

bool SetClipboardText(HWND owner, const std::wstring& text) {
    if (!OpenClipboardRetrying(owner)) return false;
    EmptyClipboard();
    bool set = false;
    // Room for the terminating null too: "ab" takes 6 bytes.
    if (HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t))) {
        memcpy(GlobalLock(mem), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
        GlobalUnlock(mem);
        set = SetClipboardData(CF_UNICODETEXT, mem) != nullptr;
        // Once SetClipboardData succeeds the system owns the memory; it is freed here only on
        // failure.
        if (!set) GlobalFree(mem);
    }
    CloseClipboard();
    return set;
}

std::wstring ClipboardText(HWND owner) {
    std::wstring text;
    if (!OpenClipboardRetrying(owner)) return L"(clipboard not opened)";
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        // Copied before unlocking, up to the first null. The handle stays the clipboard's and is
        // not freed.
        if (const auto* p = static_cast<const wchar_t*>(GlobalLock(data))) text = p;
        GlobalUnlock(data);
    }
    CloseClipboard();
    return text;
}

// Pixels come row by row from the top left: (x, y) within the rectangle is at index y * w + x. An
// empty rectangle gives an empty vector.
std::vector<COLORREF> CaptureClientRect(HWND window, const RECT& r) {
    UpdateWindow(window);
    const int w = r.right - r.left, h = r.bottom - r.top;
    std::vector<COLORREF> pixels;
    if (w <= 0 || h <= 0) return pixels;
    HDC dc = GetDC(window);
    HDC mem = CreateCompatibleDC(dc);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h; // top-down
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, bmp);
    BitBlt(mem, 0, 0, w, h, dc, r.left, r.top, SRCCOPY);
    // GDI may batch drawing, so it must finish before the bits are read directly.
    GdiFlush();
    const auto* p = static_cast<const uint32_t*>(bits);
    pixels.reserve(static_cast<size_t>(w) * static_cast<size_t>(h));
    // The bitmap stores 0x00RRGGBB but COLORREF is 0x00BBGGRR: 0x00FF8000 becomes 0x000080FF.
    for (int i = 0; i < w * h; ++i) pixels.push_back(RGB((p[i] >> 16) & 0xFF, (p[i] >> 8) & 0xFF, p[i] & 0xFF));
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(window, dc);
    return pixels;
}

// Returns the path written, or an empty string if the variable is unset or too long, the client
// area is empty, or the file cannot be created or written.
std::wstring SaveClientImage(HWND window, const std::wstring& name) {
    wchar_t dirBuf[MAX_PATH];
    const DWORD len = GetEnvironmentVariableW(L"VCL_TEST_OUTPUT_DIR", dirBuf, MAX_PATH);
    if (len == 0 || len >= MAX_PATH) return {};
    std::wstring dir(dirBuf, len);
    // Under Wine the variable holds the Unix path the build uses; drive Z: is
    // the Unix root in every prefix.
    if (dir[0] == L'/') dir = L"Z:" + dir;
    for (wchar_t& ch : dir)
        if (ch == L'/') ch = L'\\';
    SHCreateDirectoryExW(nullptr, dir.c_str(), nullptr);
    const std::wstring path = dir + L"\\" + name + L".bmp";

    UpdateWindow(window);
    RECT rc;
    GetClientRect(window, &rc);
    const int w = rc.right, h = rc.bottom;
    if (w <= 0 || h <= 0) return {};

    BITMAPINFOHEADER bih{};
    bih.biSize = sizeof bih;
    bih.biWidth = w;
    bih.biHeight = h; // bottom-up, as BMP files store rows
    bih.biPlanes = 1;
    bih.biBitCount = 24;
    bih.biCompression = BI_RGB;
    // BMP rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes, stored as 16.
    const DWORD stride = (static_cast<DWORD>(w) * 3 + 3) & ~3u;
    bih.biSizeImage = stride * static_cast<DWORD>(h);

    void* bits = nullptr;
    HDC windowDc = GetDC(window);
    HDC memDc = CreateCompatibleDC(windowDc);
    HBITMAP dib = CreateDIBSection(windowDc, reinterpret_cast<BITMAPINFO*>(&bih), DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memDc, dib);
    BitBlt(memDc, 0, 0, w, h, windowDc, 0, 0, SRCCOPY);
    GdiFlush();

    BITMAPFILEHEADER bfh{};
    bfh.bfType = 0x4D42; // "BM"
    // With 24 bits per pixel there is no colour table, so the pixels follow the two headers
    // directly, at 14 + 40 = 54.
    bfh.bfOffBits = sizeof bfh + sizeof bih;
    bfh.bfSize = bfh.bfOffBits + bih.biSizeImage;

    bool ok = false;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        ok = WriteFile(file, &bfh, sizeof bfh, &written, nullptr) &&
             WriteFile(file, &bih, sizeof bih, &written, nullptr) &&
             WriteFile(file, bits, bih.biSizeImage, &written, nullptr);
        CloseHandle(file);
    }

    // A bitmap must be out of the device context before it can be deleted.
    SelectObject(memDc, old);
    DeleteObject(dib);
    DeleteDC(memDc);
    ReleaseDC(window, windowDc);
    return ok ? path : std::wstring();
}
