#include "vcl/core/LayoutRows.h"

#include <algorithm>

int TLayoutRows::Anchor(int lineStart, int length, long long k) const {
    const long long nominal = k * kChunk;
    if (nominal >= length) return length;
    const int from = static_cast<int>(nominal);
    const int to = std::min(length, from + kAnchorSlack);
    for (int p = from; p < to; ++p)
        if (TTextLayout::IsBreakAfter(FText.At(lineStart + p))) return p + 1;
    if (from > 0 && IsLowSurrogate(FText.At(lineStart + from)) && IsHighSurrogate(FText.At(lineStart + from - 1)))
        return from + 1;
    return from;
}

int TLayoutRows::LayoutRowsEnd(int line) {
    if (!FLayoutRowsEnd.empty() && FLayoutRowsEnd.back().first == line) return FLayoutRowsEnd.back().second;
    for (const auto& [l, end] : FLayoutRowsEnd)
        if (l == line) return end;
    const int length = FText.LineLength(line);
    const long long reach = static_cast<long long>(FLayout.RowsKnownTo(line)) + kReach;
    int end = length + 1;
    if (reach < length) {
        const int anchor = Anchor(FText.LineStart(line), length, (reach + kChunk - 1) / kChunk);
        if (anchor < length) end = anchor;
    }
    FLayoutRowsEnd.emplace_back(line, end);
    return end;
}

TTextLayout::TRow TLayoutRows::Row(int pos) {
    pos = std::clamp(pos, 0, FText.Length());
    const int line = FText.LineFromPos(pos);
    const int lineStart = FText.LineStart(line);
    const int length = FText.LineLength(line);
    const int rel = std::min(pos - lineStart, length);
    const int layoutEnd = LayoutRowsEnd(line);
    if (rel < layoutEnd) {
        TTextLayout::TRow row = FLayout.RowAt(lineStart + rel);
        row.End = std::min(row.End, lineStart + layoutEnd);
        return row;
    }
    // The stretch holding rel (at the line's end, the last one): the one kept
    // when it holds it (and the layout's rows have not come to reach it),
    // else the nominal one or the one before (anchors stand within
    // kAnchorSlack past their nominal place).
    const int at = rel == length ? rel - 1 : rel;
    const bool kept = FChunk.Revision == FLayout.Revision() && FChunk.Line == line && FChunk.From >= layoutEnd &&
                      FChunk.From <= at && at < FChunk.To;
    if (!kept) {
        long long k = at / kChunk;
        int from = Anchor(lineStart, length, k);
        if (from > at) from = Anchor(lineStart, length, --k);
        FChunk.Revision = FLayout.Revision();
        FChunk.Line = line;
        FChunk.From = from;
        FChunk.To = Anchor(lineStart, length, k + 1);
        FChunk.Starts.assign(1, from);
        FChunk.Complete = false;
    }
    // Wrapped as far as asked, as the layout wraps a long line.
    while (!FChunk.Complete && FChunk.Starts.back() <= at) {
        const int start = FChunk.Starts.back();
        const int next = FLayout.RowEndFrom(lineStart + start) - lineStart;
        if (next >= FChunk.To || next <= start)
            FChunk.Complete = true;
        else
            FChunk.Starts.push_back(next);
    }
    const auto& starts = FChunk.Starts;
    const size_t i = TTextLayout::LastStartAtOrBefore(starts, at, FChunk.Hint);
    TTextLayout::TRow row;
    row.Line = line;
    row.Index = -1; // not the layout's
    row.Start = lineStart + starts[i];
    row.End = lineStart + (i + 1 < starts.size() ? starts[i + 1] : FChunk.To);
    return row;
}

TTextRows::TSpan TLayoutRows::RowAt(int pos) {
    const TTextLayout::TRow row = Row(pos);
    return TSpan{row.Start, row.End};
}

int TLayoutRows::NextClusterStop(int pos) { return FLayout.NextCaretStop(Row(pos), pos); }

int TLayoutRows::PrevClusterStop(int pos) { return FLayout.PrevCaretStop(Row(pos - 1), pos); }
