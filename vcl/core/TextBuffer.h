// The text of a memo: UTF-16 held once, in a gap buffer, with an index of
// line starts that follows every edit without being rebuilt. Window-free.
//
// Positions are UTF-16 code units from the start, 0..Length(). Lines are
// separated by CR LF, a lone CR or a lone LF; a line's End() stops before
// its break, and a text that ends in a break has an empty last line (as the
// native edit control shows it), so the empty text has one line.
//
// Costs: an edit at the same place as the last one costs the same whatever
// the text's size (the gap sits there, and the line index applies the
// shift of the lines after an edit lazily, from the edited line on);
// LineStart is a lookup, LineFromPos a binary search (a lookup when the
// position is on the line asked about last or next to it). Moving the
// place of editing by d units costs O(d) once.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "vcl/core/System.h"

// What one edit did: [Pos, Pos + Removed) of the old text became Inserted
// units. Lines are told apart by their starts: line FirstLine (the one that
// holds Pos - 1, or line 0) keeps its start and may have changed from Pos
// on; the old lines FirstLine + 1 .. FirstLine + LinesRemoved gave way to
// the new lines FirstLine + 1 .. FirstLine + LinesAdded; every line after
// them keeps its text and moves by Inserted - Removed units and
// LinesAdded - LinesRemoved lines.
struct TTextChange {
    int Pos = 0;
    int Removed = 0;
    int Inserted = 0;
    int FirstLine = 0;
    int LinesRemoved = 0;
    int LinesAdded = 0;
};

// What a buffer tells the views kept in step with it (the row layout, a
// view's positions), after each change and in the order they were added.
// A client must not edit the buffer from these.
class TTextClient {
public:
    virtual void TextReplaced(const TTextChange& change) = 0;
    // The whole text was assigned anew.
    virtual void TextAssigned() = 0;

protected:
    ~TTextClient() = default;
};

class TTextBuffer {
public:
    // The most code units a text may hold: what a 32-bit position addresses.
    static constexpr int MaxLength = 0x7FFFFFFF;

    TTextBuffer();
    // A copy holds the same text and has no clients of its own.
    TTextBuffer(const TTextBuffer& other);
    TTextBuffer& operator=(const TTextBuffer& other);

    // Clients watch the text without changing it, so a const buffer takes
    // them too. A client removes itself before it goes.
    void AddClient(TTextClient* client) const;
    void RemoveClient(TTextClient* client) const;

    int Length() const { return static_cast<int>(FData.size() - FGapLength); }
    Char At(int pos) const { return FData[static_cast<size_t>(pos) + (static_cast<size_t>(pos) < FGapStart ? 0 : FGapLength)]; }

    // The range [pos, pos + len) as at most two contiguous pieces (the part
    // before the gap and the part after it; the second is empty when the
    // range does not cross the gap). Valid until the next edit.
    std::pair<StringView, StringView> Spans(int pos, int len) const;
    void CopyTo(int pos, int len, Char* out) const;
    String Substr(int pos, int len) const;
    String Text() const { return Substr(0, Length()); }

    // Takes the text over without copying it and indexes its lines in one
    // pass. The old text is dropped only once the new one is indexed; a text
    // longer than MaxLength raises std::length_error and changes nothing.
    void Assign(String&& text);
    // Replaces [pos, pos + len) with `text`. Raises std::length_error when
    // the result would exceed MaxLength, std::bad_alloc when memory is
    // refused; the buffer is unchanged then (and no client is told).
    void Replace(int pos, int len, StringView text);
    void Insert(int pos, StringView text) { Replace(pos, 0, text); }
    void Erase(int pos, int len) { Replace(pos, len, StringView()); }

    int LineCount() const;
    int LineStart(int line) const;
    // Where the line's text ends: before its break, or at the end of the text.
    int LineEnd(int line) const;
    int LineLength(int line) const { return LineEnd(line) - LineStart(line); }
    // The line that holds pos; a position inside a CR LF pair belongs to the
    // line the pair ends. pos is clamped to 0..Length().
    int LineFromPos(int pos) const;

private:
    mutable std::vector<TTextClient*> FClients;

    // Text storage: [0, FGapStart) and [FGapStart + FGapLength, size).
    String FData;
    size_t FGapStart = 0;
    size_t FGapLength = 0;

    // The line index (implementation's choice; see TextBuffer.cpp): the
    // starts of lines 1.. in a gap buffer, [0, FLineGapStart) and
    // [FLineGapStart + FLineGapLength, size); entries from FStep on hold
    // their position minus FStepShift (modulo 2^32).
    std::vector<int32_t> FStarts;
    size_t FLineGapStart = 0;
    size_t FLineGapLength = 0;
    size_t FStep = 0;
    uint32_t FStepShift = 0;
    // The line LineFromPos found last: where it looks first (a hint, checked
    // against the index on every use, so no edit needs to keep it true).
    mutable size_t FLineHint = 0;

    size_t StartCount() const { return FStarts.size() - FLineGapLength; }
    int StartAt(size_t i) const;
    size_t FirstStartAbove(int pos) const;
    bool IsStart(int x) const;
    void MoveGap(size_t to);
    void MoveLineGap(size_t to);
    void MoveStep(size_t to);
    void AddToStarts(size_t from, size_t to, uint32_t delta);
    String CopyWithGapAt(size_t at, size_t erase, size_t gap) const;
    std::vector<int32_t> StartsWithGapAt(size_t at, size_t gap) const;
};
