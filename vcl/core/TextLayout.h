// Row layout of a text for a view: which display rows a line wraps into, and
// where each character of a row stands. Window-free: the view supplies the
// character widths from its font (TCharWidths).
//
// Only what is asked for is laid out. A line's rows are found by wrapping it
// from its start up to the position asked about; the rows of long lines are
// kept (a few lines at a time), so moving through a line of millions of
// characters wraps each stretch once, and an edit inside such a line wraps
// again only from the last row the edit can have changed.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "vcl/core/TextBuffer.h"
#include "vcl/core/TextShaping.h"

// Advance widths in pixels. Widths of the Basic Multilingual Plane are
// measured a block of 256 characters at a time, when a character of the
// block is first needed; others one by one. Tabs and line breaks are the
// layout's business, never measured here.
class TCharWidths {
public:
    virtual ~TCharWidths() = default;

    int Width(char32_t c) {
        if (c < 0x10000) {
            const size_t block = c >> 8;
            if (!FLoaded[block]) LoadBlock(block);
            return FBmp[c];
        }
        return WidthOutsideBmp(c);
    }
    // Whether the width table cannot place c: a character of a complex
    // script (joined, reordered, combined with its neighbours) or one the
    // font lacks (it comes from a fallback font). Rows holding one are laid
    // out by the layout's TTextShaper.
    bool NeedsShaping(char32_t c) {
        if (c < 0x10000) {
            const size_t block = c >> 8;
            if (!FLoaded[block]) LoadBlock(block);
            return FShaped[c] != 0;
        }
        return ShapedOutsideBmp(c);
    }
    // Forgets every width (the font changed).
    void Reset();

protected:
    // Fills out[0..255] with the widths of first .. first + 255.
    virtual void MeasureBlock(char32_t first, uint16_t* out) = 0;
    virtual int MeasureOne(char32_t c) = 0;
    // Marks in needs[0..255] the characters of the block that need shaping;
    // by default none does.
    virtual void ClassifyBlock(char32_t first, bool* needs);
    virtual bool ShapedOutsideBmp(char32_t) { return false; }

private:
    void LoadBlock(size_t block);
    int WidthOutsideBmp(char32_t c);

    std::vector<uint16_t> FBmp = std::vector<uint16_t>(0x10000);
    std::vector<uint8_t> FShaped = std::vector<uint8_t>(0x10000);
    std::array<bool, 256> FLoaded{};
    std::unordered_map<char32_t, int> FOther;
};

// Follows its buffer as one of the buffer's clients: an edit keeps the
// rows it cannot have changed (rows hold offsets within their line, so only
// the edited lines and the numbering of the lines after them matter).
class TTextLayout : private TTextClient {
public:
    // A display row: a stretch of one line. End is where the next row of
    // the line starts, or the line's end (before its break) for its last row.
    struct TRow {
        int Line = 0;
        int Index = 0; // among the line's rows
        int Start = 0;
        int End = 0;
        bool operator==(const TRow&) const = default;
    };

    TTextLayout(const TTextBuffer& text, TCharWidths& widths);
    ~TTextLayout();
    TTextLayout(const TTextLayout&) = delete;
    TTextLayout& operator=(const TTextLayout&) = delete;

    // 0: no wrapping, every line is one row. Otherwise rows are at most this
    // many pixels wide, blanks included (a row always holds at least one
    // character), and break after blanks (see WrapRow).
    int WrapWidth() const { return FWrapWidth; }
    void SetWrapWidth(int width);
    // Tab stops, in pixels from the row's start: at each of `stops` (rising),
    // then at every multiple of `interval` past the last of them.
    int TabWidth() const { return FTabs.Interval; }
    const TTabStops& Tabs() const { return FTabs; }
    void SetTabWidth(int width) { SetTabStops({}, width); }
    void SetTabStops(std::vector<int> stops, int interval);
    // Where a tab that starts at x ends.
    int NextTabStop(int x) const { return FTabs.Next(x); }
    // The widths changed (another font): every row is laid out again.
    void Invalidate();
    // Changes whenever rows may have changed (the text, the wrapping, the
    // tab stops, the widths, the shaper): what is kept of rows elsewhere is
    // good while it stays the same.
    uint64_t Revision() const { return FRevision; }
    // Lays out the rows holding characters that need shaping (see
    // TCharWidths::NeedsShaping); without one, every row takes the width
    // table. The shaper outlives the layout or is set back to null.
    void SetShaper(TTextShaper* shaper);

    // A stretch of a row placed as one: shaped whole (Shape), or by the
    // width table (Shape null). A row is one piece, unless the shaper is to
    // lay it out and it is longer than kShapeMax units (a long unwrapped
    // line) or the shaper refuses it whole: then it is laid out in pieces of
    // at most kShapeMax units, each shaped only when it needs it, from the
    // row's start only as far as asked (see PieceEnd for where they end).
    // A shaped piece may be the start of a longer stretch (a row laid out
    // by the stretch it was wrapped with): the first End - Start units of
    // Shape are the piece's, Width pixels wide from the stretch's left end.
    struct TPiece {
        int Start = 0;
        int End = 0;
        int X = 0; // its left end, pixels from the row's start
        const TShapedText* Shape = nullptr;
        int Width = 0; // of a shaped piece
    };
    static constexpr int kShapeMax = 4096;
    // The piece holding pos (the last one for the row's end), and the one
    // under x (the first left of the row, the last right of it). Its shape
    // is valid until the next call into the layout.
    TPiece PieceAt(const TRow& row, int pos);
    TPiece PieceAtX(const TRow& row, int x);
    // The row shaped whole (its first End - Start units), or null when it is
    // placed by the width table or in pieces. Valid until the next call into
    // the layout.
    const TShapedText* Shaped(const TRow& row);

    // Where the caret may stand next after or before pos: never inside a
    // surrogate pair, nor inside a cluster of a shaped row. Line breaks are
    // the caller's business (pos stays within its line).
    int NextCaretStop(int pos);
    int PrevCaretStop(int pos);
    // The same within a given row of pos's line: pos in [row.Start,
    // row.End) for the next stop, in (row.Start, row.End] for the previous.
    int NextCaretStop(const TRow& row, int pos);
    int PrevCaretStop(const TRow& row, int pos);

    // The row that shows pos. A position where a line wraps starts the next
    // row, unless `atRowEnd` asks for the end of the row before it (the
    // caret after End).
    TRow RowAt(int pos, bool atRowEnd = false);
    TRow FirstRow(int line);
    TRow LastRow(int line);
    // Steps to the next or previous row of the text; false (row unchanged)
    // at either end.
    bool NextRow(TRow& row);
    bool PrevRow(TRow& row);
    int RowCount(int line);
    // How far into the line (units from its start) its rows are known
    // without wrapping it again: all of a line the layout wraps whole when
    // asked (no wrapping, or shorter than kKeepFrom units), the start of the
    // last row kept for a long line, 0 for a long line not kept.
    int RowsKnownTo(int line) const;
    // Where a row that starts at `from` ends under the layout's rules (the
    // next row's start, or the line's end); nothing is kept.
    int RowEndFrom(int from);
    // Lines shorter than this are wrapped afresh whenever they are asked
    // about (a few thousand additions); longer ones keep their rows.
    static constexpr int kKeepFrom = 4096;

    // x of the boundary before pos, pixels from the row's start (pos in
    // [row.Start, row.End]).
    int X(const TRow& row, int pos);
    // The boundary nearest to x in the row (never inside a surrogate pair);
    // past the row's text its end, which for a row that wraps is where the
    // next row starts (the caret stands at this row's end then, as the edit
    // control puts it).
    int PosAtX(const TRow& row, int x);
    // The row's width up to its end, blanks included.
    int RowWidth(const TRow& row) { return X(row, row.End); }

    // Which of `starts` (rising, starts[0] <= x) is the last at or before x:
    // `hint` or the one after it when either is (callers step from row to
    // row), else a binary search. Leaves the answer in `hint`.
    static size_t LastStartAtOrBefore(const std::vector<int>& starts, int x, size_t& hint);

    // The code point at pos and its length in units (2 for a surrogate pair).
    static char32_t CodePointAt(const TTextBuffer& text, int pos, int end, int& units);
    static bool IsBreakAfter(Char c) { return c == u' ' || c == u'\t' || c == u'\u3000'; }

private:
    void TextReplaced(const TTextChange& change) override;
    void TextAssigned() override { Invalidate(); }

    struct TLineRows {
        int Line = 0;
        std::vector<int> Starts;  // row starts, relative to the line's start; Starts[0] == 0
        bool Complete = false;    // Starts holds every row of the line
        uint64_t Used = 0;        // for dropping the least recently used
        size_t Hint = 0;          // the row RowAt found last
    };

    // Where the row that starts at `from` ends (the next row's start, or
    // lineEnd); `decided`, when given, gets the end of the text that end
    // depends on.
    int WrapRow(int from, int lineEnd, int* decided = nullptr);
    // The line's rows, known at least up to the row holding relative offset
    // `upTo` (every row with upTo < 0).
    TLineRows& Rows(int line, int upTo);
    TRow MakeRow(TLineRows& rows, int index);
    void Extend(TLineRows& rows, int upTo);
    void Truncate(TLineRows& rows, int lineStart, int editRel);

    // A row that needs shaping, wrapped with the shaper's widths.
    int WrapShaped(int from, int lineEnd, int* decided);
    bool RowNeedsShaping(int from, int to);
    bool IsStop(const TShapedText& s, int from, int i) const;
    // [from, to) through the cache of shaped stretches; x: where it starts
    // in its row.
    const TShapedText& ShapeOf(int from, int to, int x);
    // Where the boundary a point x pixels from the piece's left end hits, or
    // -1 past the piece's right end.
    int HitShaped(const TPiece& piece, int x) const;

    // The pieces of a row laid out in pieces, as far as measured: each
    // piece's start (relative to the line's start), left end and whether it
    // is shaped. The last one is the row's last piece when Complete, else
    // the first not yet measured (its end unknown).
    struct TRowPieces {
        struct TMark {
            int Start = 0;
            int X = 0;
            bool Shaped = false;
        };
        int Line = -1;
        int RowStart = 0; // relative to the line's start
        std::vector<TMark> Marks;
        bool Complete = false;
        uint64_t Used = 0;
    };
    // The row as one piece, or false when it is laid out in pieces.
    bool WholePiece(const TRow& row, TPiece& piece);
    // A row its line goes on after, laid out by the stretch it was wrapped
    // with when that shows it as its own analysis would; null otherwise.
    const TShapedText* RowInStretch(const TRow& row, int& width);
    // The row's pieces, measured at least up to the piece holding relative
    // offset upTo or reaching past x.
    TRowPieces& Pieces(const TRow& row, int upTo, int x);
    void MeasurePiece(TRowPieces& pieces, const TRow& row);
    int PieceEnd(int from, int rowEnd, int window, int x);
    TPiece MakePiece(TRowPieces& pieces, const TRow& row, size_t index);
    int TableWidth(int from, int to, int x);
    void TruncatePieces(TRowPieces& pieces, int editRel);

    const TTextBuffer& FText;
    TCharWidths& FWidths;
    TTextShaper* FShaper = nullptr;
    // Shaped stretches by their text: an edit never needs to drop one.
    TShapeCache FShapes;
    std::u16string FCopy;
    int FWrapWidth = 0;
    TTabStops FTabs;
    // Rows of long lines, a few at a time; lines shorter than kKeepFrom are
    // wrapped again when asked, in FScratch.
    std::vector<std::unique_ptr<TLineRows>> FKept;
    TLineRows FScratch;
    // Pieces of long rows, a few at a time; those of a shorter row (one the
    // shaper refuses whole) in FScratchPieces, measured again when asked.
    std::vector<std::unique_ptr<TRowPieces>> FPieces;
    TRowPieces FScratchPieces;
    uint64_t FClock = 0;
    uint64_t FRevision = 0;
};
