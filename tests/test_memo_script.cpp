// The memo's rows in scripts that need shaping, ordering and fallback fonts,
// against the native edit control with the same text, font and size: where
// each position stands, which position a point hits, and the pixels. The
// caret never stands inside a cluster or a surrogate pair.
#include <windows.h>
#include <usp10.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "tests/TextInk.h"
#include "tests/support/WinTest.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

using namespace textink;

namespace {

struct TSample {
    const char* Name;
    String Text;
};
const TSample kSamples[] = {
    {"Arabic", u"Arabic: \u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645"},
    {"Hebrew", u"Hebrew: \u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD 123"},
    {"Mixed", u"abc \u0645\u0631\u062D\u0628\u0627 42 \u05E9\u05DC\u05D5\u05DD xyz"},
    {"RightToLeftFirst", u"\u0645\u0631\u062D\u0628\u0627 \u05E9\u05DC\u05D5\u05DD abc"},
    {"CombiningMarks", u"e\u0301a\u0308 caf\u0065\u0301 no\u0308"},
    // Letters the memo's font lacks, from a fallback font.
    {"Fallback", u"Greek \u03B1\u03B2\u03B3 \u0394\u03A9 Cyrillic \u0416\u0418\u0424"},
};

// The memo and a native multi-line edit control side by side: unwrapped
// (or wrapped, in WrappedScriptMemo), the same styles, size and font.
class ScriptMemo : public testing::Test {
protected:
    void SetUp() override { Build(false); }
    void Build(bool wrap) {
        form = new TForm(nullptr);
        form->SetBounds(20, 20, 360, 160);
        memo = new TMemo(form);
        memo->SetParent(form);
        memo->SetAlign(TAlign::alClient);
        memo->SetWordWrap(wrap);
        memo->SetScrollBars(wrap ? TScrollStyle::ssVertical : TScrollStyle::ssBoth);
        form->Show();
        SetForegroundWindow(form->Handle());
        memo->SetFocus();
        PumpUntilIdle();
        RECT r;
        GetWindowRect(memo->Handle(), &r);
        const DWORD scroll = wrap ? WS_VSCROLL : ES_AUTOHSCROLL | WS_VSCROLL | WS_HSCROLL;
        native =
            CreateWindowExW(WS_EX_CLIENTEDGE | WS_EX_NOACTIVATE, L"EDIT", L"",
                            WS_POPUP | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | scroll, 420, 20,
                            r.right - r.left, r.bottom - r.top, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        SendMessageW(native, WM_SETFONT, reinterpret_cast<WPARAM>(memo->Font().Handle()), TRUE);
        ShowWindow(native, SW_SHOWNOACTIVATE);
        PumpUntilIdle();
    }
    void TearDown() override {
        DestroyWindow(native);
        delete form;
        PumpUntilIdle();
    }
    HWND M() { return memo->Handle(); }
    void SetBoth(const String& text) {
        SetWindowTextW(M(), WStr(text));
        SetWindowTextW(native, WStr(text));
        SendMessageW(M(), EM_SETSEL, 0, 0);
        PumpUntilIdle();
    }
    static POINT PosFromChar(HWND h, int pos) {
        const LRESULT r = SendMessageW(h, EM_POSFROMCHAR, static_cast<WPARAM>(pos), 0);
        return POINT{static_cast<short>(LOWORD(r)), static_cast<short>(HIWORD(r))};
    }
    static int CharFromPos(HWND h, int x, int y) {
        return LOWORD(SendMessageW(h, EM_CHARFROMPOS, 0, MAKELPARAM(x, y)));
    }
    std::pair<int, int> Sel() {
        DWORD s = 0, e = 0;
        SendMessageW(M(), EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
        return {static_cast<int>(s), static_cast<int>(e)};
    }
    int Caret() { return Sel().second; }
    TForm* form = nullptr;
    TMemo* memo = nullptr;
    HWND native = nullptr;
};

TEST_F(ScriptMemo, EveryPositionStandsWhereTheEditControlPutsIt) {
    for (const TSample& s : kSamples) {
        // The sample twice: on the first row, and after a line break.
        const String text = s.Text + u"\r\n" + s.Text;
        SetBoth(text);
        for (int pos = 0; pos < static_cast<int>(text.size()); ++pos) {
            if (text[static_cast<size_t>(pos)] == u'\n') continue; // inside the line break
            const POINT ours = PosFromChar(M(), pos), theirs = PosFromChar(native, pos);
            EXPECT_NEAR(ours.x, theirs.x, 1) << s.Name << " at " << pos;
            EXPECT_EQ(ours.y, theirs.y) << s.Name << " at " << pos;
        }
    }
}

// Tabs stand where the native control puts them, on a plain row and on a
// shaped one: by default, at one interval, and at stops given one by one
// (the last tabs past them).
TEST_F(ScriptMemo, TabsStandWhereTheEditControlPutsThem) {
    const String texts[] = {
        u"a\tbb\tccc\td\te\tf",
        u"a\t\u05E9\u05DC\tccc\t\u0645\u0631\u062D\u0628\u0627\td\t\u05D0",
    };
    const std::vector<std::vector<UINT>> stopSets = {{}, {20}, {7}, {10, 30, 45}};
    for (const String& text : texts) {
        for (const std::vector<UINT>& stops : stopSets) {
            const std::string what = std::string(text[2] < 0x80 ? "plain" : "shaped") + " row, " +
                                     std::to_string(stops.size()) + " stops" +
                                     (stops.empty() ? "" : " from " + std::to_string(stops[0]));
            SetBoth(text);
            for (HWND h : {M(), native}) {
                EXPECT_TRUE(SendMessageW(h, EM_SETTABSTOPS, stops.size(),
                                         reinterpret_cast<LPARAM>(stops.empty() ? nullptr : stops.data())));
                InvalidateRect(h, nullptr, TRUE);
            }
            PumpUntilIdle();
            std::string ours, theirs;
            bool differ = false;
            for (int pos = 0; pos < static_cast<int>(text.size()); ++pos) {
                const int a = PosFromChar(M(), pos).x, b = PosFromChar(native, pos).x;
                ours += " " + std::to_string(a);
                theirs += " " + std::to_string(b);
                differ = differ || std::abs(a - b) > 1;
            }
            EXPECT_FALSE(differ) << what << "\n ours:  " << ours << "\n native:" << theirs;
        }
    }
}

class WrappedScriptMemo : public ScriptMemo {
protected:
    void SetUp() override { Build(true); }
};

// A line wrapped into rows: each row placed and drawn as the native control
// places and draws it, also where a right-to-left passage goes on from one
// row to the next.
TEST_F(WrappedScriptMemo, RowsStandAndShowAsTheEditControlsRows) {
    const String texts[] = {
        // Right-to-left words across the row ends.
        u"abc \u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645 \u05E9\u05DC\u05D5\u05DD "
        u"\u05E2\u05D5\u05DC\u05DD 123 \u0643\u062A\u0627\u0628 \u0627\u0644\u0645\u0644\u0641 "
        u"\u0627\u0644\u0646\u0635 "
        u"\u05E7\u05D5\u05D1\u05E5 \u05D8\u05E7\u05E1\u05D8 45 \u05E9\u05D5\u05E8\u05D4 \u0633\u0637\u0631 "
        u"\u0642\u0627\u0626\u0645\u0629 xyz \u0646\u0627\u0641\u0630\u0629 \u062C\u062F\u064A\u062F end",
        // Latin and right-to-left words taking turns.
        u"the \u0645\u0631\u062D\u0628\u0627 grid \u05E9\u05DC\u05D5\u05DD memo \u0643\u062A\u0627\u0628 window "
        u"\u05D8\u05E7\u05E1\u05D8 file \u0627\u0644\u0645\u0644\u0641 text \u05D7\u05DC\u05D5\u05DF line "
        u"\u0646\u0627\u0641\u0630\u0629 value 2026 \u05E9\u05D5\u05E8\u05D4 the \u0633\u0637\u0631 grid end",
    };
    for (const String& text : texts) {
        SetBoth(text);
        ASSERT_GE(SendMessageW(native, EM_GETLINECOUNT, 0, 0), 2);
        std::string differ;
        for (int pos = 0; pos < static_cast<int>(text.size()); ++pos) {
            const POINT ours = PosFromChar(M(), pos), theirs = PosFromChar(native, pos);
            if (std::abs(ours.x - theirs.x) > 1 || ours.y != theirs.y)
                differ += " " + std::to_string(pos) + ":" + std::to_string(ours.x) + "," + std::to_string(ours.y) +
                          "/" + std::to_string(theirs.x) + "," + std::to_string(theirs.y);
        }
        EXPECT_EQ(differ, "") << "at pos:ours/native";
        // And every row shows the native control's glyphs, as wide.
        HideCaret(M());
        const COLORREF back = GetSysColor(COLOR_WINDOW);
        const int rows = static_cast<int>(SendMessageW(native, EM_GETLINECOUNT, 0, 0));
        const int second = static_cast<int>(SendMessageW(native, EM_LINEINDEX, 1, 0));
        const int rowHeight = PosFromChar(native, second).y - PosFromChar(native, 0).y;
        for (int k = 0; k < rows; ++k) {
            TInk ink[2];
            int i = 0;
            for (HWND h : {M(), native}) {
                RECT r;
                GetClientRect(h, &r);
                const int start = static_cast<int>(SendMessageW(h, EM_LINEINDEX, static_cast<WPARAM>(k), 0));
                r.top = PosFromChar(h, start).y;
                r.bottom = r.top + rowHeight;
                ink[i++] = InkOf(h, r, back);
            }
            ASSERT_GT(ink[1].Count(), 0) << "row " << k;
            EXPECT_NEAR(ink[0].Width, ink[1].Width, 1) << "row " << k;
            EXPECT_LE(InkDifference(ink[0], ink[1]), ink[1].Count() / 20) << "row " << k;
        }
        ShowCaret(M());
    }
}

// Where the caret may stand: the platform's character stops, item by item
// (never inside a surrogate pair).
std::vector<bool> CharStops(const String& text) {
    const int n = static_cast<int>(text.size());
    std::vector<SCRIPT_ITEM> items(static_cast<size_t>(n) + 2);
    int count = 0;
    ScriptItemize(WStr(text), n, n + 1, nullptr, nullptr, items.data(), &count);
    std::vector<SCRIPT_LOGATTR> attrs(static_cast<size_t>(n));
    for (int i = 0; i < count; ++i) {
        const int from = items[static_cast<size_t>(i)].iCharPos, to = items[static_cast<size_t>(i) + 1].iCharPos;
        ScriptBreak(WStr(text) + from, to - from, &items[static_cast<size_t>(i)].a, attrs.data() + from);
    }
    std::vector<bool> stops(static_cast<size_t>(n) + 1, true);
    for (size_t i = 1; i < static_cast<size_t>(n); ++i) {
        const bool pair = text[i] >= 0xDC00 && text[i] <= 0xDFFF && text[i - 1] >= 0xD800 && text[i - 1] <= 0xDBFF;
        stops[i] = attrs[i].fCharStop && !pair;
    }
    return stops;
}

// Every pixel column along the row. The two controls' text may start a
// pixel apart (their margins), which the comparison takes out. Where Wine's
// control answers a position inside a cluster, the memo answers an edge of
// the cluster, so those columns are left out.
TEST_F(ScriptMemo, APointHitsThePositionTheEditControlGives) {
    for (const TSample& s : kSamples) {
        SetBoth(s.Text);
        const std::vector<bool> stops = CharStops(s.Text);
        const int dx = PosFromChar(M(), 0).x - PosFromChar(native, 0).x;
        ASSERT_LE(std::abs(dx), 1);
        const int y = PosFromChar(native, 0).y + 3;
        const int right = PosFromChar(native, static_cast<int>(s.Text.size()) - 1).x + 20;
        int differ = 0;
        std::string where;
        for (int x = 0; x < right; ++x) {
            const int ours = CharFromPos(M(), x + dx, y), theirs = CharFromPos(native, x, y);
            if (ours == theirs || !stops[static_cast<size_t>(theirs)]) continue;
            ++differ;
            where += " " + std::to_string(x) + ":" + std::to_string(ours) + "/" + std::to_string(theirs);
        }
        // Where runs of opposite direction meet, the column on the boundary
        // may answer the end of either run.
        EXPECT_LE(differ, 4) << s.Name << " at x:ours/native" << where;
    }
}

TEST_F(ScriptMemo, RowsShowTheGlyphsTheEditControlShows) {
    for (const TSample& s : kSamples) {
        SetBoth(s.Text);
        HideCaret(M());
        RECT ours, theirs;
        GetClientRect(M(), &ours);
        GetClientRect(native, &theirs);
        const COLORREF back = GetSysColor(COLOR_WINDOW);
        const TInk a = InkOf(M(), ours, back), b = InkOf(native, theirs, back);
        ShowCaret(M());
        ASSERT_GT(b.Count(), 0) << s.Name;
        EXPECT_NEAR(a.Width, b.Width, 1) << s.Name;
        EXPECT_LE(InkDifference(a, b), b.Count() / 20) << s.Name << ": " << a.Count() << " against " << b.Count();
    }
    SaveClientImage(M(), L"script_memo");
}

// A line longer than the layout shapes at once is shaped wherever it is
// shown: its start as the native control shows the same words, its end (after
// End) as the memo shows the line's last words alone.
TEST_F(ScriptMemo, ALongLineIsShapedWhereverItIsShown) {
    const String words = u"text \u0645\u0631\u062D\u0628\u0627 \u05E9\u05DC\u05D5\u05DD 42 ";
    String line;
    while (static_cast<int>(line.size()) <= 2 * TTextLayout::kShapeMax) line += words;
    String few;
    for (int i = 0; i < 8; ++i) few += words;
    const COLORREF back = GetSysColor(COLOR_WINDOW);
    auto ink = [&](HWND h) {
        HideCaret(h);
        RECT r;
        GetClientRect(h, &r);
        const TInk i = InkOf(h, r, back);
        ShowCaret(h);
        return i;
    };
    SetWindowTextW(M(), WStr(line));
    SetWindowTextW(native, WStr(few));
    PumpUntilIdle();
    const TInk start = ink(M()), native8 = ink(native);
    ASSERT_GT(native8.Count(), 0);
    EXPECT_NEAR(start.Width, native8.Width, 1);
    EXPECT_LE(InkDifference(start, native8), native8.Count() / 20) << start.Count() << " against " << native8.Count();

    PressKey(M(), VK_END);
    const TInk end = ink(M());
    SetWindowTextW(M(), WStr(few));
    PressKey(M(), VK_END);
    const TInk alone = ink(M());
    ASSERT_GT(alone.Count(), 0);
    EXPECT_LE(InkDifference(end, alone), alone.Count() / 20) << end.Count() << " against " << alone.Count();
}

TEST_F(ScriptMemo, TheCaretNeverStandsInsideAClusterOrASurrogatePair) {
    // Clusters of combining marks, Arabic with a mark, a character outside
    // the first plane, and a mark on a blank (where a word seems to start).
    const String text = u"e\u0301\u0302a \u0628\u064E\u0627 x\U0001D11Ey \u05E9\u05BCb \u0301z";
    const std::vector<bool> stops = CharStops(text);
    SetBoth(text);
    const int n = static_cast<int>(text.size());
    struct TKey {
        const char* Name;
        WORD Vk;
        unsigned Mods;
    };
    const TKey keys[] = {{"Right", VK_RIGHT, Mod::None},
                         {"Left", VK_LEFT, Mod::None},
                         {"Shift+Right", VK_RIGHT, Mod::Shift},
                         {"Shift+Left", VK_LEFT, Mod::Shift},
                         {"Ctrl+Right", VK_RIGHT, Mod::Ctrl},
                         {"Ctrl+Left", VK_LEFT, Mod::Ctrl}};
    for (const TKey& k : keys) {
        const bool forward = k.Vk == VK_RIGHT;
        SendMessageW(M(), EM_SETSEL, forward ? 0 : n, forward ? 0 : n);
        for (int step = 0; step < n; ++step) {
            PressKey(M(), k.Vk, k.Mods);
            const auto [from, to] = Sel();
            EXPECT_TRUE(stops[static_cast<size_t>(from)] && stops[static_cast<size_t>(to)])
                << k.Name << " step " << step << " at " << from << "-" << to;
        }
        const auto [from, to] = Sel();
        EXPECT_EQ(from, forward && !(k.Mods & Mod::Shift) ? n : 0) << k.Name;
        EXPECT_EQ(to, forward || (k.Mods & Mod::Shift) ? n : 0) << k.Name;
    }
    // Every click along the row.
    const int y = PosFromChar(M(), 0).y + 3;
    for (int x = 0; x < PosFromChar(M(), n - 1).x + 10; ++x) {
        ClickAt(M(), x, y);
        EXPECT_TRUE(stops[static_cast<size_t>(Caret())]) << "click at " << x << " gave " << Caret();
    }
    // Deleting: Backspace from the end and Delete from the start take whole
    // clusters and leave the rest standing on stops.
    struct TEditKey {
        const char* Name;
        WORD Vk;
        bool FromEnd;
    };
    for (const TEditKey& k : {TEditKey{"Backspace", VK_BACK, true}, TEditKey{"Delete", VK_DELETE, false}}) {
        SetBoth(text);
        SendMessageW(M(), EM_SETSEL, k.FromEnd ? n : 0, k.FromEnd ? n : 0);
        std::vector<String> seen;
        for (int guard = 0; GetWindowTextLengthW(M()) > 0 && guard < n; ++guard) {
            PressKey(M(), k.Vk);
            const int left = GetWindowTextLengthW(M());
            // What remains is a prefix (Backspace) or a suffix (Delete) of
            // the text, cut at a stop.
            const int cut = k.FromEnd ? left : n - left;
            EXPECT_TRUE(stops[static_cast<size_t>(cut)]) << k.Name << " cut at " << cut;
        }
        EXPECT_EQ(GetWindowTextLengthW(M()), 0) << k.Name;
    }
}

} // namespace
