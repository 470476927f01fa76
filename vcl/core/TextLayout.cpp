#include "vcl/core/TextLayout.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>

namespace {

// How many long lines keep their rows at once.
constexpr size_t kKeptLines = 8;

} // namespace

// ---------------------------------------------------------------- TCharWidths

void TCharWidths::Reset() {
    FLoaded.fill(false);
    FOther.clear();
}

void TCharWidths::ClassifyBlock(char32_t, bool* needs) { std::fill(needs, needs + 256, false); }

void TCharWidths::LoadBlock(size_t block) {
    MeasureBlock(static_cast<char32_t>(block << 8), FBmp.data() + (block << 8));
    bool needs[256];
    ClassifyBlock(static_cast<char32_t>(block << 8), needs);
    for (size_t i = 0; i < 256; ++i) FShaped[(block << 8) + i] = needs[i] ? 1 : 0;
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

TTextLayout::TTextLayout(const TTextBuffer& text, TCharWidths& widths) : FText(text), FWidths(widths) {
    FText.AddClient(this);
}

TTextLayout::~TTextLayout() { FText.RemoveClient(this); }

void TTextLayout::SetWrapWidth(int width) {
    width = std::max(0, width);
    if (width == FWrapWidth) return;
    FWrapWidth = width;
    Invalidate();
}

void TTextLayout::SetTabStops(std::vector<int> stops, int interval) {
    TTabStops tabs{std::move(stops), std::max(1, interval)};
    if (tabs == FTabs) return;
    FTabs = std::move(tabs);
    Invalidate();
}

void TTextLayout::SetShaper(TTextShaper* shaper) {
    FShaper = shaper;
    Invalidate();
}

void TTextLayout::Invalidate() {
    ++FRevision;
    FShapes.Clear();
    FKept.clear();
    FScratch = TLineRows{};
    FScratch.Line = -1;
    FPieces.clear();
    FScratchPieces = TRowPieces{};
}

char32_t TTextLayout::CodePointAt(const TTextBuffer& text, int pos, int end, int& units) {
    Char c = text.At(pos);
    if (IsHighSurrogate(c) && pos + 1 < end) {
        Char d = text.At(pos + 1);
        if (IsLowSurrogate(d)) {
            units = 2;
            return CodePointOfSurrogates(c, d);
        }
    }
    units = 1;
    return c;
}

// The edit control's rule: a row ends after the last run of blanks before
// the first character that does not fit, where the blanks (tabs included)
// count against the width like any character; a row with no such blank
// (one word or blank run wider than the row) ends one character before the
// first that does not fit, and holds at least one character. A row whose
// rest of the line fits, blanks included, runs to the line's end.
// `decided` gets the end of what the row's end depends on: the first
// character that does not fit (the row's own characters and the first of
// the next row), or, for a row running to the line's end, the line break
// after it (lineEnd + 1).
int TTextLayout::WrapRow(int from, int lineEnd, int* decided) {
    if (decided) *decided = lineEnd + 1;
    if (FWrapWidth <= 0) return lineEnd;
    int x = 0;
    int lastBreak = -1;
    int prevStop = from; // where the character before pos starts
    for (int pos = from; pos < lineEnd;) {
        const Char c = FText.At(pos);
        int units = 1;
        int right;
        if (c == u'\t') {
            right = NextTabStop(x);
        } else {
            const char32_t cp = IsHighSurrogate(c) ? CodePointAt(FText, pos, lineEnd, units) : c;
            if (FShaper && FWidths.NeedsShaping(cp)) return WrapShaped(from, lineEnd, decided);
            right = x + FWidths.Width(cp);
        }
        if (pos > from && !IsBreakAfter(c) && IsBreakAfter(FText.At(pos - 1))) lastBreak = pos;
        if (right > FWrapWidth) {
            if (decided) *decided = pos + units;
            if (lastBreak > from) return lastBreak;
            if (prevStop > from) return prevStop;
            return pos > from ? pos : pos + units;
        }
        x = right;
        prevStop = pos;
        pos += units;
    }
    return lineEnd;
}

// As WrapRow, with the shaper's logical widths of the stretch from the row's
// start, a cluster at a time (a row never ends inside one). The widths of a
// cluster may depend on the character after it (joining), which `decided`
// counts in.
int TTextLayout::WrapShaped(int from, int lineEnd, int* decided) {
    int n = std::min(lineEnd - from, kShapeMax);
    const TShapedText* shape = &ShapeOf(from, from + n, 0);
    // The script processor refuses a stretch of too many runs; half of it
    // still holds more than a row.
    while (shape->Failed && n > 1) {
        n /= 2;
        shape = &ShapeOf(from, from + n, 0);
    }
    if (shape->Failed) {
        int units = 1;
        CodePointAt(FText, from, lineEnd, units);
        if (decided) *decided = std::min(lineEnd + 1, from + units + 1);
        return from + units;
    }
    int x = 0;
    int lastBreak = -1;
    int prevStop = 0;
    for (int i = 0; i < n;) {
        int next = i + 1;
        while (next < n && !IsStop(*shape, from, next)) ++next;
        int right = x;
        for (int k = i; k < next; ++k) right += shape->Advances[static_cast<size_t>(k)];
        if (i > 0 && !IsBreakAfter(FText.At(from + i)) && IsBreakAfter(FText.At(from + i - 1))) lastBreak = i;
        if (right > FWrapWidth) {
            if (decided) *decided = from + std::min(n, next + 1);
            if (lastBreak > 0) return from + lastBreak;
            if (prevStop > 0) return from + prevStop;
            return from + (i > 0 ? i : next);
        }
        x = right;
        prevStop = i;
        i = next;
    }
    if (decided) *decided = n < lineEnd - from ? from + n : lineEnd + 1;
    return from + n;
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
    int index = static_cast<int>(LastStartAtOrBefore(rows.Starts, rel, rows.Hint));
    if (atRowEnd && index > 0 && rows.Starts[static_cast<size_t>(index)] == rel) --index;
    return MakeRow(rows, index);
}

size_t TTextLayout::LastStartAtOrBefore(const std::vector<int>& starts, int x, size_t& hint) {
    auto holds = [&](size_t i) {
        return i < starts.size() && starts[i] <= x && (i + 1 == starts.size() || x < starts[i + 1]);
    };
    if (!holds(hint) && !holds(++hint))
        hint = static_cast<size_t>(std::upper_bound(starts.begin(), starts.end(), x) - starts.begin()) - 1;
    return hint;
}

TTextLayout::TRow TTextLayout::FirstRow(int line) { return MakeRow(Rows(line, 0), 0); }

TTextLayout::TRow TTextLayout::LastRow(int line) {
    TLineRows& rows = Rows(line, -1);
    return MakeRow(rows, static_cast<int>(rows.Starts.size()) - 1);
}

int TTextLayout::RowCount(int line) { return static_cast<int>(Rows(line, -1).Starts.size()); }

int TTextLayout::RowsKnownTo(int line) const {
    const int length = FText.LineLength(line);
    if (length < kKeepFrom || FWrapWidth <= 0) return length;
    for (const auto& kept : FKept)
        if (kept->Line == line) return kept->Complete ? length : kept->Starts.back();
    return 0;
}

int TTextLayout::RowEndFrom(int from) { return WrapRow(from, FText.LineEnd(FText.LineFromPos(from))); }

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

// Whether the caret may stand before unit i of a shaped stretch starting at
// `from`: a character stop of the analysis, and never between the halves of
// a surrogate pair, whatever the analysis says.
bool TTextLayout::IsStop(const TShapedText& s, int from, int i) const {
    if (i > 0 && IsLowSurrogate(FText.At(from + i)) && IsHighSurrogate(FText.At(from + i - 1))) return false;
    return i == 0 || (s.Stops[static_cast<size_t>(i)] & TShapedText::kCharStop) != 0;
}

bool TTextLayout::RowNeedsShaping(int from, int to) {
    for (int p = from; p < to;) {
        int units = 1;
        const char32_t cp = CodePointAt(FText, p, to, units);
        if (FWidths.NeedsShaping(cp)) return true;
        p += units;
    }
    return false;
}

const TShapedText& TTextLayout::ShapeOf(int from, int to, int x) {
    FCopy.resize(static_cast<size_t>(to - from));
    FText.CopyTo(from, to - from, FCopy.data());
    return FShapes.Get(*FShaper, FCopy, FTabs, x);
}

const TShapedText* TTextLayout::Shaped(const TRow& row) {
    TPiece piece;
    return WholePiece(row, piece) ? piece.Shape : nullptr;
}

int TTextLayout::NextCaretStop(int pos) {
    if (pos >= FText.LineEnd(FText.LineFromPos(pos))) return pos;
    return NextCaretStop(RowAt(pos), pos);
}

int TTextLayout::PrevCaretStop(int pos) {
    if (pos <= FText.LineStart(FText.LineFromPos(pos))) return pos;
    return PrevCaretStop(RowAt(pos - 1), pos);
}

int TTextLayout::NextCaretStop(const TRow& row, int pos) {
    const TPiece piece = PieceAt(row, pos);
    if (piece.Shape) {
        int p = pos + 1;
        while (p < piece.End && !IsStop(*piece.Shape, piece.Start, p - piece.Start)) ++p;
        return p;
    }
    int units = 1;
    CodePointAt(FText, pos, FText.LineEnd(row.Line), units);
    return pos + units;
}

int TTextLayout::PrevCaretStop(const TRow& row, int pos) {
    const TPiece piece = PieceAt(row, pos - 1);
    if (piece.Shape) {
        int p = pos - 1;
        while (p > piece.Start && !IsStop(*piece.Shape, piece.Start, p - piece.Start)) --p;
        return p;
    }
    int p = pos - 1;
    if (p > FText.LineStart(row.Line) && IsLowSurrogate(FText.At(p)) && IsHighSurrogate(FText.At(p - 1))) --p;
    return p;
}

// In a shaped piece a boundary stands at the trailing edge of the character
// before it (where that character's run puts it: at a change of direction
// that is not where the next character starts), the row's start at the
// row's left end (also when its first character is right-to-left), as the
// edit control places them.
int TTextLayout::X(const TRow& row, int pos) {
    pos = std::clamp(pos, row.Start, row.End);
    if (pos == row.Start) return 0;
    const TPiece piece = PieceAt(row, pos - 1);
    if (piece.Shape) return piece.X + piece.Shape->Trail[static_cast<size_t>(pos - piece.Start) - 1];
    int x = piece.X;
    for (int p = piece.Start; p < pos && p < piece.End;) {
        Char c = FText.At(p);
        if (c == u'\t') {
            x = NextTabStop(x);
            ++p;
            continue;
        }
        int units = 1;
        char32_t cp = CodePointAt(FText, p, piece.End, units);
        x += FWidths.Width(cp);
        p += units;
    }
    return x;
}

// The cluster under x, and of its two edges the nearer one; halfway counts
// as the trailing edge (past the cluster), as the edit control hits it.
int TTextLayout::HitShaped(const TPiece& piece, int x) const {
    const TShapedText& s = *piece.Shape;
    const int n = piece.End - piece.Start;
    if (x >= 0 && x < piece.Width && s.Drawing) {
        // A hit past a cluster's first character lands after the cluster.
        int i = std::clamp(s.Drawing->HitBoundary(x), 0, n);
        while (i < n && !IsStop(s, piece.Start, i)) ++i;
        return piece.Start + i;
    }
    if (x >= 0 && x < piece.Width) {
        for (int a = 0; a < n;) {
            int b = a + 1;
            while (b < n && !IsStop(s, piece.Start, b)) ++b;
            const int lead = s.Lead[static_cast<size_t>(a)], trail = s.Trail[static_cast<size_t>(b - 1)];
            if (x >= std::min(lead, trail) && x < std::max(lead, trail))
                return piece.Start + (std::abs(x - lead) < std::abs(x - trail) ? a : b);
            a = b;
        }
    }
    if (x < 0 || x < piece.Width / 2) return piece.Start;
    return -1;
}

int TTextLayout::PosAtX(const TRow& row, int x) {
    const TPiece piece = PieceAtX(row, x);
    const bool last = piece.End >= row.End;
    if (piece.Shape) {
        const int hit = HitShaped(piece, x - piece.X);
        if (hit >= 0) return hit;
        if (!last) return piece.End;
        x = 0x3FFFFFFF; // past the row's end
    }
    int left = piece.X;
    for (int p = piece.Start; p < piece.End;) {
        Char c = FText.At(p);
        int units = 1;
        int right;
        if (c == u'\t') {
            right = NextTabStop(left);
        } else {
            char32_t cp = CodePointAt(FText, p, piece.End, units);
            right = left + FWidths.Width(cp);
        }
        if (x < (left + right + 1) / 2) return p;
        left = right;
        p += units;
    }
    if (!last) return piece.End;
    return row.End;
}

// ---------------------------------------------------------------- edits

namespace {

// What an edit does to what is kept per line (rows, pieces): that of the
// lines before the edit stays, that of the lines after it is renumbered,
// that of its first line goes to `first` (false: dropped), and that of the
// lines it replaced is dropped.
template <class T, class First>
void FollowEdit(std::vector<std::unique_ptr<T>>& kept, const TTextChange& change, First first) {
    const int lineDelta = change.LinesAdded - change.LinesRemoved;
    const int lastOld = change.FirstLine + change.LinesRemoved;
    for (size_t i = 0; i < kept.size();) {
        T& k = *kept[i];
        if (k.Line < change.FirstLine) {
            ++i;
        } else if (k.Line > lastOld) {
            k.Line += lineDelta;
            ++i;
        } else if (k.Line == change.FirstLine && first(k)) {
            ++i;
        } else {
            kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

} // namespace

// The first line keeps the rows before the edit; the lines the edit
// replaced lose theirs; the lines after it are renumbered. The pieces of an
// unwrapped line's row follow likewise; a wrapped line's rows move.
void TTextLayout::TextReplaced(const TTextChange& change) {
    ++FRevision;
    FScratch.Line = -1;
    FScratchPieces.Line = -1;
    const int editRel = change.Pos - FText.LineStart(change.FirstLine);
    FollowEdit(FKept, change, [&](TLineRows& rows) {
        Truncate(rows, FText.LineStart(rows.Line), editRel);
        return true;
    });
    FollowEdit(FPieces, change, [&](TRowPieces& pieces) {
        if (FWrapWidth > 0) return false;
        TruncatePieces(pieces, editRel);
        return true;
    });
}

// Keeps the rows an edit at relative offset editRel cannot have changed:
// row t-1 still ends where row t starts when everything its end depends on
// (see WrapRow's `decided`) lies before the edit. The text before the edit
// is what it was, so the row is wrapped again on the text as it now stands.
void TTextLayout::Truncate(TLineRows& rows, int lineStart, int editRel) {
    auto& s = rows.Starts;
    size_t t = static_cast<size_t>(std::upper_bound(s.begin(), s.end(), editRel) - s.begin()) - 1;
    const int lineEnd = FText.LineEnd(rows.Line);
    while (t > 0) {
        int decided = lineEnd + 1;
        const int end = WrapRow(lineStart + s[t - 1], lineEnd, &decided);
        // (A row that now runs to the line's end has no row after it.)
        if (decided <= lineStart + editRel && end == lineStart + s[t] && end < lineEnd) break;
        --t;
    }
    s.resize(t + 1);
    rows.Complete = false;
}
