// Text units for assistive tools' ranges: where each unit's boundaries
// stand over plain text, surrogate pairs, CR LF, empty lines, both ends of
// the text, wrapped rows and shaped clusters; how ranges move and expand by
// them; searching; and the rows of a long line far from where the view has
// been, which must cost the distance moved, not the line's length.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "LayoutTestClasses.h"
#include "vcl/core/LayoutRows.h"
#include "vcl/core/TextUnits.h"

namespace {

using enum TTextUnit;

struct Fixture {
    TTextBuffer text;
    TShapingWidths widths;
    TFakeShaper shaper;
    TTextLayout layout{text, widths};
    int pageRows = 2;
    int top = 0;

    Fixture(const String& s, int wrap, bool shaped = false) {
        text.Assign(String(s));
        if (shaped) layout.SetShaper(&shaper);
        layout.SetWrapWidth(wrap);
    }
    // A request's rows and units, made afresh as the memo makes them.
    struct TRequest {
        TLayoutRows rows;
        TTextUnits units;
        explicit TRequest(Fixture& f) : rows(f.layout, f.text, f.pageRows, f.top), units(f.text, rows) {}
    };
    std::vector<int> Forward(TTextUnit unit) {
        TRequest r(*this);
        std::vector<int> b{0};
        while (b.back() < text.Length()) b.push_back(r.units.Next(unit, b.back()));
        return b;
    }
    std::vector<int> Backward(TTextUnit unit) {
        TRequest r(*this);
        std::vector<int> b{text.Length()};
        while (b.back() > 0) b.push_back(r.units.Prev(unit, b.back()));
        return {b.rbegin(), b.rend()};
    }
};

const char* NameOf(TTextUnit u) {
    static const char* names[] = {"Character", "Format", "Word", "Line", "Paragraph", "Page", "Document"};
    return names[static_cast<int>(u)];
}

// Positions that stand between characters (not inside a CR LF pair or a
// surrogate pair): the only ones a range holds.
std::vector<int> Stops(const TTextBuffer& text) {
    std::vector<int> stops{0};
    while (stops.back() < text.Length()) stops.push_back(NextCharStop(text, stops.back()));
    return stops;
}

struct BoundaryCase {
    const char* name;
    const char16_t* text;
    int wrap;
    int pageRows;
    int top;
    bool shaped;
    TTextUnit unit;
    std::vector<int> boundaries;
    bool emptyUnitAtEnd;
};

// "ab cd|CR LF|CR LF|x<pair>y": two breaks and an empty line between.
constexpr const char16_t* kPlain = u"ab cd\r\n\r\nx\U0001F600y";
// One line wrapped at 50 px (10 px a character): "aaaa |bbbb |cccc|cccc|cc dd" (a word too long
// for a row breaks a character early), then a break
// and the empty last line.
constexpr const char16_t* kWrapped = u"aaaa bbbb cccccccccc dd\r\n";
// Three 20 px pairs and a blank in 50 px: no row splits a pair.
constexpr const char16_t* kPairs = u"\U0001F600\U0001F600\U0001F600 x";
// Clusters from the shaper: x, A^^, B^, C, blank, x.
constexpr const char16_t* kClusters = u"xA^^B^C x";

const std::vector<BoundaryCase> kBoundaryCases = {
    {"plain", kPlain, 0, 2, 0, false, Character, {0, 1, 2, 3, 4, 5, 7, 9, 10, 12, 13}, false},
    {"plain", kPlain, 0, 2, 0, false, Format, {0, 1, 2, 3, 4, 5, 7, 9, 10, 12, 13}, false},
    {"plain", kPlain, 0, 2, 0, false, Word, {0, 3, 5, 7, 9, 13}, false},
    {"plain", kPlain, 0, 2, 0, false, Line, {0, 7, 9, 13}, false},
    {"plain", kPlain, 0, 2, 0, false, Paragraph, {0, 7, 9, 13}, false},
    {"plain", kPlain, 0, 2, 0, false, Page, {0, 9, 13}, false},
    {"plain", kPlain, 0, 1, 7, false, Page, {0, 7, 9, 13}, false},
    {"plain", kPlain, 0, 2, 0, false, Document, {0, 13}, false},
    {"wrapped",
     kWrapped,
     50,
     2,
     0,
     false,
     Character,
     {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 25},
     false},
    {"wrapped", kWrapped, 50, 2, 0, false, Word, {0, 5, 10, 21, 23, 25}, true},
    {"wrapped", kWrapped, 50, 2, 0, false, Line, {0, 5, 10, 14, 18, 25}, true},
    {"wrapped", kWrapped, 50, 2, 0, false, Paragraph, {0, 25}, true},
    // Pages of two rows from the top row (the first), then from the second.
    {"wrapped", kWrapped, 50, 2, 0, false, Page, {0, 10, 18, 25}, false},
    {"wrapped", kWrapped, 50, 2, 5, false, Page, {0, 5, 14, 25}, true},
    {"wrapped", kWrapped, 50, 3, 0, false, Page, {0, 14, 25}, false},
    {"wrapped", kWrapped, 50, 2, 0, false, Document, {0, 25}, false},
    {"pairs", kPairs, 50, 2, 0, false, Character, {0, 2, 4, 6, 7, 8}, false},
    {"pairs", kPairs, 50, 2, 0, false, Format, {0, 2, 4, 6, 7, 8}, false},
    {"pairs", kPairs, 50, 2, 0, false, Word, {0, 7, 8}, false},
    {"pairs", kPairs, 50, 2, 0, false, Line, {0, 2, 7, 8}, false},
    {"clusters", kClusters, 0, 2, 0, true, Character, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, false},
    {"clusters", kClusters, 0, 2, 0, true, Format, {0, 1, 4, 6, 7, 8, 9}, false},
    {"clusters", kClusters, 30, 2, 0, true, Line, {0, 4, 8, 9}, false},
    {"empty", u"", 50, 2, 0, false, Character, {0}, true},
    {"empty", u"", 50, 2, 0, false, Line, {0}, true},
    {"empty", u"", 50, 2, 0, false, Page, {0}, true},
    {"empty", u"", 50, 2, 0, false, Document, {0}, true},
};

} // namespace

// For each unit: the boundaries walked forward and backward, which
// positions count as boundaries and unit starts, and what a caret at each
// position expands to.
TEST(TextUnits, BoundariesTileTheTextTheSameWayInBothDirections) {
    for (const BoundaryCase& c : kBoundaryCases) {
        SCOPED_TRACE(std::string(c.name) + " " + NameOf(c.unit) + " page " + std::to_string(c.pageRows) + " top " +
                     std::to_string(c.top));
        Fixture f(c.text, c.wrap, c.shaped);
        f.pageRows = c.pageRows;
        f.top = c.top;
        EXPECT_EQ(f.Forward(c.unit), c.boundaries);
        EXPECT_EQ(f.Backward(c.unit), c.boundaries);
        Fixture::TRequest r(f);
        const int n = f.text.Length();
        for (int pos : Stops(f.text)) {
            SCOPED_TRACE(pos);
            const auto at = std::find(c.boundaries.begin(), c.boundaries.end(), pos);
            EXPECT_EQ(r.units.IsBoundary(c.unit, pos), at != c.boundaries.end());
            // The unit holding pos: from the last boundary at or before it
            // (at the end, the last unit, or the empty one there).
            int start = *(std::upper_bound(c.boundaries.begin(), c.boundaries.end(), pos) - 1);
            if (pos == n && !c.emptyUnitAtEnd) start = c.boundaries.size() > 1 ? c.boundaries.end()[-2] : 0;
            EXPECT_EQ(r.units.UnitStart(c.unit, pos), start);
            int s = pos, e = pos;
            r.units.Expand(c.unit, s, e);
            const auto next = std::upper_bound(c.boundaries.begin(), c.boundaries.end(), start);
            EXPECT_EQ(s, start);
            EXPECT_EQ(e, next == c.boundaries.end() ? n : *next);
        }
    }
}

TEST(TextUnits, ExpandKeepsAWholeNumberOfUnitsAndCutsAnythingElseToOne) {
    Fixture f(kPlain, 0);
    Fixture::TRequest r(f);
    struct Case {
        TTextUnit unit;
        int start, end;
        int wantStart, wantEnd;
    };
    const Case cases[] = {
        {Word, 0, 5, 0, 5},          // "ab " "cd": two words stay
        {Word, 1, 5, 0, 3},          // from inside the first word: that word
        {Word, 4, 9, 3, 5},          // into the next line: the word holding the start
        {Character, 10, 12, 10, 12}, // the pair whole
        {Line, 0, 13, 0, 13},        // every line
        {Line, 7, 12, 7, 9},         // starting on the empty line: that line with its break
        {Paragraph, 12, 13, 9, 13},  {Document, 3, 4, 0, 13},
        {Line, 13, 13, 9, 13}, // the caret after the last character: the last line
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(NameOf(c.unit)) + " " + std::to_string(c.start) + ".." + std::to_string(c.end));
        int s = c.start, e = c.end;
        r.units.Expand(c.unit, s, e);
        EXPECT_EQ(s, c.wantStart);
        EXPECT_EQ(e, c.wantEnd);
    }
}

TEST(TextUnits, MovesCountTheUnitsMovedAndStopAtTheEnds) {
    struct Case {
        const char16_t* text;
        int wrap;
        TTextUnit unit;
        int start, end, count;
        int wantStart, wantEnd, wantMoved;
    };
    const Case cases[] = {
        // A caret moves as an insertion point, to the text's end too.
        {kPlain, 0, Character, 9, 9, 2, 12, 12, 2},
        {kPlain, 0, Character, 12, 12, 100, 13, 13, 1},
        {kPlain, 0, Character, 7, 7, -1, 5, 5, -1},
        {kPlain, 0, Word, 4, 4, 1, 5, 5, 1},   // from inside a word to the next stop
        {kPlain, 0, Word, 4, 4, -1, 3, 3, -1}, // back to the start of the word it is in
        {kPlain, 0, Line, 0, 0, -5, 0, 0, 0},
        // A range becomes a unit: from the unit holding its start, counted
        // in unit starts; never onto the end of the text when no unit starts
        // there.
        {kPlain, 0, Word, 1, 2, 1, 3, 5, 1},
        {kPlain, 0, Word, 1, 2, 10, 9, 13, 4},
        {kPlain, 0, Word, 9, 13, -10, 0, 3, -4},
        {kPlain, 0, Word, 9, 13, 1, 9, 13, 0},       // the last unit cannot move on: unchanged
        {kPlain, 0, Line, 1, 3, 1, 7, 9, 1},         // onto the empty line
        {kWrapped, 50, Line, 0, 5, 10, 25, 25, 5},   // onto the empty last line
        {kWrapped, 50, Line, 12, 14, -1, 5, 10, -1}, // from the row holding the start
        {kWrapped, 50, Paragraph, 3, 4, 1, 25, 25, 1},
        {kWrapped, 50, Document, 3, 4, 1, 3, 4, 0},
        {u"", 50, Line, 0, 0, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(NameOf(c.unit)) + " " + std::to_string(c.start) + ".." + std::to_string(c.end) +
                     " by " + std::to_string(c.count));
        Fixture f(c.text, c.wrap);
        Fixture::TRequest r(f);
        int s = c.start, e = c.end;
        EXPECT_EQ(r.units.Move(c.unit, s, e, c.count), c.wantMoved);
        EXPECT_EQ(s, c.wantStart);
        EXPECT_EQ(e, c.wantEnd);
    }
}

TEST(TextUnits, AnEndpointMovesByBoundariesIncludingTheEnds) {
    Fixture f(kWrapped, 50);
    Fixture::TRequest r(f);
    int pos = 12;
    EXPECT_EQ(r.units.MoveEndpoint(Line, pos, 2), 2);
    EXPECT_EQ(pos, 18);
    EXPECT_EQ(r.units.MoveEndpoint(Line, pos, 5), 1);
    EXPECT_EQ(pos, 25);
    EXPECT_EQ(r.units.MoveEndpoint(Word, pos, -2), -2);
    EXPECT_EQ(pos, 21);
    EXPECT_EQ(r.units.MoveEndpoint(Document, pos, -3), -1);
    EXPECT_EQ(pos, 0);
}

TEST(TextUnits, FindTextForwardBackwardIgnoringCaseAndAcrossTheGap) {
    std::vector<Char> fold(0x10000);
    for (size_t c = 0; c < fold.size(); ++c) fold[c] = static_cast<Char>(c >= u'a' && c <= u'z' ? c - 32 : c);
    TTextBuffer text;
    text.Assign(u"Find the cat, the CAT and\r\nthe \U0001F600cat.");
    // An edit leaves the gap where it was made, so matches straddle it.
    auto gapAt = [&](int pos) {
        text.Insert(pos, u"#");
        text.Erase(pos, 1);
    };
    gapAt(15);
    struct Case {
        int from, to;
        const char16_t* what;
        bool backward, ignoreCase;
        int want;
    };
    const Case cases[] = {
        {0, text.Length(), u"cat", false, false, 9},         {0, text.Length(), u"cat", true, false, 33},
        {0, text.Length(), u"CAT", false, true, 9},          {10, text.Length(), u"CAT", false, false, 18},
        {0, text.Length(), u"the CAT", false, true, 5},      {0, text.Length(), u"and\r\nthe", false, false, 22},
        {0, text.Length(), u"\U0001F600C", false, true, 31}, {0, 11, u"cat", false, false, -1}, // the range cuts it
        {0, text.Length(), u"dog", false, true, -1},         {0, text.Length(), u"", false, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(StringToUtf8(c.what));
        EXPECT_EQ(FindText(text, c.from, c.to, c.what, c.backward, c.ignoreCase ? fold.data() : nullptr), c.want);
    }
    // Every place of the gap: the same answers as a copy searched whole.
    const String whole = text.Text();
    for (int gap = 0; gap <= text.Length(); ++gap) {
        gapAt(gap);
        for (const char16_t* what : {u"the", u"t", u"cat.", u"Find"}) {
            EXPECT_EQ(FindText(text, 0, text.Length(), what, false), static_cast<int>(whole.find(what))) << gap;
            EXPECT_EQ(FindText(text, 0, text.Length(), what, true), static_cast<int>(whole.rfind(what))) << gap;
        }
    }
}

// A line of 3 million units, wrapped: rows the view has not reached are
// found without laying out the line up to them, hold still through the
// request and walk the same both ways, and differ from the layout's only
// next to the anchors they are cut at; rows where the view has laid out the
// line are the layout's own.
TEST(TextUnits, RowsFarIntoALongLineCostTheDistanceMovedNotTheLine) {
    String line;
    for (int i = 0; line.size() < 3'000'000; ++i) line += (i % 7 == 0 ? u"abcdefgh " : u"abc ");
    const String text = line + u"\r\nend";
    Fixture f(text, 100);
    const int n = f.text.Length();
    const int lineEnd = f.text.LineEnd(0);
    std::vector<int> forward;
    {
        Fixture::TRequest r(f);
        // From the line after it, the last rows of the long line.
        int s = n, e = n;
        EXPECT_EQ(r.units.Move(Line, s, e, -2), -2);
        EXPECT_LT(s, lineEnd);
        EXPECT_GT(s, lineEnd - 200);
        // Rows walked forward and back across an anchor are the same.
        int pos = r.units.UnitStart(Line, 2'000'000);
        forward.push_back(pos);
        for (int i = 0; i < 5000; ++i) forward.push_back(pos = r.units.Next(Line, pos));
        ASSERT_GT(pos, 31 * TLayoutRows::kChunk);
        std::vector<int> backward{pos};
        for (int i = 0; i < 5000; ++i) backward.push_back(pos = r.units.Prev(Line, pos));
        EXPECT_EQ(std::vector<int>(backward.rbegin(), backward.rend()), forward);
        EXPECT_EQ(f.layout.RowsKnownTo(0), 0);
    }
    // Against the rows of the line laid out from its start.
    Fixture whole(text, 100);
    TTextLayout::TRow row = whole.layout.RowAt(forward.front());
    std::vector<int> rows{row.Start};
    while (rows.back() < forward.back() && whole.layout.NextRow(row)) rows.push_back(row.Start);
    int differ = 0;
    for (int start : forward) differ += !std::binary_search(rows.begin(), rows.end(), start);
    EXPECT_LE(differ, 2);

    // Anchored rows kept from request to request are dropped by an edit:
    // the rows after one inside the stretch are the edited text's.
    TLayoutRows::TAnchoredRows kept;
    auto rowsFrom = [&](int pos, TLayoutRows::TAnchoredRows* keep) {
        TLayoutRows rows(f.layout, f.text, 10, 0, keep);
        TTextUnits units(f.text, rows);
        std::vector<int> starts{units.UnitStart(Line, pos)};
        for (int i = 0; i < 50; ++i) starts.push_back(units.Next(Line, starts.back()));
        return starts;
    };
    const int at = 2'000'000;
    EXPECT_EQ(rowsFrom(at, &kept), rowsFrom(at, nullptr));
    EXPECT_EQ(rowsFrom(at, &kept), rowsFrom(at, nullptr));
    f.text.Insert(at - 100, u"a longer insertion of words ");
    EXPECT_EQ(rowsFrom(at, &kept), rowsFrom(at, nullptr));

    // Once the view has been there, the rows there are the layout's.
    row = f.layout.RowAt(2'500'000);
    Fixture::TRequest r(f);
    int s = row.Start + 1, e = s;
    r.units.Expand(Line, s, e);
    EXPECT_EQ(s, row.Start);
    EXPECT_EQ(e, row.End);
    for (int i = 0; i < 100 && f.layout.NextRow(row); ++i) EXPECT_EQ(r.units.Next(Line, row.Start - 1), row.Start);
}
