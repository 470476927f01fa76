// Row layout: where lines wrap, how rows are walked, and that rows kept for
// long lines stay exactly what a fresh layout gives after edits.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "LayoutTestClasses.h"
#include "vcl/core/TextLayout.h"

namespace {

struct Fixture {
    TTextBuffer text;
    TFixedWidths widths;
    TTextLayout layout{text, widths};
    explicit Fixture(const String& s, int wrap) {
        text.Assign(String(s));
        layout.SetWrapWidth(wrap);
    }
    // Every row of the text, walked from the first.
    std::vector<TTextLayout::TRow> Rows() {
        std::vector<TTextLayout::TRow> rows{layout.FirstRow(0)};
        TTextLayout::TRow r = rows.back();
        while (layout.NextRow(r)) rows.push_back(r);
        return rows;
    }
    String Of(const TTextLayout::TRow& r) const { return text.Substr(r.Start, r.End - r.Start); }
};

// Rows wrap as the edit control wraps them: after the last blanks before the
// first character that does not fit, the blanks counted against the width
// like any character; without such blanks one character before the first
// that does not fit (at least one character a row).
TEST(TextLayout, RowsWrapAsTheEditControlWrapsThem) {
    struct Case {
        const char* what;
        const char16_t* text;
        int wrap;
        const char16_t* rows; // '|' between rows
    } cases[] = {
        {"words that fit with their blanks", u"aaaa bbbb cccc", 100, u"aaaa bbbb |cccc"},
        {"a word that fits only without its blank goes on", u"aaaa bbbbb cc", 100, u"aaaa |bbbbb cc"},
        {"blanks at the line's end count", u"aaaa bbbb  ", 100, u"aaaa |bbbb  "},
        {"a line that fits with its blanks", u"aaaa bbb  ", 100, u"aaaa bbb  "},
        {"a word too long for a row, a character early", u"aaaaaaaaaaaaaaaaaaaaaaaaa", 100,
         u"aaaaaaaaa|aaaaaaaaa|aaaaaaa"},
        {"a long word after a short one", u"ab aaaaaaaaaaaaaaaaa", 100, u"ab |aaaaaaaaa|aaaaaaaa"},
        {"a word that fits, its blank not, on a row of its own", u"aaaaaaaaaa bb", 100, u"aaaaaaaaa|a bb"},
        {"blanks too many for a row", u"aa            bb", 100, u"aa       |     bb"},
        {"a tab counts to its stop", u"aaaaaaa\tbbb", 100, u"aaaaaaa\t|bbb"},
        {"a tab that fits", u"aaaaaaa\tbb", 100, u"aaaaaaa\tbb"},
        {"the ideographic space is a blank", u"aaaa\u3000bbbbbb", 100, u"aaaa\u3000|bbbbbb"},
        {"the no-break space is not", u"aaaa\u00a0bbbbbb cc", 100, u"aaaa\u00a0bbbb|bb cc"},
        {"narrow letters", u"iiiiiiiiiiiiiiiiiiiiiiiiiiiii", 100, u"iiiiiiiiiiiiiiiiiiiiiiii|iiiii"},
        {"a character wider than the row", u"WWW", 12, u"W|W|W"},
        {"a word that fills the row, its blank not", u"aa aa", 20, u"a|a |aa"},
        {"a row of one character that fits before one that does not", u"aWa", 20, u"a|W|a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f(c.text, c.wrap);
        f.layout.SetTabWidth(40);
        String rows;
        for (const auto& r : f.Rows()) rows += (rows.empty() ? u"" : u"|") + f.Of(r);
        EXPECT_EQ(StringToUtf8(rows), StringToUtf8(c.rows));
    }
}

TEST(TextLayout, WithoutWrappingEveryLineIsOneRow) {
    Fixture f(u"a long line that never wraps\r\nb\r\n", 0);
    auto rows = f.Rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(f.Of(rows[0]), u"a long line that never wraps");
    EXPECT_EQ(f.Of(rows[2]), u"");
}

TEST(TextLayout, TabsStopAtMultiplesOfTheTabWidth) {
    Fixture f(u"a\tbb\tc", 0);
    f.layout.SetTabWidth(40);
    auto row = f.layout.FirstRow(0);
    EXPECT_EQ(f.layout.X(row, 1), 10);
    EXPECT_EQ(f.layout.X(row, 2), 40);
    EXPECT_EQ(f.layout.X(row, 5), 80);
    EXPECT_EQ(f.layout.PosAtX(row, 38), 2);
    EXPECT_EQ(f.layout.PosAtX(row, 22), 1);
}

TEST(TextLayout, PositionsAndPointsAgree) {
    Fixture f(u"one two three four five six seven eight nine ten", 70);
    for (const auto& r : f.Rows()) {
        for (int p = r.Start; p < r.End; ++p) {
            EXPECT_EQ(f.layout.PosAtX(r, f.layout.X(r, p) + 1), p);
            EXPECT_EQ(f.layout.RowAt(p), r) << p;
        }
    }
    // The end of a wrapped row is the next row's start, unless asked for.
    auto first = f.layout.FirstRow(0);
    EXPECT_EQ(f.layout.RowAt(first.End).Index, 1);
    EXPECT_EQ(f.layout.RowAt(first.End, true).Index, 0);
}

TEST(TextLayout, SurrogatePairsAreNeverSplit) {
    String pair = u"\U0001F600";
    String text;
    for (int i = 0; i < 10; ++i) text += pair;
    Fixture f(text, 50);
    for (const auto& r : f.Rows()) {
        EXPECT_EQ((r.End - r.Start) % 2, 0);
        EXPECT_EQ(f.layout.PosAtX(r, 15) % 2, 0);
    }
}

TEST(TextLayout, WalkingUpAndDownVisitsTheSameRows) {
    Fixture f(u"alpha beta gamma delta\r\n\r\nepsilon zeta eta theta iota kappa\r\nlast", 60);
    auto rows = f.Rows();
    TTextLayout::TRow r = f.layout.LastRow(f.text.LineCount() - 1);
    for (size_t i = rows.size(); i-- > 0;) {
        EXPECT_EQ(r, rows[i]);
        if (i > 0) EXPECT_TRUE(f.layout.PrevRow(r));
    }
    EXPECT_FALSE(f.layout.PrevRow(r));
}

// Edits inside a long line keep only the rows they cannot have changed: the
// rows found afterwards equal those of a fresh layout of the new text.
TEST(TextLayout, RowsKeptForALongLineFollowEdits) {
    std::mt19937 random(7);
    String line;
    const char16_t* words[] = {u"a ", u"word ", u"iiii ", u"WWW ", u"longerword ", u"x", u"  ", u"WWWWWWWWWWWWWWWWW"};
    while (line.size() < 20000) line += words[random() % 8];
    for (int wrap : {45, 160}) {
        SCOPED_TRACE(wrap);
        Fixture f(line + u"\r\nnext", wrap);
        f.layout.LastRow(0); // every row of the long line kept
        for (int step = 0; step < 300; ++step) {
            const int length = f.text.LineLength(0);
            const int pos = static_cast<int>(random() % static_cast<unsigned>(length));
            const int removed = std::min(static_cast<int>(random() % 4), length - pos);
            String inserted = (random() % 2) ? String(words[random() % 8]) : String();
            f.text.Replace(pos, removed, inserted);
            if (step % 30 == 0 || step == 299) {
                Fixture fresh(f.text.Text(), wrap);
                ASSERT_EQ(f.Rows(), fresh.Rows()) << "after step " << step;
            } else {
                // Ask about the edit's row only, as a view showing it would.
                f.layout.RowAt(pos);
            }
        }
    }
}

// One edit at or just after the start of a row of a long line, where the
// rows kept before it are easiest to get wrong: whether the row before the
// edit still ends where it did depends on that row's blanks and on the first
// character of the next row that did not fit on it. Each case runs with the
// space and with the ideographic space (U+3000) as its blank; both break a
// row alike.
TEST(TextLayout, AnEditAtTheStartOfARowKeepsOnlyTheRowsItCannotChange) {
    struct Case {
        const char* name;
        const char16_t* unit;     // repeated into the line; ' ' stands for the blank
        int index;                // the row edited ...
        const char16_t* row;      // ... and its text before the edit
        int offset;               // the edit: this many units into that row ...
        int removed;              // ... removes this many ...
        const char16_t* inserted; // ... and inserts this
    };
    // Every character 10 px wide and rows of 100: "aaaa " | "bbbbbb " alternate
    // in the first cases; "ccccccccc" | "ccccccccc" | "cc " in the others (a
    // word too long for a row breaks a character early).
    const Case cases[] = {
        // Two b fewer and the word fits after "aaaa ", blank and all: the row
        // before the edit ends later.
        {"the first word of a row shortened", u"aaaa bbbbbb ", 101, u"bbbbbb ", 2, 2, u""},
        // One b fewer: the word would fit, its blank not; the row before stands.
        {"the first word of a row shortened, its blank still too much", u"aaaa bbbbbb ", 101, u"bbbbbb ", 2, 1, u""},
        // The row before was a word split a character early; a blank in place
        // of this row's first character now ends that row.
        {"a blank where a split word went on", u"cccccccccccccccccccc ", 100, u"ccccccccc", 0, 1, u" "},
        // The character that did not fit on the row before is this row's second.
        {"the character that did not fit removed", u"cccccccccccccccccccc ", 100, u"ccccccccc", 1, 1, u""},
    };
    constexpr int kWrap = 100;
    auto withBlank = [](StringView s, Char blank) {
        String out(s);
        std::replace(out.begin(), out.end(), u' ', blank);
        return out;
    };
    for (Char blank : {u' ', u'\u3000'}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (blank == u' ' ? " (space)" : " (U+3000)"));
            String line;
            while (line.size() < 5000) line += withBlank(c.unit, blank);
            Fixture f(line + u"\r\nnext", kWrap);
            f.layout.LastRow(0); // every row of the long line kept
            TTextLayout::TRow row = f.layout.FirstRow(0);
            for (int i = 0; i < c.index; ++i) ASSERT_TRUE(f.layout.NextRow(row));
            ASSERT_EQ(f.Of(row), withBlank(c.row, blank));
            const int pos = row.Start + c.offset;
            f.text.Replace(pos, c.removed, withBlank(c.inserted, blank));
            Fixture fresh(f.text.Text(), kWrap);
            EXPECT_EQ(f.Rows(), fresh.Rows());
        }
    }
}

// A row without a blank ends a character before the first that does not
// fit, so its end depends on the whole of that character: an edit inside a
// surrogate pair at the start of a row changes the row before (here the
// pair, 20 px, becomes a lone surrogate of 10 px or a letter of 4).
TEST(TextLayout, AnEditInsideAPairStartingARowLaysOutTheRowBefore) {
    String line;
    while (line.size() < 6000) line += u"iiiii\U0001F600";
    const struct {
        const char* Name;
        int Removed;
        const char16_t* Inserted;
    } edits[] = {
        {"the low half erased", 1, u""},
        {"the low half replaced", 1, u"i"},
        {"a letter put inside the pair", 0, u"i"},
    };
    for (const auto& edit : edits) {
        SCOPED_TRACE(edit.Name);
        Fixture f(line, 24);
        const auto rows = f.Rows();
        f.layout.LastRow(0); // every row of the long line kept
        const auto pairRow = std::find_if(rows.begin() + rows.size() / 2, rows.end(), [&](const auto& r) {
            return r.Index > 0 && f.text.At(r.Start) >= 0xD800 && f.text.At(r.Start) <= 0xDBFF;
        });
        ASSERT_NE(pairRow, rows.end());
        const int pos = pairRow->Start + 1;
        f.text.Replace(pos, edit.Removed, edit.Inserted);
        Fixture fresh(f.text.Text(), 24);
        EXPECT_EQ(f.Rows(), fresh.Rows());
    }
}

// An LF typed after a lone CR joins it into one break: the line after it
// keeps its number but starts one unit later, past the edit.
TEST(TextLayout, AnLfAfterALoneCrKeepsTheNextLinesRowsTrue) {
    String longLine;
    while (longLine.size() < 6000) longLine += u"some words here ";
    Fixture f(u"a\r" + longLine, 100);
    f.layout.LastRow(1);
    f.text.Insert(2, u"\n");
    Fixture fresh(f.text.Text(), 100);
    EXPECT_EQ(f.Rows(), fresh.Rows());
}

// A line break put where a row of a kept line ended: the row before now
// runs to the line's end, and no empty row follows it. (Rows of one
// character each: every character is wider than the row.)
TEST(TextLayout, ABreakPutWhereARowEndedLeavesNoEmptyRow) {
    String line;
    while (line.size() < 6000) line += u"aaWaaa \tW\u3000WWW ";
    for (const char16_t* inserted : {u"\r\n", u"\r\taW"}) {
        Fixture f(line, 3);
        f.layout.SetTabWidth(14);
        f.layout.LastRow(0);
        f.text.Insert(5000, inserted); // the line stays long enough to keep its rows
        Fixture fresh(f.text.Text(), 3);
        fresh.layout.SetTabWidth(14);
        for (int pos = 4998; pos <= 5002; ++pos) EXPECT_EQ(f.layout.RowAt(pos), fresh.layout.RowAt(pos)) << pos;
        EXPECT_EQ(f.Rows(), fresh.Rows());
    }
}

TEST(TextLayout, LineBreaksAddedOrRemovedMoveTheKeptRows) {
    String longLine;
    while (longLine.size() < 6000) longLine += u"some words here ";
    Fixture f(u"first\r\n" + longLine + u"\r\nlast", 100);
    f.layout.LastRow(1);
    f.text.Insert(0, u"new\r\n");
    Fixture fresh(f.text.Text(), 100);
    EXPECT_EQ(f.Rows(), fresh.Rows());
    f.text.Erase(3, 2);
    Fixture fresh2(f.text.Text(), 100);
    EXPECT_EQ(f.Rows(), fresh2.Rows());
}

// Edits that add and remove line breaks among several long lines, also at
// a line's very start and end: the rows kept for the lines around them stay
// what a fresh layout of the new text gives.
TEST(TextLayout, RowsKeptFollowEditsThatAddAndRemoveLines) {
    std::mt19937 random(11);
    const char16_t* words[] = {u"a ", u"word ", u"WWW ", u"\r\n", u"iiii", u"\r", u"\n"};
    String text;
    for (int line = 0; line < 4; ++line) {
        while (text.size() < static_cast<size_t>(5000 * (line + 1))) text += words[random() % 3];
        text += u"\r\n";
    }
    Fixture f(text, 70);
    for (int line = 0; line < f.text.LineCount(); ++line) f.layout.LastRow(line);
    for (int step = 0; step < 200; ++step) {
        const int line = static_cast<int>(random() % static_cast<unsigned>(f.text.LineCount()));
        const int start = f.text.LineStart(line), end = f.text.LineEnd(line);
        // At the line's start, its end, or anywhere in it.
        const int where = static_cast<int>(random() % 3);
        int pos = where == 0   ? start
                  : where == 1 ? end
                               : start + static_cast<int>(random() % static_cast<unsigned>(end - start + 1));
        if (pos > 0 && pos < f.text.Length() && f.text.At(pos - 1) == u'\r' && f.text.At(pos) == u'\n') --pos;
        const int removed = std::min(static_cast<int>(random() % 3), f.text.Length() - pos);
        f.text.Replace(pos, removed, words[random() % 7]);
        // Ask about the rows near the edit, as a view showing it would.
        f.layout.RowAt(pos);
        f.layout.LastRow(f.text.LineFromPos(pos));
        if (step % 20 == 19) {
            Fixture fresh(f.text.Text(), 70);
            ASSERT_EQ(f.Rows(), fresh.Rows()) << "after step " << step;
        }
    }
}

// Tabs stop at each stop given, then at the interval's multiples; a tab
// standing on a stop goes on to the next.
TEST(TextLayout, TabStops) {
    Fixture f(u"", 0);
    struct Case {
        std::vector<int> stops;
        int interval;
        std::vector<std::pair<int, int>> xs; // x, where a tab from x ends
    } cases[] = {
        {{}, 48, {{0, 48}, {47, 48}, {48, 96}, {100, 144}}},
        {{30, 45, 100}, 48, {{0, 30}, {30, 45}, {44, 45}, {45, 100}, {100, 144}, {150, 192}}},
    };
    for (const Case& c : cases) {
        f.layout.SetTabStops(c.stops, c.interval);
        for (auto [x, stop] : c.xs) EXPECT_EQ(f.layout.NextTabStop(x), stop) << "from " << x;
    }
    // Rows measure tabs the same way.
    f.text.Assign(u"a\tb\tc");
    f.layout.SetTabStops({30, 45}, 48);
    const TTextLayout::TRow row = f.layout.FirstRow(0);
    EXPECT_EQ(f.layout.X(row, 2), 30);
    EXPECT_EQ(f.layout.X(row, 4), 45);
    EXPECT_EQ(f.layout.PosAtX(row, 44), 4);
}

} // namespace

// ---------------------------------------------------------------- shaped rows

namespace {

struct ShapedFixture {
    TTextBuffer text;
    TShapingWidths widths;
    TFakeShaper shaper;
    TTextLayout layout{text, widths};
    ShapedFixture(const String& s, int wrap) {
        text.Assign(String(s));
        layout.SetShaper(&shaper);
        layout.SetWrapWidth(wrap);
    }
};

} // namespace

TEST(TextLayout, ARowThatNeedsShapingIsPlacedByTheShaper) {
    // "ab " left to right, then "CBA^" shown as A^ B C from the left, " d".
    // A position stands at the trailing edge of the character before it:
    // after the blank (30) where the right-to-left run starts, after "A^"
    // at its left end (30).
    ShapedFixture f(u"ab CBA^ d\r\nplain", 0);
    const TTextLayout::TRow row = f.layout.FirstRow(0);
    ASSERT_NE(f.layout.Shaped(row), nullptr);
    const int expected[] = {0, 10, 20, 30, 50, 40, 30, 30, 70, 80};
    for (int pos = row.Start; pos <= row.End; ++pos) EXPECT_EQ(f.layout.X(row, pos), expected[pos]) << pos;
    // A point lands on the nearer edge of the cluster under it.
    EXPECT_EQ(f.layout.PosAtX(row, 32), 7); // left part of "A^": its trailing edge, after the mark
    EXPECT_EQ(f.layout.PosAtX(row, 38), 5); // right part of "A^": its leading edge, before the A
    EXPECT_EQ(f.layout.PosAtX(row, 58), 3);
    EXPECT_EQ(f.layout.PosAtX(row, 1000), row.End);
    // A plain row takes the width table and never asks the shaper.
    const int calls = f.shaper.Calls;
    const TTextLayout::TRow plain = f.layout.FirstRow(1);
    EXPECT_EQ(f.layout.Shaped(plain), nullptr);
    EXPECT_EQ(f.layout.X(plain, plain.End), 44);
    EXPECT_EQ(f.shaper.Calls, calls);
}

TEST(TextLayout, CaretStopsAndWrappingNeverSplitAClusterOrASurrogatePair) {
    const String text = u"xA^^B^C x\U0001F600y A^A^A^A^A^A^A^A^A^A^";
    for (int wrap : {0, 25, 40, 75}) {
        SCOPED_TRACE(wrap);
        ShapedFixture f(text, wrap);
        auto inside = [&](int pos) {
            return pos > 0 && pos < f.text.Length() &&
                   (f.text.At(pos) == u'^' || (f.text.At(pos) >= 0xDC00 && f.text.At(pos) <= 0xDFFF));
        };
        std::vector<int> forward{0}, backward{f.text.Length()};
        while (forward.back() < f.text.Length()) forward.push_back(f.layout.NextCaretStop(forward.back()));
        while (backward.back() > 0) backward.push_back(f.layout.PrevCaretStop(backward.back()));
        std::reverse(backward.begin(), backward.end());
        EXPECT_EQ(forward, backward);
        for (int pos : forward) EXPECT_FALSE(inside(pos)) << pos;
        TTextLayout::TRow row = f.layout.FirstRow(0);
        do {
            EXPECT_FALSE(inside(row.Start)) << "row at " << row.Start;
        } while (f.layout.NextRow(row));
    }
}

namespace {

// An unwrapped line of `repeats` times "ab CBA^ " (a plain word, then a
// right-to-left one with a mark), far longer than kShapeMax.
String LongShapedLine(int repeats) {
    String s;
    for (int i = 0; i < repeats; ++i) s += u"ab CBA^ ";
    return s;
}

// Walks the row's pieces from its start; checks that they tile the row, end
// after a blank that follows a lower-case Latin letter (but the last; the
// upper-case ones stand for a right-to-left script), and that every
// position stands where the piece's own shape puts it, from the piece's left
// end.
void ExpectPiecesTileTheRow(ShapedFixture& f, const TTextLayout::TRow& row) {
    int start = row.Start, x = 0;
    TFakeShaper reference;
    while (start < row.End) {
        const TTextLayout::TPiece piece = f.layout.PieceAt(row, start);
        ASSERT_EQ(piece.Start, start);
        ASSERT_EQ(piece.X, x);
        ASSERT_LE(piece.End - piece.Start, TTextLayout::kShapeMax);
        if (piece.End < row.End) {
            EXPECT_EQ(f.text.At(piece.End - 1), u' ') << piece.End;
            const Char letter = f.text.At(piece.End - 2);
            EXPECT_TRUE(letter >= u'a' && letter <= u'z') << piece.End;
        }
        ASSERT_NE(piece.Shape, nullptr);
        const String text = f.text.Substr(piece.Start, piece.End - piece.Start);
        TShapedText own;
        reference.Shape(text.data(), static_cast<int>(text.size()), TTabStops{}, 0, own);
        EXPECT_EQ(piece.Width, own.Width);
        for (int pos = piece.Start + 1; pos <= piece.End; pos += 7)
            ASSERT_EQ(f.layout.X(row, pos), piece.X + own.Trail[static_cast<size_t>(pos - piece.Start - 1)]) << pos;
        start = piece.End;
        x += own.Width;
    }
}

} // namespace

// A long row that needs shaping is laid out in pieces of at most kShapeMax
// units, only as far as asked: a position near its start costs one piece.
TEST(TextLayout, ALongRowIsShapedPieceByPieceOnlyAsFarAsAsked) {
    ShapedFixture f(LongShapedLine(3000), 0);
    const TTextLayout::TRow row = f.layout.FirstRow(0);
    ASSERT_EQ(row.End, 24000);
    EXPECT_EQ(f.layout.Shaped(row), nullptr);
    EXPECT_EQ(f.layout.X(row, 4), 30 + 20); // "ab ", then C's trailing (left) edge
    EXPECT_EQ(f.layout.PosAtX(row, 1), 0);
    EXPECT_LE(f.shaper.Units, TTextLayout::kShapeMax);
    ExpectPiecesTileTheRow(f, row);
    // Hit-testing and caret stops across the pieces.
    const TTextLayout::TPiece second = f.layout.PieceAt(row, f.layout.PieceAt(row, 0).End);
    // The second piece starts with the right-to-left word, after "ab ".
    ASSERT_EQ(f.text.At(second.Start), u'C');
    EXPECT_EQ(f.layout.PosAtX(row, second.X - 2), second.Start); // the blank's right half
    EXPECT_EQ(f.layout.PosAtX(row, second.X + 2), second.Start + 4); // "A^", shown first: its trailing edge
    EXPECT_EQ(f.layout.NextCaretStop(second.Start - 1), second.Start);
    EXPECT_EQ(f.layout.PrevCaretStop(second.Start + 4), second.Start + 2); // before the cluster "A^"
    EXPECT_EQ(f.layout.RowWidth(row), 3000 * 70);
}

// The row's pieces as "start@x" from its start to its end.
std::string PiecesOf(TTextLayout& layout, const TTextLayout::TRow& row) {
    std::string out;
    for (int pos = row.Start; pos < row.End;) {
        const TTextLayout::TPiece piece = layout.PieceAt(row, pos);
        out += std::to_string(piece.Start) + "@" + std::to_string(piece.X) + " ";
        pos = piece.End;
    }
    return out;
}

// An edit in a long row lays out again only the pieces whose stretch reaches
// it; the row then stands as a fresh layout lays it out.
TEST(TextLayout, AnEditInALongRowKeepsThePiecesBeforeIt) {
    ShapedFixture f(LongShapedLine(3000), 0);
    EXPECT_EQ(f.layout.RowWidth(f.layout.FirstRow(0)), 3000 * 70);
    // Past the first piece's end but in its stretch, a later blank after a
    // Latin letter: the first piece ends there now.
    const auto edits = {std::pair{4092, u"xy "}, std::pair{23001, u"xy "}, std::pair{12000, u"DE^ "},
                        std::pair{1, u"Q"}};
    for (const auto& [pos, text] : edits) {
        SCOPED_TRACE(pos);
        f.shaper.Units = 0;
        f.text.Insert(pos, text);
        const TTextLayout::TRow row = f.layout.FirstRow(0);
        const int width = f.layout.RowWidth(row);
        if (pos > 2 * TTextLayout::kShapeMax)
            EXPECT_LE(f.shaper.Units, row.End - (pos - 2 * TTextLayout::kShapeMax)) << "shaped again before the edit";
        ShapedFixture fresh(f.text.Substr(0, f.text.Length()), 0);
        const TTextLayout::TRow freshRow = fresh.layout.FirstRow(0);
        EXPECT_EQ(width, fresh.layout.RowWidth(freshRow));
        EXPECT_EQ(PiecesOf(f.layout, row), PiecesOf(fresh.layout, freshRow));
        ExpectPiecesTileTheRow(f, row);
    }
}

// A stretch the shaper refuses (too many runs) is taken in smaller pieces,
// wrapped or not; every position still stands somewhere on its row.
TEST(TextLayout, AStretchTheShaperRefusesIsTakenInSmallerPieces) {
    String text;
    for (int i = 0; i < 40; ++i) text += u"ab CD ";
    for (int wrap : {0, 300}) {
        SCOPED_TRACE(wrap);
        ShapedFixture f(text, wrap);
        f.shaper.MaxRuns = 20;
        f.layout.SetShaper(&f.shaper);
        TTextLayout::TRow row = f.layout.FirstRow(0);
        // Unwrapped, the row is refused whole; wrapped, its stretches are,
        // and the rows (of fewer runs) are shaped whole.
        if (wrap) EXPECT_GT(f.layout.RowCount(0), 1);
        do {
            EXPECT_EQ(f.layout.Shaped(row) == nullptr, wrap == 0);
            int x = 0;
            for (int pos = row.Start; pos < row.End;) {
                const TTextLayout::TPiece piece = f.layout.PieceAt(row, pos);
                ASSERT_NE(piece.Shape, nullptr) << pos;
                EXPECT_EQ(piece.X, x);
                x += piece.Width;
                pos = piece.End;
            }
            EXPECT_EQ(f.layout.RowWidth(row), x);
            if (wrap) EXPECT_LE(x, wrap + 10);
        } while (f.layout.NextRow(row));
    }
}
