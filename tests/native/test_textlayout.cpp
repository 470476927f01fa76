// Row layout: where lines wrap, how rows are walked, and that rows kept for
// long lines stay exactly what a fresh layout gives after edits.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "vcl/core/TextLayout.h"

namespace {

// Every character 10 px wide, but 'i' (4) and 'W' (16).
class TFixedWidths : public TCharWidths {
protected:
    void MeasureBlock(char32_t first, uint16_t* out) override {
        for (int i = 0; i < 256; ++i) out[i] = static_cast<uint16_t>(WidthOf(first + static_cast<char32_t>(i)));
    }
    int MeasureOne(char32_t) override { return 20; }

private:
    static int WidthOf(char32_t c) { return c == U'i' ? 4 : c == U'W' ? 16 : 10; }
};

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

int Width(const String& s) {
    int w = 0;
    for (Char c : s) w += c == u'i' ? 4 : c == u'W' ? 16 : 10;
    return w;
}

TEST(TextLayout, RowsBreakAfterBlanksAndSplitOnlyWordsWiderThanARow) {
    const String text = u"the quick brown fox jumps over the lazy dog iiiiiiii "
                        u"WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW end\r\nsecond line\r\n";
    for (int wrap : {35, 60, 95, 130, 200, 1000}) {
        SCOPED_TRACE(wrap);
        Fixture f(text, wrap);
        String joined;
        int line = 0;
        for (const auto& r : f.Rows()) {
            const String row = f.Of(r);
            String trimmed = row;
            while (!trimmed.empty() && trimmed.back() == u' ') trimmed.pop_back();
            const bool last = r.End == f.text.LineEnd(r.Line);
            if (trimmed.size() > 1) EXPECT_LE(Width(trimmed), wrap) << StringToUtf8(row);
            if (!last) {
                if (row.back() != u' ') {
                    // Split inside a word: only a word wider than the row, and
                    // only once the row is full.
                    EXPECT_EQ(trimmed.find(u' '), String::npos) << StringToUtf8(row);
                    EXPECT_GT(Width(row + f.text.At(r.End)), wrap) << StringToUtf8(row);
                } else {
                    // The next word did not fit.
                    int e = r.End;
                    String next;
                    while (e < f.text.LineEnd(r.Line) && f.text.At(e) != u' ') next += f.text.At(e++);
                    EXPECT_GT(Width(row + next), wrap) << StringToUtf8(row) << "|" << StringToUtf8(next);
                }
            }
            if (r.Line != line) {
                joined += u"\r\n";
                line = r.Line;
            }
            joined += row;
        }
        EXPECT_EQ(joined, text);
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
            f.layout.TextChanged(pos, 0, 0, 0);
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

// A row without a blank ends where the next character does not fit, so its
// end depends on the whole of that character: an edit inside a surrogate
// pair that starts the next row changes it (here the pair, 20 px, becomes a
// lone surrogate of 10 px, which fits after "iiiii").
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
        Fixture f(line, 30);
        const auto rows = f.Rows();
        f.layout.LastRow(0); // every row of the long line kept
        const auto pairRow = std::find_if(rows.begin() + rows.size() / 2, rows.end(), [&](const auto& r) {
            return r.Index > 0 && f.text.At(r.Start) >= 0xD800 && f.text.At(r.Start) <= 0xDBFF;
        });
        ASSERT_NE(pairRow, rows.end());
        const int pos = pairRow->Start + 1;
        f.text.Replace(pos, edit.Removed, edit.Inserted);
        f.layout.TextChanged(pos, 0, 0, 0);
        Fixture fresh(f.text.Text(), 30);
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
    f.layout.TextChanged(2, 1, 0, 0); // the line of pos 2 before and after the edit
    Fixture fresh(f.text.Text(), 100);
    EXPECT_EQ(f.Rows(), fresh.Rows());
}

TEST(TextLayout, LineBreaksAddedOrRemovedMoveTheKeptRows) {
    String longLine;
    while (longLine.size() < 6000) longLine += u"some words here ";
    Fixture f(u"first\r\n" + longLine + u"\r\nlast", 100);
    f.layout.LastRow(1);
    f.text.Insert(0, u"new\r\n");
    f.layout.TextChanged(0, 0, 0, 1);
    Fixture fresh(f.text.Text(), 100);
    EXPECT_EQ(f.Rows(), fresh.Rows());
    f.text.Erase(3, 2);
    f.layout.TextChanged(3, 0, 1, 0);
    Fixture fresh2(f.text.Text(), 100);
    EXPECT_EQ(f.Rows(), fresh2.Rows());
}

} // namespace
