// The memo's UI Automation provider, called directly as the system calls it
// (Wine's pattern functions are stubs that abort the process, so no client
// function reaches the patterns): the element and its Value pattern; the
// Text pattern's units checked against the memo's own answers (caret
// stops, EM_LINEINDEX rows, CR LF lines); selection and caret after real
// key input; rectangles against EM_POSFROMCHAR and points against
// EM_CHARFROMPOS; search, attributes, scrolling; events; and everything a
// client holds answering that the element is gone once the memo is.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "tests/support/FormTest.h"
#include "vcl/Memo.h"
#include "vcl/UiaElement.h"

namespace {

// A COM reference, released when it goes.
template <class T>
struct Ref {
    // P owns one reference or is null. The pointer constructor takes over a reference the caller
    // already holds and does not call AddRef, so passing a borrowed pointer would release it once
    // too often.
    T* P = nullptr;
    Ref() = default;
    explicit Ref(T* p) : P(p) {}
    Ref(Ref&& o) noexcept : P(std::exchange(o.P, nullptr)) {}
    // The swap hands the old reference to the source, which releases it when it is destroyed.
    // Moving a Ref onto itself therefore changes nothing.
    Ref& operator=(Ref&& o) noexcept {
        std::swap(P, o.P);
        return *this;
    }
    ~Ref() {
        if (P) P->Release();
    }
    T* operator->() const { return P; }
    explicit operator bool() const { return P != nullptr; }
    // For output parameters: what P held is released first, so a Ref can be reused for call after
    // call. P is null until the callee writes it, and a call that writes nothing leaves the Ref
    // empty.
    T** Out() {
        if (P) P->Release();
        P = nullptr;
        return &P;
    }
};

// Takes ownership of the BSTR and frees it. The length comes from SysStringLen, so embedded nulls
// are kept. A null BSTR gives an empty string, and SysFreeString accepts null.
String Take(BSTR b) {
    String s = b ? FromW(b, SysStringLen(b)) : String();
    SysFreeString(b);
    return s;
}

// A half-open range of positions in UTF-16 units: a surrogate pair and a CR LF each take two.
// Start equal to End is a caret.
struct Span {
    int Start = 0, End = 0;
    bool operator==(const Span&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Span& s) { return os << "[" << s.Start << ", " << s.End << ")"; }

// Global because Record is installed as a plain function and has no object to write to. Tests
// clear it just before the actions whose events they count.
std::vector<EVENTID> gEvents;
void Record(IRawElementProviderSimple*, EVENTID id) { gEvents.push_back(id); }
size_t Count(EVENTID id) { return static_cast<size_t>(std::count(gEvents.begin(), gEvents.end(), id)); }

// The ranges a safe array of ranges holds (the array is destroyed).
std::vector<Ref<ITextRangeProvider>> RangesOf(SAFEARRAY* array) {
    // SafeArrayGetElement adds a reference to the interface it copies out, and QueryInterface adds
    // another, so u is released after the query. An element without the range interface still adds
    // an empty Ref, which keeps the result's size equal to the array's. If the bounds can't be
    // read, upper stays -1 and the loop does not run.
    std::vector<Ref<ITextRangeProvider>> out;
    if (!array) return out;
    LONG lower = 0, upper = -1;
    SafeArrayGetLBound(array, 1, &lower);
    SafeArrayGetUBound(array, 1, &upper);
    for (LONG i = lower; i <= upper; ++i) {
        IUnknown* u = nullptr;
        SafeArrayGetElement(array, &i, &u);
        Ref<ITextRangeProvider> r;
        if (u) u->QueryInterface(__uuidof(ITextRangeProvider), reinterpret_cast<void**>(r.Out()));
        if (u) u->Release();
        out.push_back(std::move(r));
    }
    SafeArrayDestroy(array);
    return out;
}

// Reads doubles in groups of four (left, top, width, height) and turns them into edges: 10, 20,
// 30, 5 becomes left 10, top 20, right 40, bottom 25. An incomplete group at the end is ignored.
// The array is destroyed, so the caller must not use it again.
std::vector<RECT> RectanglesOf(SAFEARRAY* array) {
    std::vector<RECT> out;
    if (!array) return out;
    LONG upper = -1;
    SafeArrayGetUBound(array, 1, &upper);
    for (LONG i = 0; i + 3 <= upper; i += 4) {
        double v[4];
        for (LONG k = 0; k < 4; ++k) {
            LONG at = i + k;
            SafeArrayGetElement(array, &at, &v[k]);
        }
        out.push_back(RECT{LONG(v[0]), LONG(v[1]), LONG(v[0] + v[2]), LONG(v[1] + v[3])});
    }
    SafeArrayDestroy(array);
    return out;
}

class UiaMemo : public FormTest {
protected:
    // The memo is shown and focused before the event list is cleared and the observer installed,
    // so events from the set-up do not enter a test's counts.
    void SetUp() override {
        MakeForm(100, 100, 360, 240, u"UiaMemo");
        memo = new TMemo(form);
        memo->SetParent(form);
        memo->SetBounds(0, 0, 300, 150);
        memo->SetName(u"Notes");
        ShowFocused(memo);
        gEvents.clear();
        uia::SetEventObserver(Record);
    }
    // The observer goes first, so events raised while the form is torn down are not recorded.
    void TearDown() override {
        uia::SetEventObserver(nullptr);
        FormTest::TearDown();
    }

public:
    // Public from here on because Walk, a free function outside the fixture, calls SpanOf.
    TUiaElement* Element() { return memo->UiaElement(); }
    template <class I>
    Ref<I> Pattern(PATTERNID id) {
        // The element hands out a pattern as IUnknown, which is then asked for the wanted
        // interface. If the element gives no pattern, the result is an empty Ref and the caller
        // has to check it.
        Ref<IUnknown> unknown;
        EXPECT_EQ(Element()->GetPatternProvider(id, unknown.Out()), S_OK);
        Ref<I> out;
        if (unknown) unknown->QueryInterface(__uuidof(I), reinterpret_cast<void**>(out.Out()));
        return out;
    }
    Ref<ITextProvider> Text() { return Pattern<ITextProvider>(UIA_TextPatternId); }
    Ref<ITextRangeProvider> Document() {
        Ref<ITextRangeProvider> r;
        EXPECT_EQ(Text()->get_DocumentRange(r.Out()), S_OK);
        return r;
    }
    // The range [start, end): made the memo's selection and read back.
    Ref<ITextRangeProvider> RangeAt(int start, int end) {
        // This changes the memo's selection as a side effect, so a test that needs another
        // selection or scroll position must set it after this call. The returned range keeps its
        // own endpoints when the selection later moves.
        memo->SetSel(start, end);
        SAFEARRAY* selection = nullptr;
        EXPECT_EQ(Text()->GetSelection(&selection), S_OK);
        auto ranges = RangesOf(selection);
        EXPECT_EQ(ranges.size(), 1u);
        return ranges.empty() ? Ref<ITextRangeProvider>() : std::move(ranges[0]);
    }
    // Where a range stands, as positions in the text.
    Span SpanOf(ITextRangeProvider* r) {
        // CompareEndpoints answers the distance between two endpoints, and measured from the
        // document's start that distance is the position itself. The document range is fetched
        // anew on each call, so the result also holds after the text was replaced.
        Ref<ITextRangeProvider> doc = Document();
        Span s;
        EXPECT_EQ(r->CompareEndpoints(TextPatternRangeEndpoint_Start, doc.P, TextPatternRangeEndpoint_Start, &s.Start),
                  S_OK);
        EXPECT_EQ(r->CompareEndpoints(TextPatternRangeEndpoint_End, doc.P, TextPatternRangeEndpoint_Start, &s.End),
                  S_OK);
        return s;
    }
    static String TextOf(ITextRangeProvider* r, int maxLength = -1) {
        BSTR b = nullptr;
        EXPECT_EQ(r->GetText(maxLength, &b), S_OK);
        return Take(b);
    }
    LRESULT Send(UINT msg, WPARAM wp = 0, LPARAM lp = 0) { return SendMessageW(memo->Handle(), msg, wp, lp); }
    POINT ScreenPosOf(int pos) {
        const LRESULT p = Send(EM_POSFROMCHAR, static_cast<WPARAM>(pos));
        // The message packs client coordinates into two 16-bit words. Going through short keeps
        // the sign, so a character scrolled out above the view, say at 0xFFF0, reads as -16 and
        // not 65520.
        POINT pt{static_cast<short>(LOWORD(p)), static_cast<short>(HIWORD(p))};
        ClientToScreen(memo->Handle(), &pt);
        return pt;
    }
    // The display rows' starts, as the edit control's messages give them.
    std::vector<int> RowStarts() {
        std::vector<int> rows;
        for (int i = 0, n = static_cast<int>(Send(EM_GETLINECOUNT)); i < n; ++i)
            rows.push_back(static_cast<int>(Send(EM_LINEINDEX, static_cast<WPARAM>(i))));
        return rows;
    }

    TMemo* memo = nullptr;
};

// Boundaries of the unit, walked forward from the start and backward from
// the end by moving one endpoint at a time.
std::vector<int> Walk(UiaMemo& t, ITextRangeProvider* doc, TextUnit unit, bool backward) {
    // The clone is first collapsed onto the end that stays put, so the other endpoint starts there
    // and moves away one unit at a time. Working on a clone leaves the caller's document range
    // unchanged.
    Ref<ITextRangeProvider> r;
    doc->Clone(r.Out());
    const auto keep = backward ? TextPatternRangeEndpoint_End : TextPatternRangeEndpoint_Start;
    const auto moving = backward ? TextPatternRangeEndpoint_Start : TextPatternRangeEndpoint_End;
    r->MoveEndpointByRange(moving, doc, keep);
    std::vector<int> out;
    // The position is recorded before the move, so the starting end is in the list, and the walk
    // stops when the endpoint can't move further. The guard ends the loop if a faulty provider
    // keeps reporting movement.
    for (int guard = 0; guard < 10000; ++guard) {
        const Span s = t.SpanOf(r.P);
        out.push_back(backward ? s.Start : s.End);
        int moved = 0;
        r->MoveEndpointByUnit(moving, unit, backward ? -1 : 1, &moved);
        if (moved == 0) break;
    }
    // Backward boundaries come out in falling order. Reversed, both directions can be compared
    // with the same expected list.
    if (backward) std::reverse(out.begin(), out.end());
    return out;
}

} // namespace

TEST_F(UiaMemo, AnEditWhoseValueIsItsTextAndADocumentWhenReadOnly) {
    memo->SetText(u"one\r\ntwo \U0001F600");
    VARIANT v{};
    ASSERT_EQ(Element()->GetPropertyValue(UIA_ControlTypePropertyId, &v), S_OK);
    EXPECT_EQ(v.lVal, UIA_EditControlTypeId);
    Ref<IValueProvider> value = Pattern<IValueProvider>(UIA_ValuePatternId);
    ASSERT_TRUE(value);
    BSTR b = nullptr;
    ASSERT_EQ(value->get_Value(&b), S_OK);
    EXPECT_EQ(Take(b), u"one\r\ntwo \U0001F600");
    // Starts at the opposite of the expected answer, so a call that leaves it unwritten fails the
    // check.
    BOOL readOnly = TRUE;
    value->get_IsReadOnly(&readOnly);
    EXPECT_FALSE(readOnly);
    EXPECT_EQ(value->SetValue(L"set by a tool"), S_OK);
    EXPECT_EQ(memo->Text(), u"set by a tool");

    memo->SetReadOnly(true);
    Element()->GetPropertyValue(UIA_ControlTypePropertyId, &v);
    EXPECT_EQ(v.lVal, UIA_DocumentControlTypeId);
    value->get_IsReadOnly(&readOnly);
    EXPECT_TRUE(readOnly);
    EXPECT_EQ(value->SetValue(L"refused"), UIA_E_INVALIDOPERATION);
    EXPECT_EQ(memo->Text(), u"set by a tool");
}

// Each unit over each text, walked both ways, against what the memo itself
// answers: characters are code points with CR LF one; clusters are where
// Right puts the caret; rows are EM_LINEINDEX's; lines end in CR LF; a page
// is the rows the view shows. Every unit's text is the memo's text there.
TEST_F(UiaMemo, EveryUnitAgreesWithTheMemosOwnAnswers) {
    String longLine;
    for (int i = 0; i < 150; ++i) longLine += u"word" + AsciiToString(std::to_string(i)) + u" ";
    const struct {
        const char* Name;
        String Text;
        // Word boundaries from 0 to the text's length. A word takes the punctuation and spaces
        // after it, and a line break is a word of its own: "Hello, " is [0, 7), "world! " is [7,
        // 14), "42" is [22, 24) and its CR LF is [24, 26).
        std::vector<int> Words; // empty: not checked
    } kTexts[] = {
        {"ascii", u"Hello, world! foo_bar 42\r\nnext line", {0, 7, 14, 22, 24, 26, 31, 35}},
        {"surrogates", u"a\U0001F600b \U0001F600\U0001F600c", {0, 5, 10}},
        {"crlf and empty lines", u"first\r\n\r\n\r\nlast\r\n", {0, 5, 7, 9, 11, 15, 17}},
        {"wrapped long line", longLine + u"\r\nend", {}},
        {"clusters", u"e\u0301x\u0301 y\r\nz", {}},
    };
    for (const auto& c : kTexts) {
        SCOPED_TRACE(c.Name);
        memo->SetText(c.Text);
        PumpUntilIdle();
        const int n = static_cast<int>(c.Text.size());

        // Builds the character boundaries from the text alone, stepping two units over CR LF or a
        // surrogate pair and one otherwise. For "a\U0001F600b" they are 0, 1, 3, 4.
        std::vector<int> chars{0};
        while (chars.back() < n) {
            const int p = chars.back();
            const bool pair = p + 1 < n && ((c.Text[p] == u'\r' && c.Text[p + 1] == u'\n') ||
                                            (IsHighSurrogate(c.Text[p]) && IsLowSurrogate(c.Text[p + 1])));
            chars.push_back(p + (pair ? 2 : 1));
        }
        // Collects the caret stops by pressing Right from the start until the caret reaches the
        // end of the text. The guard keeps a caret that gets stuck from looping forever; the
        // comparison with the walked boundaries then fails.
        std::vector<int> clusters{0};
        memo->SetSel(0, 0);
        for (int guard = 0; clusters.back() < n && guard < 5000; ++guard) {
            PressKey(memo->Handle(), VK_RIGHT);
            DWORD caret = 0;
            Send(EM_GETSEL, 0, reinterpret_cast<LPARAM>(&caret));
            clusters.push_back(static_cast<int>(caret));
        }
        // Pages count from the top row: back to the first.
        memo->SetSel(0, 0);
        Send(EM_SCROLLCARET);
        ASSERT_EQ(Send(EM_GETFIRSTVISIBLELINE), 0);
        std::vector<int> rows = RowStarts();
        // Row starts do not include the end of the text, so it is added as the last boundary. Text
        // ending in CR LF already has an empty last row starting there: with
        // "first\r\n\r\n\r\nlast\r\n" that row starts at 17, the length, and adding it again would
        // make a duplicate.
        if (rows.back() != n) rows.push_back(n);
        std::vector<int> lines{0};
        for (size_t at = c.Text.find(u"\r\n"); at != String::npos; at = c.Text.find(u"\r\n", at + 2))
            lines.push_back(static_cast<int>(at) + 2);
        if (lines.back() != n) lines.push_back(n);
        RECT text;
        Send(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&text));
        const std::vector<int> allRows = RowStarts();
        // The row height is the distance between the tops of the first two rows. With a single row
        // there is nothing to measure, and a height of 1 makes the page taller than the text, so
        // the page list becomes just 0 and n.
        const int rowHeight = allRows.size() > 1 ? ScreenPosOf(allRows[1]).y - ScreenPosOf(0).y : 1;
        // The division drops a row that is only partly shown: a view 146 high with rows of 16
        // gives 9 rows. The result must be at least 1, as it is the step of the loop below.
        const int pageRows = rowHeight > 0 ? (text.bottom - text.top) / rowHeight : 1;
        std::vector<int> pages;
        for (size_t i = 0; i < allRows.size(); i += static_cast<size_t>(pageRows)) pages.push_back(allRows[i]);
        if (pages.back() != n) pages.push_back(n);

        std::vector<std::pair<TextUnit, std::vector<int>>> expected = {
            {TextUnit_Character, chars}, {TextUnit_Format, clusters}, {TextUnit_Line, rows},
            {TextUnit_Paragraph, lines}, {TextUnit_Page, pages},      {TextUnit_Document, {0, n}},
        };
        if (!c.Words.empty()) expected.emplace_back(TextUnit_Word, c.Words);
        Ref<ITextRangeProvider> doc = Document();
        for (const auto& [unit, boundaries] : expected) {
            SCOPED_TRACE(unit);
            EXPECT_EQ(Walk(*this, doc.P, unit, false), boundaries);
            EXPECT_EQ(Walk(*this, doc.P, unit, true), boundaries);
            // A caret inside each unit expands to it, and reads its text.
            for (size_t i = 0; i + 1 < boundaries.size(); ++i) {
                const int from = boundaries[i], to = boundaries[i + 1];
                Ref<ITextRangeProvider> r;
                doc->Clone(r.Out());
                // Collapses the clone to a caret at the start of the document, so the Move below
                // counts characters from position 0.
                r->MoveEndpointByRange(TextPatternRangeEndpoint_End, doc.P, TextPatternRangeEndpoint_Start);
                int moved = 0;
                // Puts the caret before the unit's last character, so expanding has to find the
                // start behind it as well as the end. For the word [7, 14), 14 has index 14 in
                // chars and the caret moves 13 characters. For [0, 5) in the surrogates text, 5
                // has index 4, and moving 3 characters reaches position 4.
                r->Move(TextUnit_Character,
                        static_cast<int>(std::lower_bound(chars.begin(), chars.end(), to) - chars.begin()) - 1, &moved);
                EXPECT_EQ(r->ExpandToEnclosingUnit(unit), S_OK);
                EXPECT_EQ(SpanOf(r.P), (Span{from, to}));
                EXPECT_EQ(TextOf(r.P), c.Text.substr(static_cast<size_t>(from), static_cast<size_t>(to - from)));
            }
        }
    }
}

// Real keys move the caret and select; the pattern's selection follows, a
// degenerate range at the caret when nothing is selected, and the memo says
// so to listening clients.
TEST_F(UiaMemo, SelectionAndCaretFollowTheKeys) {
    // Fetched once and kept through the edits below, so the pattern has to read the memo's current
    // state at each call.
    Ref<ITextProvider> text = Text();
    memo->SetText(u"hello world\r\nsecond");
    gEvents.clear();
    PressKey(memo->Handle(), VK_END);
    SAFEARRAY* selection = nullptr;
    ASSERT_EQ(text->GetSelection(&selection), S_OK);
    auto ranges = RangesOf(selection);
    ASSERT_EQ(ranges.size(), 1u);
    // End stops before the line break: "hello world" is 11 units long.
    EXPECT_EQ(SpanOf(ranges[0].P), (Span{11, 11}));
    EXPECT_EQ(Count(UIA_Text_TextSelectionChangedEventId), 1u);
    for (int i = 0; i < 5; ++i) PressKey(memo->Handle(), VK_LEFT, Mod::Shift);
    text->GetSelection(&selection);
    ranges = RangesOf(selection);
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(TextOf(ranges[0].P), u"world");
    // One event from End and one from each of the five Shift+Left presses, since the list was not
    // cleared in between.
    EXPECT_EQ(Count(UIA_Text_TextSelectionChangedEventId), 6u);

    gEvents.clear();
    TypeText(memo->Handle(), u"you");
    text->GetSelection(&selection);
    ranges = RangesOf(selection);
    ASSERT_EQ(ranges.size(), 1u);
    // The typed text replaces the selected "world", which began at 6, so the caret ends at 6 + 3 =
    // 9. Each of the three characters raises its own text-changed event.
    EXPECT_EQ(SpanOf(ranges[0].P), (Span{9, 9}));
    EXPECT_EQ(Count(UIA_Text_TextChangedEventId), 3u);
    // The caret's line, as a screen reader reads it.
    ranges[0]->ExpandToEnclosingUnit(TextUnit_Line);
    EXPECT_EQ(TextOf(ranges[0].P), u"hello you\r\n");
    // Selecting a range selects it in the memo.
    Ref<ITextRangeProvider> second = RangeAt(11, 17);
    memo->SetSel(0, 0);
    EXPECT_EQ(second->Select(), S_OK);
    DWORD from = 0, to = 0;
    Send(EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    EXPECT_EQ(from, 11u);
    EXPECT_EQ(to, 17u);
}

// One rectangle per row part, where EM_POSFROMCHAR puts the characters; a
// caret's is zero wide; rows scrolled out have none.
TEST_F(UiaMemo, BoundingRectanglesStandWhereTheCharactersAre) {
    String text;
    for (int i = 0; i < 100; ++i) text += u"word" + AsciiToString(std::to_string(i)) + u" ";
    memo->SetText(text + u"\r\nshort");
    PumpUntilIdle();
    const std::vector<int> rows = RowStarts();
    ASSERT_GE(rows.size(), 4u);
    // The range starts inside the first row, covers the second and ends inside the third, which
    // should give three rectangles.
    const int from = rows[0] + 3, to = rows[2] + 4;
    Ref<ITextRangeProvider> r = RangeAt(from, to);
    SAFEARRAY* array = nullptr;
    ASSERT_EQ(r->GetBoundingRectangles(&array), S_OK);
    const std::vector<RECT> rects = RectanglesOf(array);
    ASSERT_EQ(rects.size(), 3u);
    // Where each rectangle should begin: the range's own start in the first row, and the row's
    // start in the two after it. Each bottom is compared with the top of the following row, so the
    // rectangles must meet without gaps.
    const int starts[] = {from, rows[1], rows[2]};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const POINT p = ScreenPosOf(starts[i]);
        EXPECT_EQ(rects[i].left, p.x);
        EXPECT_EQ(rects[i].top, p.y);
        EXPECT_EQ(rects[i].bottom, i < 2 ? ScreenPosOf(starts[i + 1]).y : ScreenPosOf(rows[3]).y);
        EXPECT_GT(rects[i].right, rects[i].left);
    }
    EXPECT_EQ(rects[2].right, ScreenPosOf(to).x);

    Ref<ITextRangeProvider> caret = RangeAt(to, to);
    caret->GetBoundingRectangles(&array);
    const std::vector<RECT> caretRect = RectanglesOf(array);
    ASSERT_EQ(caretRect.size(), 1u);
    EXPECT_EQ(caretRect[0].left, ScreenPosOf(to).x);
    EXPECT_EQ(caretRect[0].right, caretRect[0].left);

    // Taken while the first row is in view, then held while the memo scrolls. A range that is out
    // of view still succeeds and gives an empty array.
    Ref<ITextRangeProvider> first = RangeAt(0, 3);
    Send(EM_SCROLL, SB_LINEDOWN);
    Send(EM_SCROLL, SB_LINEDOWN);
    ASSERT_GT(Send(EM_GETFIRSTVISIBLELINE), 0);
    ASSERT_EQ(first->GetBoundingRectangles(&array), S_OK);
    EXPECT_TRUE(RectanglesOf(array).empty());
}

// RangeFromPoint lands where EM_CHARFROMPOS does, inside the text and
// around it.
TEST_F(UiaMemo, RangeFromPointLandsWhereTheEditMessageDoes) {
    memo->SetText(u"The quick brown fox jumps over the lazy dog, twice over and more\r\n"
                  u"a\U0001F600b\r\n\r\nlast");
    PumpUntilIdle();
    Ref<ITextProvider> text = Text();
    RECT client;
    GetClientRect(memo->Handle(), &client);
    // The grid of points starts outside the client area and ends beyond it, so points left of,
    // above, right of and below the text are compared too.
    for (int y = -5; y < client.bottom + 10; y += 6)
        for (int x = -5; x < client.right + 10; x += 9) {
            const LRESULT hit = Send(EM_CHARFROMPOS, 0, MAKELPARAM(x, y));
            POINT screen{x, y};
            ClientToScreen(memo->Handle(), &screen);
            Ref<ITextRangeProvider> r;
            ASSERT_EQ(text->RangeFromPoint(UiaPoint{double(screen.x), double(screen.y)}, r.Out()), S_OK);
            // The character index is in the low word, which is enough for this short text. The
            // message takes client coordinates while RangeFromPoint takes screen ones, hence the
            // conversion above.
            const int pos = LOWORD(hit);
            EXPECT_EQ(SpanOf(r.P), (Span{pos, pos})) << x << "," << y;
        }
}

TEST_F(UiaMemo, FindTextForwardBackwardAndIgnoringCase) {
    const String text = u"The cat and the CAT\r\nthe \U0001F600cat end";
    memo->SetText(text);
    Ref<ITextRangeProvider> doc = Document();
    // Positions in the text: "The" 0, "cat" 4, "the" 12, "CAT" 16, the break 19, "the" 21, the
    // emoji 25, "cat" 27, end 34. A match must lie wholly inside the searched range: [1, 20)
    // misses the "The" at 0, and [0, 14) cuts the "the" at 12 short.
    const struct {
        int From, To;
        const wchar_t* What;
        BOOL Backward, IgnoreCase;
        int Want; // -1: not found
    } kCases[] = {
        {0, 34, L"the", FALSE, FALSE, 12},        {0, 34, L"the", TRUE, FALSE, 21},  {0, 34, L"THE", FALSE, TRUE, 0},
        {0, 34, L"cat", TRUE, TRUE, 27},          {1, 20, L"the", FALSE, TRUE, 12},  {13, 34, L"the", FALSE, FALSE, 21},
        {0, 34, L"\U0001F600C", FALSE, TRUE, 25}, {0, 14, L"the", FALSE, FALSE, -1}, {0, 34, L"dog", FALSE, TRUE, -1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(StringToUtf8(FromW(c.What)));
        Ref<ITextRangeProvider> within = RangeAt(c.From, c.To);
        BSTR what = SysAllocString(c.What);
        Ref<ITextRangeProvider> found;
        EXPECT_EQ(within->FindText(what, c.Backward, c.IgnoreCase, found.Out()), S_OK);
        SysFreeString(what);
        if (c.Want < 0) {
            // Finding nothing is no error: the call returns S_OK and leaves the range null.
            EXPECT_FALSE(found);
            continue;
        }
        ASSERT_TRUE(found);
        // wcslen counts UTF-16 units, as positions do, so the emoji followed by a letter is 3
        // long.
        const int length = static_cast<int>(wcslen(c.What));
        EXPECT_EQ(SpanOf(found.P), (Span{c.Want, c.Want + length}));
    }
    Ref<ITextRangeProvider> none;
    BSTR empty = SysAllocString(L"");
    EXPECT_EQ(doc->FindText(empty, FALSE, FALSE, none.Out()), E_INVALIDARG);
    SysFreeString(empty);
}

// The attributes served have one value throughout; others answer the
// reserved not-supported value. Text is copied only as far as asked, and a
// range held over an edit stays within the text.
TEST_F(UiaMemo, AttributesTextLengthAndRangesOverEdits) {
    memo->SetText(u"ab\U0001F600cd");
    Ref<ITextRangeProvider> doc = Document();
    VARIANT v{};
    ASSERT_EQ(doc->GetAttributeValue(UIA_IsReadOnlyAttributeId, &v), S_OK);
    ASSERT_EQ(v.vt, VT_BOOL);
    EXPECT_EQ(v.boolVal, VARIANT_FALSE);
    ASSERT_EQ(doc->GetAttributeValue(UIA_FontNameAttributeId, &v), S_OK);
    ASSERT_EQ(v.vt, VT_BSTR);
    EXPECT_GT(SysStringLen(v.bstrVal), 0u);
    VariantClear(&v);
    IUnknown* notSupported = nullptr;
    ASSERT_EQ(uia::ReservedNotSupportedValue(&notSupported), S_OK);
    ASSERT_EQ(doc->GetAttributeValue(40004 /* culture */, &v), S_OK);
    ASSERT_EQ(v.vt, VT_UNKNOWN);
    // The reserved value is one particular object and is recognised by its pointer. The variant
    // and notSupported hold separate references, so both are released.
    EXPECT_EQ(v.punkVal, notSupported);
    VariantClear(&v);
    notSupported->Release();

    VARIANT readOnly{};
    readOnly.vt = VT_BOOL;
    readOnly.boolVal = VARIANT_FALSE;
    Ref<ITextRangeProvider> found;
    ASSERT_EQ(doc->FindAttribute(UIA_IsReadOnlyAttributeId, readOnly, FALSE, found.Out()), S_OK);
    ASSERT_TRUE(found);
    EXPECT_EQ(SpanOf(found.P), (Span{0, 6}));
    memo->SetReadOnly(true);
    // Out releases the range found before, so the empty result below comes from this search. The
    // whole memo is now read-only, and no part of it matches the value asked for.
    ASSERT_EQ(doc->FindAttribute(UIA_IsReadOnlyAttributeId, readOnly, FALSE, found.Out()), S_OK);
    EXPECT_FALSE(found);

    EXPECT_EQ(TextOf(doc.P, 3), u"ab"); // never half a pair
    EXPECT_EQ(TextOf(doc.P, 4), u"ab\U0001F600");
    EXPECT_EQ(TextOf(doc.P, 0), u"");
    BSTR b = nullptr;
    EXPECT_EQ(doc->GetText(-2, &b), E_INVALIDARG);

    Ref<ITextRangeProvider> tail = RangeAt(4, 6);
    memo->SetText(u"x\U0001F600");
    // The range was [4, 6) and the new text is 3 units long, so both ends are pulled back to 3.
    EXPECT_EQ(SpanOf(tail.P), (Span{3, 3}));
    // Growing the text does not restore the old ends. The range stays a caret at 3, before the
    // "y", and expanding it by a character reads just that letter.
    memo->SetText(u"x\U0001F600yz");
    EXPECT_EQ(TextOf(tail.P), u"");
    tail->ExpandToEnclosingUnit(TextUnit_Character);
    EXPECT_EQ(TextOf(tail.P), u"y");

    // Starts as a non-null dummy, so the test shows that the call writes its output. A text
    // without children gives an empty array, not a null one.
    SAFEARRAY* children = reinterpret_cast<SAFEARRAY*>(1);
    ASSERT_EQ(doc->GetChildren(&children), S_OK);
    ASSERT_TRUE(children);
    EXPECT_EQ(children->rgsabound[0].cElements, 0u);
    SafeArrayDestroy(children);
    Ref<IRawElementProviderSimple> enclosing;
    ASSERT_EQ(doc->GetEnclosingElement(enclosing.Out()), S_OK);
    EXPECT_EQ(enclosing.P, static_cast<IRawElementProviderSimple*>(Element()));
}

// What the view shows, and ranges scrolled into view at the top or bottom.
TEST_F(UiaMemo, VisibleRangesAndScrollingIntoView) {
    String text;
    for (int i = 0; i < 80; ++i) text += u"line " + AsciiToString(std::to_string(i)) + u"\r\n";
    memo->SetText(text);
    PumpUntilIdle();
    Ref<ITextProvider> pattern = Text();
    const std::vector<int> rows = RowStarts();
    // Making this range moves the selection, so the caret is put back to the start afterwards to
    // begin with the first row at the top.
    Ref<ITextRangeProvider> later = RangeAt(rows[40], rows[40] + 2);
    Send(EM_SETSEL, 0, 0);
    Send(EM_SCROLLCARET);
    ASSERT_EQ(Send(EM_GETFIRSTVISIBLELINE), 0);
    ASSERT_EQ(later->ScrollIntoView(TRUE), S_OK);
    EXPECT_EQ(Send(EM_GETFIRSTVISIBLELINE), 40);
    SAFEARRAY* array = nullptr;
    ASSERT_EQ(pattern->GetVisibleRanges(&array), S_OK);
    auto visible = RangesOf(array);
    ASSERT_EQ(visible.size(), 1u);
    const Span shown = SpanOf(visible[0].P);
    EXPECT_EQ(shown.Start, rows[40]);
    RECT r;
    Send(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
    const int page = (r.bottom - r.top) / (ScreenPosOf(rows[1]).y - ScreenPosOf(rows[0]).y);
    // With row 40 at the top, the last full row is 40 + page - 1. Its text is 7 units long as long
    // as the row number has two digits, and the visible range stops before its CR LF.
    EXPECT_EQ(shown.End, rows[40 + page - 1] + 7); // "line 4x" without its break

    Ref<ITextRangeProvider> earlier = RangeAt(rows[10], rows[10] + 1);
    ASSERT_EQ(earlier->ScrollIntoView(FALSE), S_OK);
    // Coming from below, row 10 is aligned to the bottom of the view, so the rows above it fill
    // the rest: with a page of 9 rows the top one is 2.
    EXPECT_EQ(Send(EM_GETFIRSTVISIBLELINE), 10 - page + 1);

    // Without wrapping, each row's part between the view's edges.
    memo->SetWordWrap(false);
    memo->SetText(String(200, u'x') + u"\r\n" + String(3, u'y'));
    PumpUntilIdle();
    pattern->GetVisibleRanges(&array);
    visible = RangesOf(array);
    ASSERT_EQ(visible.size(), 2u);
    const Span firstRow = SpanOf(visible[0].P);
    EXPECT_EQ(firstRow.Start, 0);
    // The long row is cut at the view's right edge, where the edit message finds the last
    // position; one pixel below the top lies in the first row. The second row starts at 202, after
    // 200 letters and the break, and fits whole.
    EXPECT_EQ(firstRow.End, LOWORD(Send(EM_CHARFROMPOS, 0, MAKELPARAM(r.right, r.top + 1))));
    EXPECT_EQ(SpanOf(visible[1].P), (Span{202, 205}));
}

// Held past the memo, the element, its patterns and its ranges all answer
// that the element is gone; nothing is raised for it.
TEST_F(UiaMemo, WhatAClientHoldsAnswersNotAvailableOnceTheMemoIsGone) {
    memo->SetText(u"some text\r\nmore");
    TUiaElement* element = Element();
    // The test's own reference keeps the element alive after the memo is deleted; the Release at
    // the end gives it back. The patterns and the range are also fetched now, while the memo can
    // still provide them.
    element->AddRef();
    Ref<ITextProvider> text = Text();
    Ref<IValueProvider> value = Pattern<IValueProvider>(UIA_ValuePatternId);
    Ref<ITextRangeProvider> range = RangeAt(2, 7);
    delete memo;
    memo = nullptr;
    PumpUntilIdle();
    // Cleared after the deletion and its pending messages, so the final check covers just the
    // calls made on the dead element.
    gEvents.clear();

    BSTR b = nullptr;
    // Starts non-zero to show that the failing Move still resets its output to 0.
    int moved = 7;
    EXPECT_EQ(range->GetText(-1, &b), UIA_E_ELEMENTNOTAVAILABLE);
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(range->Move(TextUnit_Word, 1, &moved), UIA_E_ELEMENTNOTAVAILABLE);
    EXPECT_EQ(moved, 0);
    EXPECT_EQ(range->ExpandToEnclosingUnit(TextUnit_Line), UIA_E_ELEMENTNOTAVAILABLE);
    EXPECT_EQ(range->Select(), UIA_E_ELEMENTNOTAVAILABLE);
    SAFEARRAY* array = nullptr;
    EXPECT_EQ(range->GetBoundingRectangles(&array), UIA_E_ELEMENTNOTAVAILABLE);
    Ref<ITextRangeProvider> other;
    EXPECT_EQ(range->Clone(other.Out()), UIA_E_ELEMENTNOTAVAILABLE);
    EXPECT_EQ(text->GetSelection(&array), UIA_E_ELEMENTNOTAVAILABLE);
    EXPECT_EQ(text->get_DocumentRange(other.Out()), UIA_E_ELEMENTNOTAVAILABLE);
    EXPECT_EQ(text->RangeFromPoint(UiaPoint{150, 150}, other.Out()), UIA_E_ELEMENTNOTAVAILABLE);
    EXPECT_FALSE(other);
    EXPECT_EQ(value->get_Value(&b), UIA_E_ELEMENTNOTAVAILABLE);
    EXPECT_EQ(value->SetValue(L"x"), UIA_E_ELEMENTNOTAVAILABLE);
    VARIANT v{};
    EXPECT_EQ(element->GetPropertyValue(UIA_ControlTypePropertyId, &v), UIA_E_ELEMENTNOTAVAILABLE);
    EXPECT_TRUE(gEvents.empty());
    element->Release();
}
