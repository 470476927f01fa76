#include "vcl/core/TextLayout.h"

#include <algorithm>
#include <cassert>

namespace {

// Lines shorter than this are wrapped afresh whenever they are asked about
// (a few thousand additions); longer ones keep their rows.
constexpr int kKeepFrom = 4096;
// How many long lines keep their rows at once.
constexpr size_t kKeptLines = 8;

bool IsHigh(Char c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(Char c) { return c >= 0xDC00 && c <= 0xDFFF; }

} // namespace

// ---------------------------------------------------------------- TCharWidths

void TCharWidths::Reset() {
    FLoaded.fill(false);
    FOther.clear();
}

void TCharWidths::LoadBlock(size_t block) {
    MeasureBlock(static_cast<char32_t>(block << 8), FBmp.data() + (block << 8));
    FLoaded[block] = true;
}

int TCharWidths::WidthOutsideBmp(char32_t c) {
    auto it = FOther.find(c);
    if (it != FOther.end()) return it->second;
    int w = MeasureOne(c);
    FOther.emplace(c, w);
    return w;
}

// ---------------------------------------------------------------- TTextLayout

TTextLayout::TTextLayout(const TTextBuffer& text, TCharWidths& widths) : FText(text), FWidths(widths) {}

void TTextLayout::SetWrapWidth(int width) {
    width = std::max(0, width);
    if (width == FWrapWidth) return;
    FWrapWidth = width;
    Invalidate();
}

void TTextLayout::SetTabWidth(int width) {
    width = std::max(1, width);
    if (width == FTabWidth) return;
    FTabWidth = width;
    Invalidate();
}

void TTextLayout::Invalidate() {
    FKept.clear();
    FScratch = TLineRows{};
    FScratch.Line = -1;
}

char32_t TTextLayout::CodePointAt(const TTextBuffer& text, int pos, int end, int& units) {
    Char c = text.At(pos);
    if (IsHigh(c) && pos + 1 < end) {
        Char d = text.At(pos + 1);
        if (IsLow(d)) {
            units = 2;
            return 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (static_cast<char32_t>(d) - 0xDC00);
        }
    }
    units = 1;
    return c;
}

// Greedy: a row takes characters while they fit. When one does not, the row
// ends after the last blank in it, so a word that fits on a row is never
// split; a row without a blank breaks before the character that overflows.
// Blanks never overflow: they hang past the row's end.
int TTextLayout::WrapRow(int from, int lineEnd) {
    if (FWrapWidth <= 0) return lineEnd;
    int x = 0;
    int lastBreak = -1;
    int pos = from;
    while (pos < lineEnd) {
        Char c = FText.At(pos);
        if (c == u'\t') {
            x = (x / FTabWidth + 1) * FTabWidth;
            lastBreak = ++pos;
            continue;
        }
        int units = 1;
        char32_t cp = IsHigh(c) ? CodePointAt(FText, pos, lineEnd, units) : c;
        if (IsBreakAfter(c)) {
            x += FWidths.Width(cp);
            lastBreak = ++pos;
            continue;
        }
        int w = FWidths.Width(cp);
        if (x + w > FWrapWidth && pos > from) return lastBreak > from ? lastBreak : pos;
        x += w;
        pos += units;
    }
    return lineEnd;
}

TTextLayout::TLineRows& TTextLayout::Rows(int line, int upTo) {
    const int start = FText.LineStart(line);
    const int length = FText.LineEnd(line) - start;
    TLineRows* rows = nullptr;
    if (length >= kKeepFrom && FWrapWidth > 0) {
        for (auto& kept : FKept)
            if (kept->Line == line) rows = kept.get();
        if (!rows) {
            if (FKept.size() >= kKeptLines) {
                auto oldest = std::min_element(FKept.begin(), FKept.end(),
                                               [](const auto& a, const auto& b) { return a->Used < b->Used; });
                FKept.erase(oldest);
            }
            FKept.push_back(std::make_unique<TLineRows>());
            rows = FKept.back().get();
            rows->Line = line;
        }
    } else {
        rows = &FScratch;
        if (rows->Line != line) {
            rows->Line = line;
            rows->Starts.clear();
            rows->Complete = false;
        }
        // A short line is cheap to wrap whole; the scratch holds whatever
        // line was asked about last and is never kept across edits.
        upTo = -1;
    }
    rows->Used = ++FClock;
    if (rows->Starts.empty()) rows->Starts.push_back(0);
    Extend(*rows, upTo);
    return *rows;
}

void TTextLayout::Extend(TLineRows& rows, int upTo) {
    if (rows.Complete) return;
    const int start = FText.LineStart(rows.Line);
    const int end = FText.LineEnd(rows.Line);
    while (upTo < 0 || rows.Starts.back() <= upTo) {
        int next = WrapRow(start + rows.Starts.back(), end);
        if (next >= end) {
            rows.Complete = true;
            return;
        }
        rows.Starts.push_back(next - start);
    }
}

TTextLayout::TRow TTextLayout::MakeRow(TLineRows& rows, int index) {
    const int start = FText.LineStart(rows.Line);
    TRow r;
    r.Line = rows.Line;
    r.Index = index;
    r.Start = start + rows.Starts[static_cast<size_t>(index)];
    if (static_cast<size_t>(index) + 1 < rows.Starts.size())
        r.End = start + rows.Starts[static_cast<size_t>(index) + 1];
    else
        r.End = FText.LineEnd(rows.Line);
    return r;
}

TTextLayout::TRow TTextLayout::RowAt(int pos, bool atRowEnd) {
    pos = std::clamp(pos, 0, FText.Length());
    const int line = FText.LineFromPos(pos);
    const int rel = std::min(pos, FText.LineEnd(line)) - FText.LineStart(line);
    TLineRows& rows = Rows(line, rel);
    // The last row starting at or before rel.
    auto it = std::upper_bound(rows.Starts.begin(), rows.Starts.end(), rel);
    int index = static_cast<int>(it - rows.Starts.begin()) - 1;
    if (atRowEnd && index > 0 && rows.Starts[static_cast<size_t>(index)] == rel) --index;
    return MakeRow(rows, index);
}

TTextLayout::TRow TTextLayout::FirstRow(int line) { return MakeRow(Rows(line, 0), 0); }

TTextLayout::TRow TTextLayout::LastRow(int line) {
    TLineRows& rows = Rows(line, -1);
    return MakeRow(rows, static_cast<int>(rows.Starts.size()) - 1);
}

int TTextLayout::RowCount(int line) { return static_cast<int>(Rows(line, -1).Starts.size()); }

bool TTextLayout::NextRow(TRow& row) {
    if (row.End < FText.LineEnd(row.Line)) {
        const int rel = row.End - FText.LineStart(row.Line);
        TLineRows& rows = Rows(row.Line, rel);
        row = MakeRow(rows, row.Index + 1);
        return true;
    }
    if (row.Line + 1 >= FText.LineCount()) return false;
    row = FirstRow(row.Line + 1);
    return true;
}

bool TTextLayout::PrevRow(TRow& row) {
    if (row.Index > 0) {
        TLineRows& rows = Rows(row.Line, row.Start - FText.LineStart(row.Line));
        row = MakeRow(rows, row.Index - 1);
        return true;
    }
    if (row.Line == 0) return false;
    row = LastRow(row.Line - 1);
    return true;
}

int TTextLayout::X(const TRow& row, int pos) {
    int x = 0;
    for (int p = row.Start; p < pos && p < row.End;) {
        Char c = FText.At(p);
        if (c == u'\t') {
            x = (x / FTabWidth + 1) * FTabWidth;
            ++p;
            continue;
        }
        int units = 1;
        char32_t cp = CodePointAt(FText, p, row.End, units);
        x += FWidths.Width(cp);
        p += units;
    }
    return x;
}

int TTextLayout::PosAtX(const TRow& row, int x) {
    int left = 0;
    for (int p = row.Start; p < row.End;) {
        Char c = FText.At(p);
        int units = 1;
        int right;
        if (c == u'\t') {
            right = (left / FTabWidth + 1) * FTabWidth;
        } else {
            char32_t cp = CodePointAt(FText, p, row.End, units);
            right = left + FWidths.Width(cp);
        }
        if (x < (left + right + 1) / 2) return p;
        left = right;
        p += units;
    }
    // Past the text: the end of the row; for a row that wraps, before its
    // last character, so the position stays on this row.
    if (row.End < FText.LineEnd(row.Line) && row.End > row.Start) {
        int p = row.End - 1;
        if (p > row.Start && IsLow(FText.At(p)) && IsHigh(FText.At(p - 1))) --p;
        return IsBreakAfter(FText.At(p)) ? p : row.End;
    }
    return row.End;
}

// ---------------------------------------------------------------- edits

void TTextLayout::TextChanged(int pos, int firstLine, int linesRemoved, int linesAdded) {
    FScratch.Line = -1;
    const int lineDelta = linesAdded - linesRemoved;
    const int lastOld = firstLine + linesRemoved;
    for (size_t i = 0; i < FKept.size();) {
        TLineRows& rows = *FKept[i];
        if (rows.Line < firstLine) {
            ++i;
        } else if (rows.Line > lastOld) {
            rows.Line += lineDelta;
            ++i;
        } else if (linesRemoved == 0 && linesAdded == 0) {
            // An LF put after a lone CR that ended the line before moves
            // this line's start past pos: it keeps its first row only.
            const int start = FText.LineStart(rows.Line);
            Truncate(rows, start, std::max(0, pos - start));
            ++i;
        } else {
            FKept.erase(FKept.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

// Keeps the rows an edit at relative offset editRel cannot have changed.
// A row's end was decided by looking at its own characters and at most the
// first word of the next row (the word that did not fit), or, for a row
// with no blank, at the first character of the next row. So row t-1 still
// stands when row t has a blank before the edit, or when row t-1 has no
// blank and row t's first character (both halves of a pair) lies before the
// edit.
void TTextLayout::Truncate(TLineRows& rows, int lineStart, int editRel) {
    auto& s = rows.Starts;
    size_t t = static_cast<size_t>(std::upper_bound(s.begin(), s.end(), editRel) - s.begin()) - 1;
    auto hasBlank = [&](int from, int to) {
        for (int p = from; p < to; ++p)
            if (IsBreakAfter(FText.At(lineStart + p))) return true;
        return false;
    };
    while (t > 0) {
        const bool blankBeforeEdit = hasBlank(s[t], std::min(editRel, s[t] + kKeepFrom));
        const bool firstCharBefore =
            s[t] < editRel && (s[t] + 1 < editRel || !IsHigh(FText.At(lineStart + s[t])));
        const bool prevCharBroken = !hasBlank(s[t - 1], s[t]) && firstCharBefore;
        if (blankBeforeEdit || prevCharBroken) break;
        --t;
    }
    s.resize(t + 1);
    rows.Complete = false;
}
