// Text the library draws itself (grid cells, owner-drawn menu items) in
// scripts that need shaping, ordering and fallback fonts: the pixels must be
// the native edit control's for the same text and font.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <cwchar>
#include <string>
#include <vector>

#include "MRUFiles/MRUPopupMenu.h"
#include "tests/MenuDriver.h"
#include "tests/TextInk.h"
#include "tests/support/WinTest.h"
#include "vcl/Forms.h"
#include "vcl/Grids.h"
#include "vcl/Registry.h"
#include "vcl/ScriptText.h"

using namespace textink;

namespace {

struct TSample {
    const char* Name;
    String Text;
};
// Joined Arabic, Hebrew with digits, and Latin, Arabic and digits mixed:
// none of them in the default fonts, all shaped and ordered.
const TSample kSamples[] = {
    {"Arabic", u"Arabic: \u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645"},
    {"Hebrew", u"Hebrew: \u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD 123"},
    {"Mixed", u"abc \u0645\u0631\u062D\u0628\u0627 42 \u05E9\u05DC\u05D5\u05DD xyz"},
};

// The ink must be the native control's: as wide within a pixel, and the
// same glyphs (a missing-glyph box, a letter left unjoined or a run in the
// wrong order changes far more pixels than the allowance).
void ExpectSameInk(const TInk& ours, const TInk& native, const std::string& what) {
    ASSERT_GT(native.Count(), 0) << what << ": the native control drew nothing";
    EXPECT_NEAR(ours.Width, native.Width, 1) << what;
    EXPECT_LE(InkDifference(ours, native), native.Count() / 20)
        << what << ": " << ours.Count() << " ink pixels, native " << native.Count();
}

// ---------------------------------------------------------------- logical widths

// The widths of a Hebrew letter with its point (a cluster of glyphs running
// right to left), and of text around it, fill exactly one entry per
// character: under Wine the system function writes one entry more.
TEST(ScriptString, LogicalWidthsStayInsideTheirArray) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    for (const wchar_t* text : {L"\u05E9\u05BC", L"a \u05E9\u05BCb", L"x\U0001D11Ey \u05E9\u05BC\u05B8b"}) {
        const int n = static_cast<int>(wcslen(text));
        TScriptString line(dc, text, n, SSA_BREAK);
        ASSERT_TRUE(line.Valid());
        constexpr int kCanary = -12345;
        std::vector<int> widths(static_cast<size_t>(n) + 4, kCanary);
        line.LogicalWidths(widths.data());
        for (size_t i = static_cast<size_t>(n); i < widths.size(); ++i)
            EXPECT_EQ(widths[i], kCanary) << "written past the " << n << " characters";
    }
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
}

// ---------------------------------------------------------------- grid cells

class ScriptGrid : public testing::TestWithParam<TBiDiMode> {
protected:
    void SetUp() override {
        form = new TForm(nullptr);
        form->SetBounds(10, 10, 520, 220);
        grid = new TStringGrid(form);
        grid->SetParent(form);
        grid->SetAlign(TAlign::alClient);
        grid->SetColCount(3);
        grid->SetRowCount(5);
        grid->SetColWidths(2, 300);
        grid->SetBiDiMode(GetParam());
        form->Show();
        PumpUntilIdle();
    }
    void TearDown() override {
        delete form;
        PumpUntilIdle();
    }
    TForm* form = nullptr;
    TStringGrid* grid = nullptr;
};

// A right-to-left grid reads its cells right to left: the same glyphs, with
// the text's first run (Latin here) at the right end instead of the left.
// Wine's edit control does not order its text by WS_EX_RTLREADING, so the
// reference there is its left-to-right rendering with the runs compared in
// their places.
TEST_P(ScriptGrid, CellTextShowsTheGlyphsTheEditControlShows) {
    const bool rtl = GetParam() != TBiDiMode::bdLeftToRight;
    for (int i = 0; i < 3; ++i) grid->SetCells(2, i + 2, kSamples[i].Text);
    PumpUntilIdle();
    for (int i = 0; i < 3; ++i) {
        RECT cell = grid->CellRect(2, i + 2);
        InflateRect(&cell, -1, -1);
        const TInk ours = InkOf(grid->Handle(), cell, GetSysColor(COLOR_WINDOW));
        TNativeEdit native(kSamples[i].Text, grid->Font().Handle(), 300, 24);
        const TInk theirs = native.Ink();
        if (!rtl) {
            ExpectSameInk(ours, theirs, kSamples[i].Name);
            continue;
        }
        // Glyphs by glyph: the same ink, about as wide (the blanks between
        // runs fall elsewhere), the Latin start now at the right.
        EXPECT_NEAR(ours.Count(), theirs.Count(), theirs.Count() / 20) << kSamples[i].Name;
        EXPECT_NEAR(ours.Width, theirs.Width, 3) << kSamples[i].Name;
        const String first = kSamples[i].Text.substr(0, kSamples[i].Text.find_first_of(u": "));
        const int w = TNativeEdit(first, grid->Font().Handle(), 300, 24).Ink().Width;
        EXPECT_LE(InkColumnsDifference(ours, ours.Width - w, theirs, 0, w), 3) << kSamples[i].Name;
        EXPECT_GT(InkColumnsDifference(ours, 0, theirs, 0, w), 20) << kSamples[i].Name;
    }
    SaveClientImage(grid->Handle(), rtl ? L"script_grid_rtl" : L"script_grid");
}

INSTANTIATE_TEST_SUITE_P(Reading, ScriptGrid, testing::Values(TBiDiMode::bdLeftToRight, TBiDiMode::bdRightToLeft),
                         [](const auto& info) {
                             return info.param == TBiDiMode::bdLeftToRight ? "LeftToRight" : "RightToLeft";
                         });

// ---------------------------------------------------------------- menu items

TEST(ScriptMenu, RecentFileItemsShowTheGlyphsTheEditControlShows) {
    const String key = u"Software\\VeltraTests\\ScriptMenu";
    RegDeleteTreeW(HKEY_CURRENT_USER, WStr(key));
    auto owner = std::make_unique<TComponent>(nullptr);
    auto* list = new TMRUFiles(owner.get());
    auto* menu = new TMRUPopupMenu(owner.get());
    list->SetKeyName(key);
    menu->SetMRUFiles(list);
    menu->SetOwnerDraw(true);
    // Entry 0 is the last recorded.
    for (int i = 2; i >= 0; --i) list->AddFile(kSamples[i].Text);

    std::vector<TInk> shown;
    const menutest::RunResult run = menutest::Choose(*menu, {menutest::kSettle, VK_ESCAPE}, [&](HWND w, HMENU m) {
        for (int i = 0; i < 3; ++i) shown.push_back(InkOfScreen(w, menutest::ItemRect(m, i), GetSysColor(COLOR_MENU)));
        SaveClientImage(w, L"script_menu");
    });
    RegDeleteTreeW(HKEY_CURRENT_USER, WStr(key));
    ASSERT_TRUE(run.shown);
    ASSERT_EQ(shown.size(), 3u);

    NONCLIENTMETRICSW ncm{};
    ncm.cbSize = sizeof ncm;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0));
    HFONT font = CreateFontIndirectW(&ncm.lfMenuFont);
    for (int i = 0; i < 3; ++i) {
        TNativeEdit native(kSamples[i].Text, font, 400, 30);
        ExpectSameInk(shown[static_cast<size_t>(i)], native.Ink(), kSamples[i].Name);
    }
    DeleteObject(font);
}

// ---------------------------------------------------------------- widths

// A string's logical widths fill exactly its length, whatever the system
// writes: a right-to-left cluster of a letter and its mark made Wine write
// one more, past the caller's array, into the heap.
TEST(ScriptString, LogicalWidthsFillTheStringsLengthOnly) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    for (const wchar_t* text : {L"\u05E9\u05BCb", L"a \u0628\u064E\u0627 x\U0001D11Ey \u05E9\u05BCb", L"abc"}) {
        const int n = static_cast<int>(wcslen(text));
        TScriptString line(dc, text, n);
        ASSERT_TRUE(line.Valid());
        constexpr int kCanary = 0x5A5A5A5A;
        std::vector<int> widths(static_cast<size_t>(n) + 8, kCanary);
        line.LogicalWidths(widths.data());
        for (size_t i = static_cast<size_t>(n); i < widths.size(); ++i)
            EXPECT_EQ(widths[i], kCanary) << n << " at " << i;
    }
    SelectObject(dc, old);
    DeleteDC(dc);
}

} // namespace
