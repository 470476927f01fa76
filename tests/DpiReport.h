// The checks shared by the programs' resolution tests, and the table of what
// they measured. A resolution test runs in a process that Wine starts at the
// resolution the prefix's LogPixels sets (tests/run_at_dpi.sh); everything is
// compared with the 96-dpi sizes of the form resources scaled to it.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/WinTest.h"
#include "vcl/Forms.h"

namespace dpitest {

// The resolution the process runs at.
inline int TestPPI() { return SystemPixelsPerInch(); }
inline int Scale(int at96) { return ScaleValue(at96, TestPPI()); }

inline std::string Num(int v) { return std::to_string(v); }
inline std::string Size(int w, int h) { return std::to_string(w) + " x " + std::to_string(h); }

// What a test measured, one row per quantity: the value found and the one
// expected. Written, when the test ends, as a Markdown table to the log and
// to <program>-dpi-<ppi>.md in the test output directory.
class DpiReport {
public:
    explicit DpiReport(std::string program) : FProgram(std::move(program)) {}
    DpiReport(const DpiReport&) = delete;
    DpiReport& operator=(const DpiReport&) = delete;
    ~DpiReport() {
        std::string text = "| " + FProgram + " at " + Num(TestPPI()) + " dpi | measured | expected |\n|---|---|---|\n";
        for (const auto& [what, got, expected] : FRows) text += "| " + what + " | " + got + " | " + expected + " |\n";
        std::fputs(text.c_str(), stdout);
        const char* dir = std::getenv("VCL_TEST_OUTPUT_DIR");
        if (!dir || !*dir) return;
        const std::string path = std::string(dir) + "/" + FProgram + "-dpi-" + Num(TestPPI()) + ".md";
        if (FILE* f = std::fopen(path.c_str(), "wb")) {
            std::fputs(text.c_str(), f);
            std::fclose(f);
        }
    }
    void Row(std::string what, std::string got, std::string expected) {
        FRows.push_back({std::move(what), std::move(got), std::move(expected)});
    }

private:
    struct Line {
        std::string What, Got, Expected;
    };
    std::string FProgram;
    std::vector<Line> FRows;
};

// The main window: its client area is the resource's at 96 dpi scaled
// (within a pixel, for the rounding), and its outer size that client area
// plus the system's frame and caption at this resolution. The frame does
// not scale linearly (whole pixels per edge), so the outer size is also
// reported against the 96-dpi outer size scaled.
inline void CheckMainWindow(TCustomForm* form, int outerWidth96, int outerHeight96, DpiReport& report) {
    HWND h = form->Handle();
    const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(h, GWL_STYLE));
    const DWORD exStyle = static_cast<DWORD>(GetWindowLongPtrW(h, GWL_EXSTYLE));
    RECT frame96{0, 0, 0, 0}, frame{0, 0, 0, 0};
    AdjustWindowRectForPPI(frame96, style, exStyle, kDefaultPixelsPerInch);
    AdjustWindowRectForPPI(frame, style, exStyle, TestPPI());
    const int clientWidth96 = outerWidth96 - (frame96.right - frame96.left);
    const int clientHeight96 = outerHeight96 - (frame96.bottom - frame96.top);
    RECT outer, client;
    GetWindowRect(h, &outer);
    GetClientRect(h, &client);
    const int ow = outer.right - outer.left, oh = outer.bottom - outer.top;
    EXPECT_NEAR(Scale(clientWidth96), client.right, 1);
    EXPECT_NEAR(Scale(clientHeight96), client.bottom, 1);
    EXPECT_EQ(client.right + (frame.right - frame.left), ow);
    EXPECT_EQ(client.bottom + (frame.bottom - frame.top), oh);
    EXPECT_EQ(ow, form->Width());
    EXPECT_EQ(oh, form->Height());
    report.Row("client area", Size(client.right, client.bottom),
               Size(Scale(clientWidth96), Scale(clientHeight96)) + " (" + Size(clientWidth96, clientHeight96) +
                   " scaled)");
    report.Row("outer size", Size(ow, oh),
               Size(Scale(outerWidth96), Scale(outerHeight96)) + " (" + Size(outerWidth96, outerHeight96) +
                   " scaled; frame and caption here " +
                   Size(frame.right - frame.left, frame.bottom - frame.top) + ", at 96 dpi " +
                   Size(frame96.right - frame96.left, frame96.bottom - frame96.top) + ")");
}

// The character height of a font as GDI makes it (tmHeight).
inline int FontPixelHeight(HFONT font) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return tm.tmHeight;
}

inline void CheckFont(const std::string& what, TFont& font, int height96, DpiReport& report) {
    EXPECT_EQ(Scale(height96), font.Height()) << what;
    EXPECT_EQ(TestPPI(), font.PixelsPerInch()) << what;
    report.Row(what + " font height", Num(font.Height()) + " (cell " + Num(FontPixelHeight(font.Handle())) + " px)",
               Num(Scale(height96)));
}

// The resolution a window is moved to and back from: 144 from 96, else 96
// (sizes scaled up from 96 dpi come back exactly from 96; the way up is
// then the way they were made).
inline int OtherPPI(int ppi) { return ppi == kDefaultPixelsPerInch ? 144 : kDefaultPixelsPerInch; }

// Sends WM_DPICHANGED as the system does when a window moves to a monitor of
// resolution `ppi`, suggesting the same place and the client area scaled.
// The window really stays where it is, so the system goes on drawing its
// frame and caption at the old resolution: the suggestion keeps their size,
// which leaves the client area exactly the scaled one.
inline void SendDpiChanged(TCustomForm* form, int ppi) {
    HWND h = form->Handle();
    RECT outer, client;
    GetWindowRect(h, &outer);
    GetClientRect(h, &client);
    const int frameWidth = (outer.right - outer.left) - client.right;
    const int frameHeight = (outer.bottom - outer.top) - client.bottom;
    const RECT suggested{outer.left, outer.top,
                         outer.left + MulDiv(client.right, ppi, form->CurrentPPI()) + frameWidth,
                         outer.top + MulDiv(client.bottom, ppi, form->CurrentPPI()) + frameHeight};
    SendMessageW(h, WM_DPICHANGED, msg::PackDpi(ppi), msg::PackRect(&suggested));
}

// Moves the window to OtherPPI and back, calling `check(ppi)` after each
// move: the client area follows the resolution, and the window comes back
// to its place and size.
template <class Check>
void MoveToAnotherResolutionAndBack(TCustomForm* form, Check check) {
    const int ppi = TestPPI(), other = OtherPPI(ppi);
    RECT before;
    GetWindowRect(form->Handle(), &before);
    const int clientWidth = form->ClientWidth(), clientHeight = form->ClientHeight();
    for (int to : {other, ppi}) {
        SCOPED_TRACE("at " + Num(to) + " dpi");
        SendDpiChanged(form, to);
        PumpUntilIdle();
        EXPECT_EQ(to, form->CurrentPPI());
        EXPECT_EQ(MulDiv(clientWidth, to, ppi), form->ClientWidth());
        EXPECT_EQ(MulDiv(clientHeight, to, ppi), form->ClientHeight());
        check(to);
    }
    RECT after;
    GetWindowRect(form->Handle(), &after);
    EXPECT_TRUE(EqualRect(&before, &after)) << "the window comes back to its place and size";
}

} // namespace dpitest
