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

// A stretch of text laid out whole by the system's script processor: what
// the layout needs of it, in pixels from the stretch's left end.
struct TShapedText {
    enum : uint8_t { kCharStop = 1, kWordStop = 2 };
    int Width = 0;
    std::vector<int> Advances;     // per unit, in logical order (for wrapping)
    std::vector<int> Lead, Trail;  // per unit: x of its leading and trailing edge
    std::vector<uint8_t> Stops;    // per unit: where the caret may stand before it
    // Per pixel column from 0 to Width - 1, the boundary a point there hits
    // as the script processor hit-tests; empty for long stretches, which hit
    // the nearer edge of the cluster under the point.
    std::vector<int> Hit;
};

// Shapes text for the layout (the view implements it over the font).
class TTextShaper {
public:
    virtual ~TTextShaper() = default;
    // Lays out text[0..length) as one stretch, tabs stopping at multiples
    // of tabWidth from its start.
    virtual void Shape(const Char* text, int length, int tabWidth, TShapedText& out) = 0;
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
    int TabWidth() const { return FTabWidth; }
    void SetTabWidth(int width) { SetTabStops({}, width); }
    void SetTabStops(std::vector<int> stops, int interval);
    // Where a tab that starts at x ends.
    int NextTabStop(int x) const;
    // The widths changed (another font): every row is laid out again.
    void Invalidate();
    // Lays out the rows holding characters that need shaping (see
    // TCharWidths::NeedsShaping); without one, every row takes the width
    // table. The shaper outlives the layout or is set back to null.
    void SetShaper(TTextShaper* shaper);
    // The row laid out by the shaper, or null when the width table places it
    // (nothing in it needs shaping, there is no shaper, or the row is longer
    // than kShapeMax units: such a row of an unwrapped line is placed by the
    // width table). Valid until the next call into the layout.
    const TShapedText* Shaped(const TRow& row);
    static constexpr int kShapeMax = 4096;

    // Where the caret may stand next after or before pos: never inside a
    // surrogate pair, nor inside a cluster of a shaped row. Line breaks are
    // the caller's business (pos stays within its line).
    int NextCaretStop(int pos);
    int PrevCaretStop(int pos);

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

    const TTextBuffer& FText;
    TCharWidths& FWidths;
    TTextShaper* FShaper = nullptr;
    // Shaped rows by their text: an edit never needs to drop one.
    struct TShapedEntry {
        std::u16string Text;
        int TabWidth = 0;
        TShapedText Shape;
        uint64_t Used = 0;
    };
    std::vector<TShapedEntry> FShapedCache;
    int FWrapWidth = 0;
    int FTabWidth = 64;
    std::vector<int> FTabStops;
    // Rows of long lines, a few at a time; lines shorter than kKeepFrom are
    // wrapped again when asked, in FScratch.
    std::vector<std::unique_ptr<TLineRows>> FKept;
    TLineRows FScratch;
    uint64_t FClock = 0;
};
