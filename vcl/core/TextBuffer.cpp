#include "vcl/core/TextBuffer.h"

#include <algorithm>
#include <cassert>
#include <functional>
#include <stdexcept>
#include <string>

// The line index holds the start of every line but the first, in order.
// An edit drops the starts inside the replaced range, shifts the ones after
// it and re-examines the few positions whose status the new text can
// change. The shift is not applied at once: entries from FStep on are
// stored minus FStepShift, and an edit only moves FStep to itself, adding
// or removing the shift over the entries it passes. Typing at one place
// therefore touches a handful of entries whatever the number of lines.
//
// Stored entries and the shift are kept modulo 2^32: the shift sums the
// deltas of many edits and may leave the int range on its way, while every
// real position fits it, so the modular sum always gives the position back.

namespace {

// A reallocated gap holds an eighth of the contents, at least this much:
// growth stays geometric, so edits cost amortised constant time.
constexpr size_t kMinTextGap = size_t(64) * 1024 / sizeof(Char);
constexpr size_t kMinLineGap = 1024;
constexpr size_t kGapFraction = 8;

// Assign checks the capacity of its index once per this many code units,
// not once per line.
constexpr size_t kIndexChunk = size_t(64) * 1024;

bool IsBreakUnit(Char c) { return c == u'\r' || c == u'\n'; }

}  // namespace

TTextBuffer::TTextBuffer() = default;

TTextBuffer::TTextBuffer(const TTextBuffer& other)
    : FData(other.FData), FGapStart(other.FGapStart), FGapLength(other.FGapLength), FStarts(other.FStarts),
      FLineGapStart(other.FLineGapStart), FLineGapLength(other.FLineGapLength), FStep(other.FStep),
      FStepShift(other.FStepShift) {}

TTextBuffer& TTextBuffer::operator=(const TTextBuffer& other) {
    if (this == &other) return *this;
    String data = other.FData;
    std::vector<int32_t> starts = other.FStarts;
    FData = std::move(data);
    FGapStart = other.FGapStart;
    FGapLength = other.FGapLength;
    FStarts = std::move(starts);
    FLineGapStart = other.FLineGapStart;
    FLineGapLength = other.FLineGapLength;
    FStep = other.FStep;
    FStepShift = other.FStepShift;
    for (TTextClient* client : FClients) client->TextAssigned();
    return *this;
}

void TTextBuffer::AddClient(TTextClient* client) const { FClients.push_back(client); }

void TTextBuffer::RemoveClient(TTextClient* client) const {
    FClients.erase(std::remove(FClients.begin(), FClients.end(), client), FClients.end());
}

// ---------------------------------------------------------------- text

std::pair<StringView, StringView> TTextBuffer::Spans(int pos, int len) const {
    assert(pos >= 0 && len >= 0 && pos <= Length() && len <= Length() - pos);
    const Char* data = FData.data();
    const size_t from = static_cast<size_t>(pos);
    const size_t to = from + static_cast<size_t>(len);
    if (to <= FGapStart) return {StringView(data + from, to - from), StringView()};
    if (from >= FGapStart) return {StringView(data + from + FGapLength, to - from), StringView()};
    return {StringView(data + from, FGapStart - from), StringView(data + FGapStart + FGapLength, to - FGapStart)};
}

void TTextBuffer::CopyTo(int pos, int len, Char* out) const {
    const auto [first, second] = Spans(pos, len);
    std::char_traits<Char>::copy(out, first.data(), first.size());
    std::char_traits<Char>::copy(out + first.size(), second.data(), second.size());
}

String TTextBuffer::Substr(int pos, int len) const {
    const auto [first, second] = Spans(pos, len);
    String out;
    out.reserve(static_cast<size_t>(len));
    out.append(first).append(second);
    return out;
}

void TTextBuffer::MoveGap(size_t to) {
    if (FGapLength != 0) {
        Char* data = FData.data();
        if (to < FGapStart)
            std::char_traits<Char>::move(data + to + FGapLength, data + to, FGapStart - to);
        else if (to > FGapStart)
            std::char_traits<Char>::move(data + FGapStart, data + FGapStart + FGapLength, to - FGapStart);
    }
    FGapStart = to;
}

// The contents without [at, at + erase), with a gap of `gap` units at `at`.
String TTextBuffer::CopyWithGapAt(size_t at, size_t erase, size_t gap) const {
    const int pos = static_cast<int>(at);
    const int rest = static_cast<int>(at + erase);
    const auto [head1, head2] = Spans(0, pos);
    const auto [tail1, tail2] = Spans(rest, Length() - rest);
    String out;
    out.reserve(head1.size() + head2.size() + gap + tail1.size() + tail2.size());
    out.append(head1).append(head2).append(gap, Char()).append(tail1).append(tail2);
    return out;
}

// ---------------------------------------------------------------- line index

int TTextBuffer::StartAt(size_t i) const {
    uint32_t value = static_cast<uint32_t>(FStarts[i < FLineGapStart ? i : i + FLineGapLength]);
    if (i >= FStep) value += FStepShift;
    return static_cast<int>(value);
}

// The number of line starts at or before pos.
size_t TTextBuffer::FirstStartAbove(int pos) const {
    size_t lo = 0;
    size_t hi = StartCount();
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (StartAt(mid) <= pos)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

bool TTextBuffer::IsStart(int x) const {
    const Char before = At(x - 1);
    return before == u'\n' || (before == u'\r' && (x == Length() || At(x) != u'\n'));
}

void TTextBuffer::MoveLineGap(size_t to) {
    if (FLineGapLength != 0) {
        int32_t* data = FStarts.data();
        if (to < FLineGapStart)
            std::copy_backward(data + to, data + FLineGapStart, data + FLineGapStart + FLineGapLength);
        else if (to > FLineGapStart)
            std::copy(data + FLineGapStart + FLineGapLength, data + to + FLineGapLength, data + FLineGapStart);
    }
    FLineGapStart = to;
}

// Adds delta (modulo 2^32) to the stored entries [from, to).
void TTextBuffer::AddToStarts(size_t from, size_t to, uint32_t delta) {
    auto add = [&](size_t physFrom, size_t physTo) {
        for (size_t i = physFrom; i < physTo; ++i)
            FStarts[i] = static_cast<int32_t>(static_cast<uint32_t>(FStarts[i]) + delta);
    };
    add(std::min(from, FLineGapStart), std::min(to, FLineGapStart));
    add(std::max(from, FLineGapStart) + FLineGapLength, std::max(to, FLineGapStart) + FLineGapLength);
}

void TTextBuffer::MoveStep(size_t to) {
    if (FStepShift != 0) {
        if (to > FStep)
            AddToStarts(FStep, to, FStepShift);
        else if (to < FStep)
            AddToStarts(to, FStep, 0u - FStepShift);
    }
    FStep = to;
    if (FStep == StartCount()) FStepShift = 0;
}

// The same entries with the gap moved to `at` and `gap` long.
std::vector<int32_t> TTextBuffer::StartsWithGapAt(size_t at, size_t gap) const {
    std::vector<int32_t> out(StartCount() + gap);
    auto copy = [&](size_t from, size_t to, size_t dest) {
        for (size_t i = from; i < to; ++i) out[dest++] = FStarts[i < FLineGapStart ? i : i + FLineGapLength];
    };
    copy(0, at, 0);
    copy(at, StartCount(), at + gap);
    return out;
}

int TTextBuffer::LineCount() const { return static_cast<int>(StartCount() + 1); }

int TTextBuffer::LineStart(int line) const {
    assert(line >= 0 && line < LineCount());
    return line == 0 ? 0 : StartAt(static_cast<size_t>(line - 1));
}

int TTextBuffer::LineEnd(int line) const {
    assert(line >= 0 && line < LineCount());
    if (line + 1 == LineCount()) return Length();
    const int next = StartAt(static_cast<size_t>(line));
    const bool crlf = next >= 2 && At(next - 1) == u'\n' && At(next - 2) == u'\r';
    return next - (crlf ? 2 : 1);
}

// Views ask about nearby positions in turn (a row, the next, the line's
// end): the line found last, or one next to it, is tried before the search.
int TTextBuffer::LineFromPos(int pos) const {
    pos = std::clamp(pos, 0, Length());
    const size_t count = StartCount();
    for (const size_t line : {FLineHint, FLineHint + 1, FLineHint - 1}) {
        if (line > count) continue;
        if ((line == 0 || StartAt(line - 1) <= pos) && (line == count || StartAt(line) > pos)) {
            FLineHint = line;
            return static_cast<int>(line);
        }
    }
    FLineHint = FirstStartAbove(pos);
    return static_cast<int>(FLineHint);
}

// ---------------------------------------------------------------- edits

void TTextBuffer::Assign(String&& text) {
    if (text.size() > static_cast<size_t>(MaxLength)) throw std::length_error("TTextBuffer: text exceeds MaxLength");
    const Char* p = text.data();
    const size_t n = text.size();
    // One pass; a chunk can add at most one start per unit, so the capacity
    // is checked per chunk and the inner loop only writes. The index never
    // needs more entries than the text has units.
    std::vector<int32_t> starts;
    size_t count = 0;
    for (size_t chunk = 0; chunk < n; chunk += kIndexChunk) {
        const size_t end = std::min(n, chunk + kIndexChunk);
        if (starts.size() - count < end - chunk)
            starts.resize(std::min(n, std::max(2 * starts.size(), count + kIndexChunk)));
        int32_t* out = starts.data() + count;
        int32_t* const first = out;
        for (size_t i = chunk; i < end; ++i) {
            const Char c = p[i];
            if (c > u'\r') continue;
            // The CR of a CR LF pair starts nothing; its LF does.
            if (c == u'\n' || (c == u'\r' && (i + 1 == n || p[i + 1] != u'\n'))) *out++ = static_cast<int32_t>(i + 1);
        }
        count += static_cast<size_t>(out - first);
    }

    FData = std::move(text);
    FGapStart = n;
    FGapLength = 0;
    FStarts = std::move(starts);
    FLineGapStart = count;
    FLineGapLength = FStarts.size() - count;
    FStep = count;
    FStepShift = 0;
    for (TTextClient* client : FClients) client->TextAssigned();
}

// Everything that can throw (the length check, a copy of text that aliases
// the buffer, new storage for the text and the index) happens before the
// first change; the rest moves memory it already has.
void TTextBuffer::Replace(int pos, int len, StringView text) {
    assert(pos >= 0 && len >= 0 && pos <= Length() && len <= Length() - pos);
    const size_t at = static_cast<size_t>(pos);
    const size_t erase = static_cast<size_t>(len);
    const size_t kept = static_cast<size_t>(Length()) - erase;
    if (text.size() > static_cast<size_t>(MaxLength) - kept)
        throw std::length_error("TTextBuffer: text exceeds MaxLength");

    // A span of this buffer moves with the gap: take a copy first.
    String own;
    const Char* const begin = FData.data();
    if (!text.empty() && std::less_equal<const Char*>()(begin, text.data()) &&
        std::less<const Char*>()(text.data(), begin + FData.size())) {
        own.assign(text);
        text = own;
    }
    const size_t n = text.size();

    const bool growText = FGapLength + erase < n;
    const size_t newGap = n + std::max(kMinTextGap, (kept + n) / kGapFraction);
    // Within the string's capacity the gap grows in place (no allocation,
    // so nothing can fail); beyond it into a copy made before anything
    // changes.
    const bool growInPlace = growText && FData.capacity() >= kept + erase + newGap;
    String data;
    if (growText && !growInPlace) data = CopyWithGapAt(at, erase, newGap);

    // New starts can only sit at pos (after the unit before it) and after
    // each break unit of the new text.
    const size_t mayAdd = static_cast<size_t>(std::count_if(text.begin(), text.end(), IsBreakUnit)) + 1;
    const size_t a = FirstStartAbove(pos - 1);
    const size_t b = FirstStartAbove(pos + len);
    const bool growIndex = FLineGapLength + (b - a) < mayAdd;
    const size_t lineGap = mayAdd + std::max(kMinLineGap, StartCount() / kGapFraction);
    std::vector<int32_t> starts;
    if (growIndex) starts = StartsWithGapAt(a, lineGap);

    // The text.
    if (growInPlace) {
        const size_t length = kept + erase;
        MoveGap(length);
        FData.resize(length + newGap);
        FGapLength = newGap;
        MoveGap(at);
        FGapLength += erase;
    } else if (growText) {
        FData = std::move(data);
        FGapStart = at;
        FGapLength = FData.size() - kept;
    } else {
        MoveGap(at);
        FGapLength += erase;
    }
    std::char_traits<Char>::copy(FData.data() + at, text.data(), n);
    FGapStart += n;
    FGapLength -= n;

    // The index: drop [a, b), shift what follows, add the new starts.
    if (growIndex) {
        FStarts = std::move(starts);
        FLineGapStart = a;
        FLineGapLength = lineGap;
    }
    MoveStep(b);
    FStepShift += static_cast<uint32_t>(static_cast<int64_t>(n) - len);
    MoveLineGap(a);
    FLineGapLength += b - a;
    FStep = a;
    const size_t startsBefore = FLineGapStart;
    // 64 bits: the last position may be MaxLength itself.
    const int64_t last = int64_t{pos} + static_cast<int64_t>(n);
    for (int64_t x = std::max(pos, 1); x <= last; ++x) {
        if (!IsStart(static_cast<int>(x))) continue;
        FStarts[FLineGapStart++] = static_cast<int32_t>(x);
        --FLineGapLength;
        ++FStep;
    }
    if (FStep == StartCount()) FStepShift = 0;

    // The starts [a, b) gave way to the ones just added: line a holds
    // pos - 1 and keeps its start.
    const TTextChange change{.Pos = pos,
                             .Removed = len,
                             .Inserted = static_cast<int>(n),
                             .FirstLine = static_cast<int>(a),
                             .LinesRemoved = static_cast<int>(b - a),
                             .LinesAdded = static_cast<int>(FLineGapStart - startsBefore)};
    for (TTextClient* client : FClients) client->TextReplaced(change);
}
