// Fuzz target: the memo's text buffer. A run of edits (assign, insert,
// erase, replace, replace with a span of the buffer itself, pastes of many
// lines) is applied to the buffer and to a model: a plain string with a
// sorted vector of its line starts, kept up to date the obvious way.
//
// After each step the buffer is checked where the step can have gone wrong:
// the units and lines around the edit, the first and last lines, the line
// count, and a few lines and positions drawn at random (the index applies
// its shift lazily, so a wrong entry can sit anywhere after the edit).
// After steps 8, 16, 32, 64 ... everything is checked against the string
// alone: the text, every line and every position's line, and the model's
// own line starts; at the end of the input the same, but every position's
// line only for one input in four (the others: many positions drawn at
// random). Checking everything after every step made a run of steps cost
// the square of its length; at doubling intervals the full checks of an
// input cost about two of them.
//
// Input: operations, each an opcode byte (the kind in the low three bits)
// and what it reads: positions as two little-endian bytes and lengths as
// one byte, taken modulo what is in range; text as a count byte and one
// byte per unit, drawn from an alphabet of breaks, a letter, a space and
// surrogate halves.
#include <algorithm>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "vcl/core/TextBuffer.h"

using fuzz::Show;

namespace {

constexpr size_t kMaxText = 16 * 1024;
constexpr size_t kMaxPiece = 16;
constexpr int kFirstFullCheck = 8;
constexpr uint32_t kEveryPositionOneIn = 4;
// Lines and positions drawn at random after each step.
constexpr int kProbes = 4;

constexpr Char kAlphabet[] = {u'\r', u'\n', u'\r', u'\n', u'a', u' ', 0xD83D, 0xDE00};

String Piece(fuzz::Input& in) { return fuzz::TakePiece(in, kAlphabet, kMaxPiece); }

int Position(fuzz::Input& in, int length) { return fuzz::TakePosition(in, length); }

bool StartsLine(const String& s, size_t x) {
    if (x == 0 || x > s.size()) return false;
    const Char before = s[x - 1];
    return before == u'\n' || (before == u'\r' && (x == s.size() || s[x] != u'\n'));
}

std::vector<int> Starts(const String& s) {
    std::vector<int> starts;
    for (size_t x = 1; x <= s.size(); ++x)
        if (StartsLine(s, x)) starts.push_back(static_cast<int>(x));
    return starts;
}

// What the buffer should hold: the text and the starts of lines 1.. .
struct Model {
    String S;
    std::vector<int> Starts;

    int Length() const { return static_cast<int>(S.size()); }
    int LineCount() const { return static_cast<int>(Starts.size()) + 1; }
    int LineStart(int line) const { return line == 0 ? 0 : Starts[static_cast<size_t>(line) - 1]; }
    int LineEnd(int line) const {
        if (line + 1 == LineCount()) return Length();
        const int next = Starts[static_cast<size_t>(line)];
        return next - (next >= 2 && S[next - 1] == u'\n' && S[next - 2] == u'\r' ? 2 : 1);
    }
    int LineFromPos(int pos) const {
        const int q = std::clamp(pos, 0, Length());
        return static_cast<int>(std::upper_bound(Starts.begin(), Starts.end(), q) - Starts.begin());
    }

    void Assign(const String& text) {
        S = text;
        Starts = ::Starts(S);
    }
    // Only positions pos..pos+len (old) and pos..pos+n (new) can change
    // whether they start a line: a start depends on the unit before it and
    // the one at it.
    void Replace(int pos, int len, StringView text) {
        const int n = static_cast<int>(text.size());
        S.replace(static_cast<size_t>(pos), static_cast<size_t>(len), text);
        auto lo = std::lower_bound(Starts.begin(), Starts.end(), pos);
        auto hi = std::upper_bound(lo, Starts.end(), pos + len);
        for (auto it = hi; it != Starts.end(); ++it) *it += n - len;
        std::vector<int> fresh;
        for (int x = pos; x <= pos + n; ++x)
            if (StartsLine(S, static_cast<size_t>(x))) fresh.push_back(x);
        lo = Starts.erase(lo, hi);
        Starts.insert(lo, fresh.begin(), fresh.end());
    }
};

// The step being checked, described only when a check fails.
struct Step {
    int Index = 0;
    const char* Kind = "";
    int Pos = 0;
    int Len = 0;
    String Text;
    size_t Units = 0; // pastes: the units inserted

    std::string Describe(const Model& m) const {
        return "step " + std::to_string(Index) + " (" + Kind + " at " + std::to_string(Pos) + ", removing " +
               std::to_string(Len) + ", inserting " + (Units ? std::to_string(Units) + " units" : Show(Text)) +
               "), text now " + Show(m.S);
    }
};

using fuzz::Draws;

void CheckLine(const TTextBuffer& b, const Model& m, int l, const Step& step) {
    const auto where = [&] { return step.Describe(m) + ", line " + std::to_string(l); };
    FUZZ_CHECK(b.LineStart(l) == m.LineStart(l), where());
    FUZZ_CHECK(b.LineEnd(l) == m.LineEnd(l), where());
    FUZZ_CHECK(b.LineFromPos(m.LineStart(l)) == l, where());
    FUZZ_CHECK(b.LineFromPos(m.LineEnd(l)) == l, where());
    if (l > 0) FUZZ_CHECK(b.LineFromPos(m.LineStart(l) - 1) == l - 1, where());
}

void CheckPosition(const TTextBuffer& b, const Model& m, int p, const Step& step) {
    FUZZ_CHECK(b.LineFromPos(p) == m.LineFromPos(p), step.Describe(m) + ", position " + std::to_string(p));
}

// What the step can have changed, and a few draws elsewhere.
void CheckStep(const TTextBuffer& b, const Model& m, const Step& step, int inserted, Draws& draws) {
    const int length = m.Length();
    FUZZ_CHECK(b.Length() == length, step.Describe(m));
    FUZZ_CHECK(b.LineCount() == m.LineCount(), step.Describe(m));
    for (int x = std::max(0, step.Pos - 2); x < std::min(length, step.Pos + inserted + 2); ++x)
        FUZZ_CHECK(b.At(x) == m.S[static_cast<size_t>(x)], step.Describe(m) + ", unit " + std::to_string(x));
    const int lines = m.LineCount();
    const int first = m.LineFromPos(step.Pos);
    const int last = m.LineFromPos(step.Pos + inserted);
    for (int l = std::max(0, first - 1); l <= std::min(lines - 1, first + 2); ++l) CheckLine(b, m, l, step);
    for (int l = std::max(first + 3, last - 1); l <= std::min(lines - 1, last + 2); ++l) CheckLine(b, m, l, step);
    CheckLine(b, m, 0, step);
    CheckLine(b, m, lines - 1, step);
    for (int i = 0; i < kProbes; ++i) {
        CheckLine(b, m, static_cast<int>(draws.Next(static_cast<uint32_t>(lines))), step);
        CheckPosition(b, m, static_cast<int>(draws.Next(static_cast<uint32_t>(length) + 3)) - 1, step);
        if (length > 0) {
            const int x = static_cast<int>(draws.Next(static_cast<uint32_t>(length)));
            FUZZ_CHECK(b.At(x) == m.S[static_cast<size_t>(x)], step.Describe(m) + ", unit " + std::to_string(x));
        }
    }
}

// Everything, against the string alone; every position's line only when
// `everyPosition`, else that of kProbes * 16 positions drawn at random.
void CheckAll(const TTextBuffer& b, const Model& m, const Step& step, bool everyPosition, Draws& draws) {
    const String& s = m.S;
    FUZZ_CHECK(b.Length() == static_cast<int>(s.size()), step.Describe(m));
    FUZZ_CHECK(b.Text() == s, step.Describe(m) + ": buffer holds " + Show(b.Text()));
    const std::vector<int> starts = Starts(s);
    FUZZ_CHECK(m.Starts == starts, step.Describe(m) + ": the model's own line starts are wrong");
    const int lines = static_cast<int>(starts.size()) + 1;
    FUZZ_CHECK(b.LineCount() == lines, step.Describe(m));
    for (int l = 0; l < lines; ++l) {
        FUZZ_CHECK(b.LineStart(l) == m.LineStart(l), step.Describe(m) + ", line " + std::to_string(l));
        FUZZ_CHECK(b.LineEnd(l) == m.LineEnd(l), step.Describe(m) + ", line " + std::to_string(l));
    }
    if (!everyPosition) {
        for (int i = 0; i < kProbes * 16; ++i)
            CheckPosition(b, m, static_cast<int>(draws.Next(static_cast<uint32_t>(s.size()) + 3)) - 1, step);
        return;
    }
    // The positions in order, the line they belong to following along.
    int line = 0;
    for (int p = -1; p <= static_cast<int>(s.size()) + 1; ++p) {
        const int q = std::clamp(p, 0, static_cast<int>(s.size()));
        while (line + 1 < lines && starts[static_cast<size_t>(line)] <= q) ++line;
        FUZZ_CHECK(b.LineFromPos(p) == line, step.Describe(m) + ", position " + std::to_string(p));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    TTextBuffer b;
    Model m;
    Draws draws;
    Step step;
    for (; !in.Empty(); ++step.Index) {
        const uint8_t op = in.Byte();
        const int length = m.Length();
        step.Units = 0;
        step.Text.clear();
        int inserted = 0;
        switch (op & 7) {
        case 0: {
            String text;
            const int lines = in.Byte();
            for (int i = 0; i < lines; ++i) text += i % 3 == 0 ? u"ab\r\n" : i % 3 == 1 ? u"\r" : u"c\n";
            text += Piece(in);
            m.Assign(text);
            step.Kind = "assign";
            step.Pos = 0;
            step.Len = length;
            step.Units = text.size();
            inserted = static_cast<int>(text.size());
            b.Assign(std::move(text));
            break;
        }
        case 1:
        case 2: {
            step.Kind = "insert";
            step.Pos = Position(in, length);
            step.Len = 0;
            step.Text = Piece(in);
            if (m.S.size() + step.Text.size() > kMaxText) continue;
            b.Insert(step.Pos, step.Text);
            m.Replace(step.Pos, 0, step.Text);
            inserted = static_cast<int>(step.Text.size());
            break;
        }
        case 3: {
            step.Kind = "erase";
            step.Pos = Position(in, length);
            step.Len = in.Byte() % (length - step.Pos + 1);
            b.Erase(step.Pos, step.Len);
            m.Replace(step.Pos, step.Len, StringView());
            break;
        }
        case 4:
        case 5: {
            step.Kind = "replace";
            step.Pos = Position(in, length);
            step.Len = in.Byte() % (length - step.Pos + 1);
            step.Text = Piece(in);
            if (m.S.size() + step.Text.size() > kMaxText) continue;
            b.Replace(step.Pos, step.Len, step.Text);
            m.Replace(step.Pos, step.Len, step.Text);
            inserted = static_cast<int>(step.Text.size());
            break;
        }
        case 6: {
            // The new text is a span of the buffer itself, which the edit
            // moves; either piece of a range split by the gap.
            step.Kind = "replace with own span";
            step.Pos = Position(in, length);
            step.Len = in.Byte() % (length - step.Pos + 1);
            const int from = Position(in, length);
            const int count = in.Byte() % (length - from + 1);
            const auto [first, second] = b.Spans(from, count);
            const StringView text = (in.Byte() & 1) && !second.empty() ? second : first;
            step.Text.assign(text);
            b.Replace(step.Pos, step.Len, text);
            m.Replace(step.Pos, step.Len, step.Text);
            inserted = static_cast<int>(step.Text.size());
            break;
        }
        default: {
            // A paste of many lines: a piece repeated, enough to outgrow the
            // gaps of the text and of the line index.
            step.Kind = "paste";
            step.Pos = Position(in, length);
            step.Len = 0;
            const String unit = Piece(in);
            const int times = in.Byte() * 8;
            String text;
            for (int i = 0; i < times && text.size() + m.S.size() + unit.size() <= kMaxText; ++i) text += unit;
            b.Insert(step.Pos, text);
            m.Replace(step.Pos, 0, text);
            step.Units = text.size();
            inserted = static_cast<int>(text.size());
            break;
        }
        }
        const int done = step.Index + 1;
        if (done >= kFirstFullCheck && (done & (done - 1)) == 0)
            CheckAll(b, m, step, true, draws);
        else
            CheckStep(b, m, step, inserted, draws);
    }
    // Every position of one input in kEveryPositionOneIn (by its bytes, so
    // that it replays the same); the others every line and many positions.
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 16777619u;
    CheckAll(b, m, step, hash % kEveryPositionOneIn == 0, draws);
    return 0;
}
