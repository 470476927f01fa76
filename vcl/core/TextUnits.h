// Text units over a memo's text, for the ranges assistive tools move through
// it: where characters, clusters, words, rows, lines, pages and the whole
// text begin and end, and the moves and expansions of a range's endpoints by
// them. Window-free: the rows and clusters come from the view through
// TTextRows.
//
// Every unit tiles the text: its boundaries include 0 and Length(), and each
// unit runs from one boundary to the next. A unit starts at every boundary
// but the end of the text, where an empty unit starts only when the text is
// empty or, for words, rows, lines and pages, when it ends in a line break
// (the empty last line). Positions handed in stand between characters (never
// inside a CR LF pair or a surrogate pair).
//
// Costs: a step from one boundary to the next costs the text between them
// (and, for rows and clusters, what TTextRows charges for the rows touched),
// never the size of the text; a page step costs a page of rows, and finding
// which page holds a position costs the rows between it and the view's top
// row, up to kPageReach pages.
#pragma once

#include "vcl/core/TextBuffer.h"

// In the order assistive tools number them, smallest first.
enum class TTextUnit { Character, Format, Word, Line, Paragraph, Page, Document };

// The view's rows and clusters, as the units need them.
class TTextRows {
public:
    // A display row [Start, End): End is where the next row of its line
    // starts, or the line's end (before its break).
    struct TSpan {
        int Start = 0;
        int End = 0;
    };
    // The row that holds pos: where a line wraps, the row that starts there;
    // at a line's end (or inside its break), the line's last row.
    virtual TSpan RowAt(int pos) = 0;
    // The caret's stops within a line (cluster edges, never inside a
    // surrogate pair): the next after pos (pos before the line's end) and
    // the previous before pos (pos after the line's start).
    virtual int NextClusterStop(int pos) = 0;
    virtual int PrevClusterStop(int pos) = 0;
    // A page: the rows one view shows, counted from the view's top row.
    virtual int PageRows() = 0;
    virtual int TopRowStart() = 0;

protected:
    ~TTextRows() = default;
};

// Word characters, for word moves and double-clicks: all but blanks, line
// breaks and the punctuation of the Latin range.
bool IsWordChar(Char c);
// The caret's word stops: a word starts after a run of other characters, a
// line break is a step of its own, and so is the run of blanks or
// punctuation that starts a line. Next: to the start of the next word (or
// the next break); Prev: to the start of the word before pos.
int NextWordStop(const TTextBuffer& text, int pos);
int PrevWordStop(const TTextBuffer& text, int pos);
// One character on: a CR LF pair and a surrogate pair are one.
int NextCharStop(const TTextBuffer& text, int pos);
int PrevCharStop(const TTextBuffer& text, int pos);

// Where `what` occurs within [from, to), the first occurrence or (backward)
// the last; -1 when it does not. `fold`, when given, maps every UTF-16 unit
// to the unit it compares as (65536 entries), for a search that ignores
// letter case. Costs the units searched, whatever the text's size.
int FindText(const TTextBuffer& text, int from, int to, StringView what, bool backward, const Char* fold = nullptr);

class TTextUnits {
public:
    // How far from the view's top row pages are counted from it; further
    // away a page is counted from the row that holds the position, so that
    // finding it never costs more than this many pages of rows.
    static constexpr int kPageReach = 8;

    TTextUnits(const TTextBuffer& text, TTextRows& rows) : FText(text), FRows(rows) {}

    // The first boundary after pos (the text's end at the end), the last
    // before pos (0 at the start).
    int Next(TTextUnit unit, int pos);
    int Prev(TTextUnit unit, int pos);
    bool IsBoundary(TTextUnit unit, int pos);
    // Where the unit holding pos starts: the last unit start at or before pos
    // (at the text's end, the last unit's start).
    int UnitStart(TTextUnit unit, int pos);

    // Moves pos by count boundaries (forward when positive), stopping at
    // either end of the text; answers how many it moved (negative backward).
    int MoveEndpoint(TTextUnit unit, int& pos, int count);
    // A range's move: a degenerate range moves as an insertion point; any
    // other goes back to the start of the unit holding its start, moves by
    // count unit starts and becomes the unit it lands on. When it cannot
    // move at all it stays as it was.
    int Move(TTextUnit unit, int& start, int& end, int count);
    // The range becomes the unit holding its start, unless it is already a
    // whole number of units.
    void Expand(TTextUnit unit, int& start, int& end);

private:
    int NextRowStart(int pos);
    int PrevRowStart(int rowStart);
    struct TPage {
        int Start = 0;
        int End = 0;
        bool FromTop = false; // counted from the view's top row
    };
    TPage PageAt(int pos);
    int StepRows(int rowStart, int rows);
    bool EndsWithBreak() const;
    bool EmptyUnitAtEnd(TTextUnit unit);

    const TTextBuffer& FText;
    TTextRows& FRows;
};
