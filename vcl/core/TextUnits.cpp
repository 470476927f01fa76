/*
 * Steps through a text by character, word, row, paragraph or page, and searches it. Positions are
 * offsets in UTF-16 units from 0 to the text's length, and out-of-range ones are clamped. Stepping
 * forward and back is the base: boundary tests, unit starts, range moves and expansion are built
 * on it. Line breaks and text come from the buffer, while wrapped rows, clusters and the page
 * height come from the rows object, so row and page answers change with the layout.
 */
#include "vcl/core/TextUnits.h"

#include <algorithm>
#include <vector>

namespace {

bool IsBreakUnit(Char c) { return c == u'\r' || c == u'\n'; }

} // namespace

// ---------------------------------------------------------------- characters and words

bool IsWordChar(Char c) {
    if (c <= u' ') return false;
    if (c < 0x80) return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
    // Past ASCII everything but these two blanks counts as a word character, surrogates included,
    // so a word step that starts on a character boundary never splits a pair.
    return c != 0x3000 && c != 0xA0;
}

int NextCharStop(const TTextBuffer& text, int pos) {
    if (pos >= text.Length()) return text.Length();
    Char c = text.At(pos);
    if (pos + 1 < text.Length()) {
        Char d = text.At(pos + 1);
        // A CR LF pair and a surrogate pair are each one step, so the caret never lands inside
        // them.
        if ((c == u'\r' && d == u'\n') || (IsHighSurrogate(c) && IsLowSurrogate(d))) return pos + 2;
    }
    return pos + 1;
}

int PrevCharStop(const TTextBuffer& text, int pos) {
    if (pos <= 0) return 0;
    Char c = text.At(pos - 1);
    if (pos >= 2) {
        Char before = text.At(pos - 2);
        if ((before == u'\r' && c == u'\n') || (IsHighSurrogate(before) && IsLowSurrogate(c))) return pos - 2;
    }
    return pos - 1;
}

// A word takes the blanks and punctuation after it, but stops before a line break, which is a step
// of its own. In "ab, cd" the stop after 0 is 4.
int NextWordStop(const TTextBuffer& text, int pos) {
    const int n = text.Length();
    if (pos < n && IsBreakUnit(text.At(pos))) return NextCharStop(text, pos);
    while (pos < n && IsWordChar(text.At(pos))) ++pos;
    while (pos < n && !IsWordChar(text.At(pos)) && !IsBreakUnit(text.At(pos))) ++pos;
    return pos;
}

// Mirrors NextWordStop: it passes the separators first, then the word before them, so in "ab, cd"
// 6 leads to 4 and 4 to 0.
int PrevWordStop(const TTextBuffer& text, int pos) {
    if (pos <= 0) return 0;
    if (IsBreakUnit(text.At(pos - 1))) return PrevCharStop(text, pos);
    while (pos > 0 && !IsWordChar(text.At(pos - 1)) && !IsBreakUnit(text.At(pos - 1))) --pos;
    while (pos > 0 && IsWordChar(text.At(pos - 1))) --pos;
    return pos;
}

// ---------------------------------------------------------------- search

namespace {

// Searches one contiguous piece; `base` is the text position of piece[0].
int FindIn(StringView piece, int base, StringView what, bool backward, const Char* fold) {
    if (piece.size() < what.size()) return -1;
    // With a fold table two units match when their entries are equal, so the table must have an
    // entry for every unit that can occur; null compares exactly.
    auto same = [fold](Char a, Char b) { return fold ? fold[a] == fold[b] : a == b; };
    auto it = backward ? std::find_end(piece.begin(), piece.end(), what.begin(), what.end(), same)
                       : std::search(piece.begin(), piece.end(), what.begin(), what.end(), same);
    return it == piece.end() ? -1 : base + static_cast<int>(it - piece.begin());
}

} // namespace

// The range lies in at most two contiguous pieces (either side of the
// buffer's gap); a match may also straddle the gap, which a small copy of
// its surroundings finds.
int FindText(const TTextBuffer& text, int from, int to, StringView what, bool backward, const Char* fold) {
    const int m = static_cast<int>(what.size());
    from = std::clamp(from, 0, text.Length());
    to = std::clamp(to, from, text.Length());
    if (m == 0 || to - from < m) return -1;
    const auto [first, second] = text.Spans(from, to - from);
    const int secondAt = from + static_cast<int>(first.size());
    int straddle = -1;
    if (!second.empty()) {
        // At most m - 1 units are taken from either side, too few to hold a match alone, so a hit
        // here must cross the gap. With m = 3 and the gap at 10, the copy is 8 to 12 and a match
        // can start at 8 or 9.
        const int a = std::max(from, secondAt - (m - 1)), b = std::min(to, secondAt + (m - 1));
        straddle = FindIn(text.Substr(a, b - a), a, what, backward, fold);
    }
    // The pieces are tried in the order of the search, so the first hit is the last match going
    // backward and the first going forward.
    if (backward) {
        if (int at = FindIn(second, secondAt, what, true, fold); at >= 0) return at;
        if (straddle >= 0) return straddle;
        return FindIn(first, from, what, true, fold);
    }
    if (int at = FindIn(first, from, what, false, fold); at >= 0) return at;
    if (straddle >= 0) return straddle;
    return FindIn(second, secondAt, what, false, fold);
}

// ---------------------------------------------------------------- units

bool TTextUnits::EndsWithBreak() const {
    const int n = FText.Length();
    return n > 0 && IsBreakUnit(FText.At(n - 1));
}

// Tells whether an empty unit stands at the very end of the text, as the empty line after a final
// break does. UnitStart and Move rely on it to decide whether the end is a place a unit can start.
bool TTextUnits::EmptyUnitAtEnd(TTextUnit unit) {
    const int n = FText.Length();
    if (n == 0) return true;
    switch (unit) {
    case TTextUnit::Word:
    case TTextUnit::Line:
    case TTextUnit::Paragraph: return EndsWithBreak();
    case TTextUnit::Page: return EndsWithBreak() && PageAt(n).Start == n;
    default: return false;
    }
}

int TTextUnits::NextRowStart(int pos) {
    const TTextRows::TSpan row = FRows.RowAt(pos);
    const int line = FText.LineFromPos(row.Start);
    // A row ending short of its line's end was wrapped, and the next row starts right there;
    // otherwise the line break has to be skipped.
    if (row.End < FText.LineEnd(line)) return row.End;
    return line + 1 < FText.LineCount() ? FText.LineStart(line + 1) : FText.Length();
}

// Expects the start of a row. Inside a line the unit before it belongs to the row above; at a
// line's start the row above is the last one of the previous line, found from that line's end.
int TTextUnits::PrevRowStart(int rowStart) {
    if (rowStart <= 0) return 0;
    const int line = FText.LineFromPos(rowStart);
    if (rowStart > FText.LineStart(line)) return FRows.RowAt(rowStart - 1).Start;
    return FRows.RowAt(FText.LineEnd(line - 1)).Start;
}

int TTextUnits::StepRows(int rowStart, int rows) {
    for (; rows > 0 && rowStart < FText.Length(); --rows) rowStart = NextRowStart(rowStart);
    for (; rows < 0 && rowStart > 0; ++rows) rowStart = PrevRowStart(rowStart);
    return rowStart;
}

// Pages are runs of the view's rows before and after its top row, as far as
// kPageReach pages away (the first page may be cut short by the text's
// start); further, a page is the row holding pos and those after it.
TTextUnits::TPage TTextUnits::PageAt(int pos) {
    const int page = std::max(1, FRows.PageRows());
    const int top = FRows.TopRowStart();
    const int row = FRows.RowAt(pos).Start;
    const int reach = kPageReach * page;
    int k = 0, at = row;
    if (row >= top) {
        while (at > top && k < reach) at = PrevRowStart(at), ++k;
    } else {
        while (at < top && k < reach) at = NextRowStart(at), --k;
    }
    // The top row was not met within reach, so the page is counted from this row and FromTop is
    // false, which Prev takes into account.
    if (at != top) return TPage{row, StepRows(row, page), false};
    // The remainder is made non-negative for rows above the top. With 10 rows a page, the row just
    // above the top has k = -1 and into = 9, so its page starts 9 rows before it and ends at the
    // top row.
    const int into = ((k % page) + page) % page;
    return TPage{StepRows(row, -into), StepRows(row, page - into), true};
}

int TTextUnits::Next(TTextUnit unit, int pos) {
    const int n = FText.Length();
    if (pos >= n) return n;
    pos = std::max(pos, 0);
    switch (unit) {
    case TTextUnit::Character: return NextCharStop(FText, pos);
    case TTextUnit::Format: {
        const int line = FText.LineFromPos(pos);
        const int end = FText.LineEnd(line);
        // From the line's end the break is crossed in one step; Prev makes the same step back,
        // from a line's start to the previous line's end.
        if (pos >= end) return line + 1 < FText.LineCount() ? FText.LineStart(line + 1) : n;
        const int next = std::min(FRows.NextClusterStop(pos), end);
        // Falls back to a character step when the rows give no stop further on, so that callers
        // looping on Next always advance.
        return next > pos ? next : NextCharStop(FText, pos);
    }
    case TTextUnit::Word: return NextWordStop(FText, pos);
    case TTextUnit::Line: return NextRowStart(pos);
    case TTextUnit::Paragraph: {
        const int line = FText.LineFromPos(pos);
        return line + 1 < FText.LineCount() ? FText.LineStart(line + 1) : n;
    }
    case TTextUnit::Page: return PageAt(pos).End;
    case TTextUnit::Document: return n;
    }
    return n;
}

int TTextUnits::Prev(TTextUnit unit, int pos) {
    if (pos <= 0) return 0;
    pos = std::min(pos, FText.Length());
    switch (unit) {
    case TTextUnit::Character: return PrevCharStop(FText, pos);
    case TTextUnit::Format: {
        const int line = FText.LineFromPos(pos);
        const int start = FText.LineStart(line), end = FText.LineEnd(line);
        if (pos <= start) return line > 0 ? FText.LineEnd(line - 1) : 0;
        // Here pos lies between the halves of a line break, and goes back to before it.
        if (pos > end) return end;
        const int prev = std::max(FRows.PrevClusterStop(pos), start);
        return prev < pos ? prev : PrevCharStop(FText, pos);
    }
    case TTextUnit::Word: return PrevWordStop(FText, pos);
    case TTextUnit::Line: {
        const int start = FRows.RowAt(pos).Start;
        return start < pos ? start : PrevRowStart(pos);
    }
    case TTextUnit::Paragraph: {
        const int line = FText.LineFromPos(pos);
        const int start = FText.LineStart(line);
        // Being at a line's start with pos above 0 means there is a line before this one.
        return start < pos ? start : FText.LineStart(line - 1);
    }
    case TTextUnit::Page: {
        const TPage page = PageAt(pos);
        if (page.Start < pos) return page.Start;
        // Pages counted from the top row meet edge to edge, so the unit before pos lies in the
        // previous page. Others start at whatever row is asked about, so a page's worth of rows is
        // stepped back instead.
        return page.FromTop ? PageAt(pos - 1).Start : StepRows(pos, -std::max(1, FRows.PageRows()));
    }
    case TTextUnit::Document: return 0;
    }
    return 0;
}

bool TTextUnits::IsBoundary(TTextUnit unit, int pos) {
    if (pos <= 0 || pos >= FText.Length()) return true;
    switch (unit) {
    case TTextUnit::Line: return FRows.RowAt(pos).Start == pos;
    case TTextUnit::Paragraph: return FText.LineStart(FText.LineFromPos(pos)) == pos;
    case TTextUnit::Page: return PageAt(pos).Start == pos;
    case TTextUnit::Document: return false;
    // A boundary survives a step back and forth. In "ab cd" by words, 3 goes to 0 and returns to
    // 3, but 2 goes to 0 and also returns to 3, so it is none.
    default: return Next(unit, Prev(unit, pos)) == pos;
    }
}

int TTextUnits::UnitStart(TTextUnit unit, int pos) {
    const int n = FText.Length();
    // At the end pos belongs to the last unit, unless an empty one stands there.
    if (pos >= n) return EmptyUnitAtEnd(unit) ? n : Prev(unit, n);
    pos = std::max(pos, 0);
    switch (unit) {
    case TTextUnit::Line: return FRows.RowAt(pos).Start;
    case TTextUnit::Paragraph: return FText.LineStart(FText.LineFromPos(pos));
    case TTextUnit::Page: return PageAt(pos).Start;
    case TTextUnit::Document: return 0;
    default: return IsBoundary(unit, pos) ? pos : Prev(unit, pos);
    }
}

// Returns the steps really taken, negative going back; they fall short of count when the text runs
// out.
int TTextUnits::MoveEndpoint(TTextUnit unit, int& pos, int count) {
    const int n = FText.Length();
    pos = std::clamp(pos, 0, n);
    int moved = 0;
    for (; moved < count && pos < n; ++moved) pos = Next(unit, pos);
    for (; moved > count && pos > 0; --moved) pos = Prev(unit, pos);
    return moved;
}

// An empty range moves as a caret. Any other shrinks to the single unit at its start and moves by
// whole units; if no step is possible, both ends are left as they were.
int TTextUnits::Move(TTextUnit unit, int& start, int& end, int count) {
    if (count == 0) return 0;
    if (start == end) {
        int pos = start;
        const int moved = MoveEndpoint(unit, pos, count);
        start = end = pos;
        return moved;
    }
    const int n = FText.Length();
    int pos = UnitStart(unit, start);
    int moved = 0;
    // Forward it lands only on unit starts: the text's end is one only
    // where an empty unit stands there.
    for (; moved < count && pos < n; ++moved) {
        const int next = Next(unit, pos);
        // Stepping to the end would leave no unit to cover. In "ab cd", moving 0 to 2 by five
        // words takes one step, to 3, and the range becomes 3 to 5.
        if (next >= n && !EmptyUnitAtEnd(unit)) break;
        pos = next;
    }
    for (; moved > count && pos > 0; --moved) pos = Prev(unit, pos);
    if (moved == 0) return 0;
    start = pos;
    end = pos >= n ? n : Next(unit, pos);
    return moved;
}

void TTextUnits::Expand(TTextUnit unit, int& start, int& end) {
    // A range already made of whole units is kept, even when it spans several; any other becomes
    // the one unit holding its start, as 1 to 2 in "ab cd" becomes 0 to 3 by words.
    if (start < end && UnitStart(unit, start) == start && IsBoundary(unit, end)) return;
    start = UnitStart(unit, start);
    end = start >= FText.Length() ? start : Next(unit, start);
}
