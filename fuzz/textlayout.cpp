// Fuzz target: the memo's row layout. One layout is kept over a text buffer
// while the text is edited, the wrap and tab widths change and rows are
// asked for as a view asks for them (a position's row, walks up and down, a
// line's last row); after each step its answers are compared with those of
// a layout made afresh over the same text with the same settings.
//
// The kept layout holds the rows of long lines between edits and drops only
// those an edit can have changed; that is what can go wrong, so the texts
// grow lines of more than 4,096 units (the length from which rows are kept)
// through pastes of a piece repeated.
//
// After each step: the rows of the positions around the edit and of a few
// drawn at random, a few rows up and down from the edit. After steps 8, 16,
// 32 ... and at the end of the input: every row of the text, which must also
// tile each line, never split a surrogate pair, and fit the wrap width but
// for hanging blanks and rows of one character.
//
// Input: a wrap width byte and a tab width byte, then operations, each an
// opcode byte (the kind in the low three bits) and what it reads: positions
// as two little-endian bytes and lengths as one byte, taken modulo what is
// in range; text as a count byte and one byte per unit, from an alphabet of
// letters of three widths, the breaking characters (space, tab, ideographic
// space), breaks, a combining mark, an ideograph, surrogate halves and a few
// characters that look like breaks but do not break.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "vcl/core/TextLayout.h"

using fuzz::Show;
using TRow = TTextLayout::TRow;

namespace {

constexpr size_t kMaxText = 12 * 1024;
constexpr size_t kMaxPiece = 16;
constexpr int kFirstFullCheck = 8;
constexpr int kProbes = 4;
constexpr int kWalk = 3;

constexpr Char kAlphabet[] = {u'a',  u'W',   u'i',   u' ',   u' ',   u'\t', 0x3000, u'\r',
                              u'\n', 0x0301, 0x4E00, 0xD83D, 0xDE00, u'-',  0x00A0, 0x200B};

// Widths of a proportional font with a zero-width mark; characters outside
// the Basic Multilingual Plane are wider than any inside.
class TFuzzWidths : public TCharWidths {
protected:
    void MeasureBlock(char32_t first, uint16_t* out) override {
        for (char32_t i = 0; i < 256; ++i) out[i] = static_cast<uint16_t>(WidthOf(first + i));
    }
    int MeasureOne(char32_t) override { return 14; }

private:
    static int WidthOf(char32_t c) {
        switch (c) {
        case U'a': return 5;
        case U'W': return 11;
        case U'i': return 2;
        case U' ': return 3;
        case U'-': return 4;
        case 0x00A0: return 3;
        case 0x0301: return 0;
        case 0x200B: return 0;
        case 0x3000: return 12;
        case 0x4E00: return 12;
        default: return 7;
        }
    }
};

String Piece(fuzz::Input& in) { return fuzz::TakePiece(in, kAlphabet, kMaxPiece); }

int Position(fuzz::Input& in, int length) { return fuzz::TakePosition(in, length); }

std::string ShowRow(const TRow& r) {
    return "row " + std::to_string(r.Index) + " of line " + std::to_string(r.Line) + " [" + std::to_string(r.Start) +
           ", " + std::to_string(r.End) + ")";
}

struct Step {
    int Index = 0;
    const char* Kind = "";
    int Pos = 0;
    int Len = 0;
    String Text;
    size_t Units = 0; // pastes and assignments: the units inserted
    int Wrap = 0;
    int Tab = 0;

    std::string Describe(const TTextBuffer& b) const {
        return "step " + std::to_string(Index) + " (" + Kind + " at " + std::to_string(Pos) + ", removing " +
               std::to_string(Len) + ", inserting " + (Units ? std::to_string(Units) + " units" : Show(Text)) +
               "; wrap " + std::to_string(Wrap) + ", tab " + std::to_string(Tab) + "), text now " + Show(b.Text());
    }
};

using fuzz::Draws;

// Shared by every input: it only caches widths that never change.
TFuzzWidths& Widths() {
    static TFuzzWidths widths;
    return widths;
}

struct Subject {
    TTextBuffer Text;
    TCharWidths& Widths = ::Widths();
    TTextLayout Kept{Text, Widths};

    // A layout that has seen nothing but the text as it is now.
    // (Held by pointer: a layout is a client of its buffer and stays put.)
    std::unique_ptr<TTextLayout> Fresh() {
        auto fresh = std::make_unique<TTextLayout>(Text, Widths);
        fresh->SetWrapWidth(Kept.WrapWidth());
        fresh->SetTabWidth(Kept.TabWidth());
        return fresh;
    }

    // The edit as the memo makes it: the buffer tells the layout.
    void Replace(int pos, int len, StringView text) { Text.Replace(pos, len, text); }
};

void CheckRowAt(Subject& s, TTextLayout& fresh, int p, const Step& step) {
    for (bool atRowEnd : {false, true}) {
        const TRow kept = s.Kept.RowAt(p, atRowEnd);
        const TRow made = fresh.RowAt(p, atRowEnd);
        FUZZ_CHECK(kept == made, step.Describe(s.Text) + ": position " + std::to_string(p) +
                                     (atRowEnd ? " (at row end)" : "") + " in " + ShowRow(kept) + ", afresh " +
                                     ShowRow(made));
    }
}

// A few rows each way from the row of p, walked in both layouts.
void CheckWalk(Subject& s, TTextLayout& fresh, int p, const Step& step) {
    TRow kept = s.Kept.RowAt(p);
    TRow made = fresh.RowAt(p);
    for (int i = 0; i < kWalk && kept == made; ++i) {
        const bool moved = s.Kept.NextRow(kept);
        FUZZ_CHECK(moved == fresh.NextRow(made) && kept == made, step.Describe(s.Text) + ": next row from position " +
                                                                     std::to_string(p) + ": " + ShowRow(kept) +
                                                                     ", afresh " + ShowRow(made));
    }
    kept = s.Kept.RowAt(p);
    made = fresh.RowAt(p);
    for (int i = 0; i < kWalk; ++i) {
        const bool moved = s.Kept.PrevRow(kept);
        FUZZ_CHECK(moved == fresh.PrevRow(made) && kept == made,
                   step.Describe(s.Text) + ": previous row from position " + std::to_string(p) + ": " + ShowRow(kept) +
                       ", afresh " + ShowRow(made));
    }
}

void CheckStep(Subject& s, const Step& step, int inserted, Draws& draws) {
    const auto freshLayout = s.Fresh();
    TTextLayout& fresh = *freshLayout;
    const int length = s.Text.Length();
    for (int p = std::max(0, step.Pos - 2); p <= std::min(length, step.Pos + inserted + 2); ++p) {
        CheckRowAt(s, fresh, p, step);
        // A long paste: its ends are what matters.
        if (p == step.Pos + 2 && step.Pos + inserted - 2 > p) p = step.Pos + inserted - 2;
    }
    for (int i = 0; i < kProbes; ++i)
        CheckRowAt(s, fresh, static_cast<int>(draws.Next(static_cast<uint32_t>(length) + 3)) - 1, step);
    CheckWalk(s, fresh, step.Pos, step);
    CheckWalk(s, fresh, std::min(length, step.Pos + inserted), step);
}

// What every row must be, whoever laid it out.
void CheckRowShape(Subject& s, TTextLayout& layout, const TRow& r, const Step& step) {
    const auto where = [&] { return step.Describe(s.Text) + ": " + ShowRow(r); };
    const TTextBuffer& t = s.Text;
    FUZZ_CHECK(r.Start >= t.LineStart(r.Line) && r.Start <= r.End && r.End <= t.LineEnd(r.Line), where());
    FUZZ_CHECK(r.End > r.Start || (r.Index == 0 && r.Start == t.LineEnd(r.Line)), where() + ": an empty row");
    if (r.Index > 0) FUZZ_CHECK(!(IsLowSurrogate(t.At(r.Start)) && IsHighSurrogate(t.At(r.Start - 1))), where() + ": splits a pair");
    const int wrap = layout.WrapWidth();
    if (wrap == 0) {
        FUZZ_CHECK(r.Index == 0 && r.Start == t.LineStart(r.Line) && r.End == t.LineEnd(r.Line), where());
        return;
    }
    // As wide as the row may be, blanks and all, or one character wider.
    int units = 0;
    if (r.End > r.Start) TTextLayout::CodePointAt(t, r.Start, r.End, units);
    FUZZ_CHECK(layout.X(r, r.End) <= wrap || r.End - r.Start == units,
               where() + ": " + std::to_string(layout.X(r, r.End)) + " px wide");
}

// Every row of the text in both layouts.
void CheckAll(Subject& s, const Step& step) {
    const TTextBuffer& t = s.Text;
    const auto freshLayout = s.Fresh();
    TTextLayout& fresh = *freshLayout;
    TRow kept = s.Kept.FirstRow(0);
    TRow made = fresh.FirstRow(0);
    FUZZ_CHECK(made.Start == 0 && made.Index == 0, step.Describe(t) + ": the first row is " + ShowRow(made));
    for (;;) {
        FUZZ_CHECK(kept == made, step.Describe(t) + ": " + ShowRow(kept) + ", afresh " + ShowRow(made));
        CheckRowShape(s, fresh, made, step);
        const TRow before = made;
        const bool more = s.Kept.NextRow(kept);
        FUZZ_CHECK(more == fresh.NextRow(made), step.Describe(t) + ": rows end after " + ShowRow(before));
        if (!more) break;
        // The rows tile each line and follow each other line by line.
        const bool sameLine = made.Line == before.Line;
        FUZZ_CHECK(sameLine ? made.Index == before.Index + 1 && made.Start == before.End
                            : made.Line == before.Line + 1 && made.Index == 0 && before.End == t.LineEnd(before.Line) &&
                                  made.Start == t.LineStart(made.Line),
                   step.Describe(t) + ": " + ShowRow(made) + " after " + ShowRow(before));
    }
    FUZZ_CHECK(made.Line == t.LineCount() - 1 && made.End == t.Length(),
               step.Describe(t) + ": the last row is " + ShowRow(made));
    for (int l = 0; l < t.LineCount(); ++l) {
        FUZZ_CHECK(s.Kept.RowCount(l) == fresh.RowCount(l), step.Describe(t) + ", line " + std::to_string(l));
        FUZZ_CHECK(s.Kept.LastRow(l) == fresh.LastRow(l), step.Describe(t) + ", line " + std::to_string(l));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    Subject s;
    Draws draws;
    Step step;
    s.Kept.SetWrapWidth(in.Byte());
    s.Kept.SetTabWidth(1 + in.Byte() % 64);
    for (; !in.Empty(); ++step.Index) {
        const uint8_t op = in.Byte();
        const int length = s.Text.Length();
        step.Units = 0;
        step.Text.clear();
        step.Pos = step.Len = 0;
        int inserted = 0;
        switch (op & 7) {
        case 0: {
            // A new text: short lines, then a piece.
            String text;
            const int lines = in.Byte() % 64;
            for (int i = 0; i < lines; ++i) text += i % 3 == 0 ? u"a W\r\n" : i % 3 == 1 ? u"\r" : u"ii\t\n";
            text += Piece(in);
            step.Kind = "assign";
            step.Units = text.size();
            s.Text.Assign(std::move(text));
            s.Kept.Invalidate();
            break;
        }
        case 1:
        case 2: {
            step.Kind = "replace";
            step.Pos = Position(in, length);
            step.Len = in.Byte() % (length - step.Pos + 1);
            step.Text = Piece(in);
            if (static_cast<size_t>(s.Text.Length()) + step.Text.size() > kMaxText) continue;
            s.Replace(step.Pos, step.Len, step.Text);
            inserted = static_cast<int>(step.Text.size());
            break;
        }
        case 3: {
            // A piece repeated: long lines, or many short ones.
            step.Kind = "paste";
            step.Pos = Position(in, length);
            const String unit = Piece(in);
            const int times = in.Byte() * 8;
            String text;
            for (int i = 0; i < times && text.size() + static_cast<size_t>(s.Text.Length()) + unit.size() <= kMaxText;
                 ++i)
                text += unit;
            s.Replace(step.Pos, 0, text);
            step.Units = text.size();
            inserted = static_cast<int>(text.size());
            break;
        }
        case 4: {
            step.Kind = "wrap width";
            s.Kept.SetWrapWidth(in.Byte());
            break;
        }
        case 5: {
            step.Kind = "tab width";
            s.Kept.SetTabWidth(1 + in.Byte() % 64);
            break;
        }
        case 6: {
            // What a view asks when it shows or moves to a position: the
            // rows of a long line are then kept up to there.
            step.Kind = "row at";
            step.Pos = Position(in, length);
            TRow r = s.Kept.RowAt(step.Pos, in.Byte() & 1);
            const uint8_t moves = in.Byte();
            for (int i = 0; i < moves % 8; ++i)
                if (!(moves & 8 ? s.Kept.PrevRow(r) : s.Kept.NextRow(r))) break;
            break;
        }
        default: {
            step.Kind = "last row";
            step.Pos = Position(in, length);
            s.Kept.LastRow(s.Text.LineFromPos(step.Pos));
            break;
        }
        }
        step.Wrap = s.Kept.WrapWidth();
        step.Tab = s.Kept.TabWidth();
        const int done = step.Index + 1;
        if (done >= kFirstFullCheck && (done & (done - 1)) == 0)
            CheckAll(s, step);
        else
            CheckStep(s, step, inserted, draws);
    }
    CheckAll(s, step);
    return 0;
}
