// Fuzz target: the memo's text buffer. A run of edits (assign, insert,
// erase, replace, replace with a span of the buffer itself, pastes of many
// lines) is applied to the buffer and to a plain string; after every step
// the text, every line and every position's line must agree.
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

// Keeps the check after each step (every position's line) cheap enough for
// many steps per input.
constexpr size_t kMaxText = 16 * 1024;
constexpr size_t kMaxPiece = 16;

constexpr Char kAlphabet[] = {u'\r', u'\n', u'\r', u'\n', u'a', u' ', 0xD83D, 0xDE00};

String Piece(fuzz::Input& in) {
    String out(in.Byte() % kMaxPiece, Char());
    for (Char& c : out) c = kAlphabet[in.Byte() % std::size(kAlphabet)];
    return out;
}

int Position(fuzz::Input& in, int length) {
    return static_cast<int>(in.Raw<uint16_t>() % static_cast<unsigned>(length + 1));
}

std::vector<int> Starts(const String& s) {
    std::vector<int> starts{0};
    for (size_t x = 1; x <= s.size(); ++x) {
        const Char before = s[x - 1];
        if (before == u'\n' || (before == u'\r' && (x == s.size() || s[x] != u'\n')))
            starts.push_back(static_cast<int>(x));
    }
    return starts;
}

void Check(const TTextBuffer& b, const String& s, const std::string& step) {
    FUZZ_CHECK(b.Length() == static_cast<int>(s.size()), step);
    FUZZ_CHECK(b.Text() == s, step + ": " + Show(b.Text()) + " / " + Show(s));
    const std::vector<int> starts = Starts(s);
    const int lines = static_cast<int>(starts.size());
    FUZZ_CHECK(b.LineCount() == lines, step + ": " + Show(s));
    for (int l = 0; l < lines; ++l) {
        int end = static_cast<int>(s.size());
        if (l + 1 < lines) {
            const int next = starts[static_cast<size_t>(l) + 1];
            end = next - (next >= 2 && s[next - 1] == u'\n' && s[next - 2] == u'\r' ? 2 : 1);
        }
        FUZZ_CHECK(b.LineStart(l) == starts[static_cast<size_t>(l)], step + ", line " + std::to_string(l) + ": " + Show(s));
        FUZZ_CHECK(b.LineEnd(l) == end, step + ", line " + std::to_string(l) + ": " + Show(s));
        FUZZ_CHECK(b.LineFromPos(b.LineStart(l)) == l, step + ", line " + std::to_string(l) + ": " + Show(s));
    }
    for (int p = -1; p <= static_cast<int>(s.size()) + 1; ++p) {
        const int l = b.LineFromPos(p);
        const int q = std::clamp(p, 0, static_cast<int>(s.size()));
        FUZZ_CHECK(l >= 0 && l < lines, step + ", position " + std::to_string(p) + ": " + Show(s));
        FUZZ_CHECK(b.LineStart(l) <= q && (l + 1 == lines || q < b.LineStart(l + 1)),
                   step + ", position " + std::to_string(p) + ": " + Show(s));
        FUZZ_CHECK(l == static_cast<int>(std::upper_bound(starts.begin(), starts.end(), q) - starts.begin()) - 1,
                   step + ", position " + std::to_string(p) + ": " + Show(s));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    TTextBuffer b;
    String s;
    for (int step = 0; !in.Empty(); ++step) {
        const uint8_t op = in.Byte();
        const int length = static_cast<int>(s.size());
        std::string what;
        switch (op & 7) {
        case 0: {
            String text;
            const int lines = in.Byte();
            for (int i = 0; i < lines; ++i) text += i % 3 == 0 ? u"ab\r\n" : i % 3 == 1 ? u"\r" : u"c\n";
            text += Piece(in);
            s = text;
            b.Assign(std::move(text));
            what = "assign";
            break;
        }
        case 1:
        case 2: {
            const int pos = Position(in, length);
            const String text = Piece(in);
            if (s.size() + text.size() > kMaxText) continue;
            b.Insert(pos, text);
            s.insert(static_cast<size_t>(pos), text);
            what = "insert " + Show(text) + " at " + std::to_string(pos);
            break;
        }
        case 3: {
            const int pos = Position(in, length);
            const int len = in.Byte() % (length - pos + 1);
            b.Erase(pos, len);
            s.erase(static_cast<size_t>(pos), static_cast<size_t>(len));
            what = "erase " + std::to_string(len) + " at " + std::to_string(pos);
            break;
        }
        case 4:
        case 5: {
            const int pos = Position(in, length);
            const int len = in.Byte() % (length - pos + 1);
            const String text = Piece(in);
            if (s.size() + text.size() > kMaxText) continue;
            b.Replace(pos, len, text);
            s.replace(static_cast<size_t>(pos), static_cast<size_t>(len), text);
            what = "replace " + std::to_string(len) + " at " + std::to_string(pos) + " with " + Show(text);
            break;
        }
        case 6: {
            // The new text is a span of the buffer itself, which the edit
            // moves; either piece of a range split by the gap.
            const int pos = Position(in, length);
            const int len = in.Byte() % (length - pos + 1);
            const int from = Position(in, length);
            const int count = in.Byte() % (length - from + 1);
            const auto [first, second] = b.Spans(from, count);
            const StringView text = (in.Byte() & 1) && !second.empty() ? second : first;
            const String copy(text);
            b.Replace(pos, len, text);
            s.replace(static_cast<size_t>(pos), static_cast<size_t>(len), copy);
            what = "replace " + std::to_string(len) + " at " + std::to_string(pos) + " with own " + Show(copy);
            break;
        }
        default: {
            // A paste of many lines: a piece repeated, enough to outgrow the
            // gaps of the text and of the line index.
            const int pos = Position(in, length);
            const String unit = Piece(in);
            const int times = in.Byte() * 8;
            String text;
            for (int i = 0; i < times && text.size() + s.size() + unit.size() <= kMaxText; ++i) text += unit;
            b.Insert(pos, text);
            s.insert(static_cast<size_t>(pos), text);
            what = "paste " + std::to_string(text.size()) + " units at " + std::to_string(pos);
            break;
        }
        }
        Check(b, s, "step " + std::to_string(step) + " (" + what + ")");
    }
    return 0;
}
