// TTextLayout: the pieces of a row, where the shaper or the width table
// places each stretch of it. Most rows are one piece; a long row that needs
// shaping is laid out a piece at a time, from its start only as far as asked,
// so that a line of millions of characters costs what is shown of it.
#include "vcl/core/TextLayout.h"

#include <algorithm>

namespace {

// How many long rows keep their pieces at once.
constexpr size_t kKeptRows = 8;

bool IsAsciiLetter(Char c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

} // namespace

bool TTextLayout::WholePiece(const TRow& row, TPiece& piece) {
    piece = TPiece{row.Start, row.End, 0, nullptr};
    const int n = row.End - row.Start;
    if (!FShaper || n <= 0) return true;
    if (n > kShapeMax) return false;
    if (!RowNeedsShaping(row.Start, row.End)) return true;
    if (const TShapedText* stretch = RowInStretch(row, piece.Width)) {
        piece.Shape = stretch;
        return true;
    }
    const TShapedText& shape = ShapeOf(row.Start, row.End, 0);
    if (shape.Failed) return false;
    piece.Shape = &shape;
    piece.Width = shape.Width;
    return true;
}

// The stretch a row was wrapped with runs from the row's start to its line's
// end. Where it shows the row's characters left of all the others, nothing
// reordered goes on across the row's end (a right-to-left passage there
// would put later characters left of earlier ones), so every character of
// the row takes the level, the place and the glyphs its own analysis gives
// it. Lines of up to kStretchMax units are looked at this way: the check
// copies and scans the stretch.
const TShapedText* TTextLayout::RowInStretch(const TRow& row, int& width) {
    constexpr int kStretchMax = 512;
    const int lineEnd = FText.LineEnd(row.Line);
    if (row.End >= lineEnd || lineEnd - row.Start > kStretchMax || FWrapWidth <= 0) return nullptr;
    FCopy.resize(static_cast<size_t>(lineEnd - row.Start));
    FText.CopyTo(row.Start, lineEnd - row.Start, FCopy.data());
    const TShapedText* stretch = FShapes.Find(FCopy, 0);
    if (!stretch || stretch->Failed) return nullptr;
    const size_t n = static_cast<size_t>(row.End - row.Start);
    int right = 0, left = stretch->Width;
    for (size_t i = 0; i < n; ++i) right = std::max({right, stretch->Lead[i], stretch->Trail[i]});
    for (size_t i = n; i < FCopy.size(); ++i) left = std::min({left, stretch->Lead[i], stretch->Trail[i]});
    if (right > left) return nullptr;
    width = right;
    return stretch;
}

TTextLayout::TPiece TTextLayout::PieceAt(const TRow& row, int pos) {
    TPiece piece;
    if (WholePiece(row, piece)) return piece;
    const int lineStart = FText.LineStart(row.Line);
    const int rel = std::clamp(pos, row.Start, row.End) - lineStart;
    TRowPieces& pieces = Pieces(row, rel, -1);
    const auto& m = pieces.Marks;
    const auto it =
        std::upper_bound(m.begin(), m.end(), rel, [](int r, const TRowPieces::TMark& mark) { return r < mark.Start; });
    return MakePiece(pieces, row, static_cast<size_t>(it - m.begin()) - 1);
}

TTextLayout::TPiece TTextLayout::PieceAtX(const TRow& row, int x) {
    TPiece piece;
    if (WholePiece(row, piece)) return piece;
    TRowPieces& pieces = Pieces(row, -1, std::max(0, x));
    const auto& m = pieces.Marks;
    const auto it =
        std::upper_bound(m.begin(), m.end(), x, [](int v, const TRowPieces::TMark& mark) { return v < mark.X; });
    return MakePiece(pieces, row, it == m.begin() ? 0 : static_cast<size_t>(it - m.begin()) - 1);
}

TTextLayout::TPiece TTextLayout::MakePiece(TRowPieces& pieces, const TRow& row, size_t index) {
    const int lineStart = FText.LineStart(row.Line);
    const TRowPieces::TMark& mark = pieces.Marks[index];
    TPiece piece;
    piece.Start = lineStart + mark.Start;
    piece.End = index + 1 < pieces.Marks.size() ? lineStart + pieces.Marks[index + 1].Start : row.End;
    piece.X = mark.X;
    if (mark.Shaped) {
        piece.Shape = &ShapeOf(piece.Start, piece.End, piece.X);
        piece.Width = piece.Shape->Width;
    }
    return piece;
}

// A long row keeps its pieces (up to kKeptRows rows); a shorter one is
// measured afresh in the scratch pieces, its shapes coming from the cache.
// Measured until the frontier starts past upTo and stands past x (each
// criterion off when negative): the piece asked for is then measured.
TTextLayout::TRowPieces& TTextLayout::Pieces(const TRow& row, int upTo, int x) {
    const int lineStart = FText.LineStart(row.Line);
    const int rowStart = row.Start - lineStart;
    TRowPieces* pieces = nullptr;
    if (row.End - row.Start > kShapeMax) {
        for (auto& kept : FPieces)
            if (kept->Line == row.Line && kept->RowStart == rowStart) pieces = kept.get();
        if (!pieces) {
            if (FPieces.size() >= kKeptRows)
                FPieces.erase(std::min_element(FPieces.begin(), FPieces.end(),
                                               [](const auto& a, const auto& b) { return a->Used < b->Used; }));
            FPieces.push_back(std::make_unique<TRowPieces>());
            pieces = FPieces.back().get();
        }
    } else {
        pieces = &FScratchPieces;
    }
    if (pieces->Line != row.Line || pieces->RowStart != rowStart || pieces->Marks.empty()) {
        *pieces = TRowPieces{};
        pieces->Line = row.Line;
        pieces->RowStart = rowStart;
        pieces->Marks.push_back(TRowPieces::TMark{rowStart, 0, false});
    }
    pieces->Used = ++FClock;
    while (!pieces->Complete &&
           ((upTo >= 0 && pieces->Marks.back().Start <= upTo) || (x >= 0 && pieces->Marks.back().X <= x)))
        MeasurePiece(*pieces, row);
    return *pieces;
}

// Measures the frontier piece: where it ends, whether it is shaped, and so
// where the next one starts. A piece the shaper refuses is halved until it
// takes it (a single character it refuses is placed by the width table).
void TTextLayout::MeasurePiece(TRowPieces& pieces, const TRow& row) {
    const int lineStart = FText.LineStart(row.Line);
    TRowPieces::TMark& mark = pieces.Marks.back();
    const int from = lineStart + mark.Start;
    int window = kShapeMax;
    int end = from;
    int width = 0;
    for (;;) {
        end = PieceEnd(from, row.End, window, mark.X);
        mark.Shaped = RowNeedsShaping(from, end);
        if (mark.Shaped) {
            const TShapedText& shape = ShapeOf(from, end, mark.X);
            if (!shape.Failed) {
                width = shape.Width;
                break;
            }
            mark.Shaped = false;
            if (end - from > 1) {
                window = (end - from) / 2;
                continue;
            }
        }
        width = TableWidth(from, end, mark.X);
        break;
    }
    if (end >= row.End) {
        pieces.Complete = true;
        return;
    }
    const int x = mark.X + width;
    pieces.Marks.push_back(TRowPieces::TMark{end - lineStart, x, false});
}

// A piece of at most `window` units ends after a blank: preferably one that
// follows a Latin letter in the second half of it, which leaves the order of
// the text on either side as the whole row's (a blank after a left-to-right
// letter stays at the row's own level), else after its last blank, else at
// its last character stop. Joined letters never meet across a blank; a
// right-to-left passage longer than a piece is ordered piece by piece.
int TTextLayout::PieceEnd(int from, int rowEnd, int window, int x) {
    const int limit = std::min(rowEnd, from + window);
    if (limit >= rowEnd) return rowEnd;
    int blank = -1;
    for (int p = limit; p > from; --p) {
        if (!IsBreakAfter(FText.At(p - 1))) continue;
        if (blank < 0) blank = p;
        if (p - 1 > from && (p - from) * 2 >= limit - from && IsAsciiLetter(FText.At(p - 2))) return p;
    }
    if (blank > 0) return blank;
    int p = limit;
    if (RowNeedsShaping(from, limit)) {
        const TShapedText& probe = ShapeOf(from, limit, x);
        if (!probe.Failed) {
            while (p > from + 1 && !IsStop(probe, from, p - from)) --p;
            return p;
        }
    }
    if (IsLowSurrogate(FText.At(p)) && IsHighSurrogate(FText.At(p - 1)) && p > from + 1) --p;
    return p;
}

int TTextLayout::TableWidth(int from, int to, int x) {
    const int left = x;
    for (int p = from; p < to;) {
        const Char c = FText.At(p);
        if (c == u'\t') {
            x = NextTabStop(x);
            ++p;
            continue;
        }
        int units = 1;
        const char32_t cp = CodePointAt(FText, p, to, units);
        x += FWidths.Width(cp);
        p += units;
    }
    return x - left;
}

// A piece's end and width were decided by the text of at most kShapeMax
// units from its start; the pieces whose stretch lies before the edit stand,
// and the first one after them is measured again.
void TTextLayout::TruncatePieces(TRowPieces& pieces, int editRel) {
    auto& m = pieces.Marks;
    size_t keep = 0;
    while (keep + 1 < m.size() && m[keep].Start + kShapeMax <= editRel) ++keep;
    m.resize(keep + 1);
    pieces.Complete = false;
}
