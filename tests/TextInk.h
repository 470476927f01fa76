// Text as pixels, for comparing what a control draws with what the native
// edit control draws for the same text and font: the "ink" is every pixel
// that differs from the background, cut to its bounding box.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/WinTest.h"
#include "vcl/core/System.h"

namespace textink {

// The pixels of a client rectangle of a shown window, row by row.
inline std::vector<COLORREF> CaptureClient(HWND window, const RECT& r) { return CaptureClientRect(window, r); }

struct TInk {
    int Width = 0, Height = 0;
    std::vector<bool> Mask; // Width x Height, row by row
    int Count() const { return static_cast<int>(std::count(Mask.begin(), Mask.end(), true)); }
};

// The ink of a client rectangle: pixels unlike `background`, cut to their
// bounding box.
inline TInk InkOf(HWND window, const RECT& r, COLORREF background) {
    const std::vector<COLORREF> px = CaptureClient(window, r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    int left = w, right = -1, top = h, bottom = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (px[static_cast<size_t>(y * w + x)] != background) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    TInk ink;
    if (right < 0) return ink;
    ink.Width = right - left + 1;
    ink.Height = bottom - top + 1;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) ink.Mask.push_back(px[static_cast<size_t>(y * w + x)] != background);
    return ink;
}

// The same for a rectangle in screen coordinates (a shown menu's item).
inline TInk InkOfScreen(HWND window, RECT screen, COLORREF background) {
    POINT a{screen.left, screen.top}, b{screen.right, screen.bottom};
    ScreenToClient(window, &a);
    ScreenToClient(window, &b);
    return InkOf(window, RECT{a.x, a.y, b.x, b.y}, background);
}

// Pixels set in one ink and not the other, laid over each other at their
// top-left corners.
inline int InkDifference(const TInk& a, const TInk& b) {
    int diff = 0;
    const int w = std::max(a.Width, b.Width), h = std::max(a.Height, b.Height);
    auto at = [](const TInk& i, int x, int y) {
        return x < i.Width && y < i.Height && i.Mask[static_cast<size_t>(y * i.Width + x)];
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) diff += at(a, x, y) != at(b, x, y);
    return diff;
}

// Pixels that differ between `width` columns of a from column aFrom and of
// b from column bFrom (rows aligned at the top).
inline int InkColumnsDifference(const TInk& a, int aFrom, const TInk& b, int bFrom, int width) {
    int diff = 0;
    const int h = std::max(a.Height, b.Height);
    auto at = [](const TInk& i, int x, int y) {
        return x >= 0 && x < i.Width && y < i.Height && i.Mask[static_cast<size_t>(y * i.Width + x)];
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < width; ++x) diff += at(a, aFrom + x, y) != at(b, bFrom + x, y);
    return diff;
}

// A native single-line edit control in a popup of its own, showing `text`
// in `font`: what the platform draws for it. exStyle may ask for
// right-to-left reading.
class TNativeEdit {
public:
    TNativeEdit(const String& text, HFONT font, int width, int height, DWORD exStyle = 0, DWORD style = 0) {
        // Never activated: a focused edit control would show its caret.
        FWindow = CreateWindowExW(exStyle | WS_EX_NOACTIVATE | WS_EX_TOPMOST, L"EDIT", WStr(text),
                                  WS_POPUP | ES_AUTOHSCROLL | style, 400, 300, width, height, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
        SendMessageW(FWindow, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
        SetWindowTextW(FWindow, WStr(text));
        ShowWindow(FWindow, SW_SHOWNOACTIVATE);
        PumpUntilIdle();
    }
    ~TNativeEdit() { DestroyWindow(FWindow); }
    TNativeEdit(const TNativeEdit&) = delete;
    TNativeEdit& operator=(const TNativeEdit&) = delete;
    HWND Handle() const { return FWindow; }
    TInk Ink() const {
        RECT r;
        GetClientRect(FWindow, &r);
        return InkOf(FWindow, r, GetSysColor(COLOR_WINDOW));
    }

private:
    HWND FWindow = nullptr;
};

} // namespace textink
