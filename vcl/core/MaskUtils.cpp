/*
 * Turns an edit mask into a list of positions, one for each character shown, and uses that list to
 * fit texts, judge typed characters and move the caret. The constructor fills the list and the
 * options; the other methods are const and read them. An index into a display text is also an
 * index into the positions, so literals stay put and deleting means blanking. The editing methods
 * take a state and return a new one: Clamp first brings text and selection into shape, then the
 * change is made on that copy. When IsEmpty holds, the same methods edit plain text of any length.
 */
#include "vcl/core/MaskUtils.h"

#include <algorithm>

// ---------------------------------------------------------------- characters

namespace {

// Both ends belong to the range; a single character has Lo equal to Hi.
struct TCharRange {
    Char Lo, Hi;
};

// Letters by block, assigned code points only where a block mixes letters
// with signs (Latin-1, Greek). Laid out by hand: each line names its block.
// clang-format off
constexpr TCharRange kLetterRanges[] = {
    {0x0041, 0x005A}, {0x0061, 0x007A}, {0x00AA, 0x00AA}, {0x00B5, 0x00B5},
    {0x00BA, 0x00BA}, {0x00C0, 0x00D6}, {0x00D8, 0x00F6},
    {0x00F8, 0x02AF},  // rest of Latin-1, Latin Extended-A and -B, IPA
    {0x0370, 0x0373}, {0x0376, 0x0377}, {0x037B, 0x037D}, {0x037F, 0x037F},
    {0x0386, 0x0386}, {0x0388, 0x038A}, {0x038C, 0x038C}, {0x038E, 0x03A1},
    {0x03A3, 0x03F5}, {0x03F7, 0x03FF},  // Greek
    {0x0400, 0x0481}, {0x048A, 0x052F},  // Cyrillic
    {0x0531, 0x0556}, {0x0560, 0x0588},  // Armenian
    {0x05D0, 0x05EA},                    // Hebrew
    {0x0620, 0x064A},                    // Arabic
    {0x3041, 0x3096}, {0x30A1, 0x30FA},  // Hiragana, Katakana
    {0x3400, 0x4DBF}, {0x4E00, 0x9FFF},  // CJK ideographs
    {0xAC00, 0xD7A3},                    // Hangul syllables
    {0xF900, 0xFA6D}, {0xFA70, 0xFAD9},  // CJK compatibility ideographs
    {0xFF21, 0xFF3A}, {0xFF41, 0xFF5A},  // fullwidth Latin
};
// clang-format on

bool In(Char c, unsigned lo, unsigned hi) { return c >= lo && c <= hi; }
bool IsOdd(Char c) { return (c & 1) != 0; }
bool IsDigit(Char c) { return c >= u'0' && c <= u'9'; }

} // namespace

// Searches the table from the front. Surrogate halves lie in none of its ranges, so they do not
// count as letters.
bool IsLetterChar(Char c) {
    for (const TCharRange& r : kLetterRanges)
        if (In(c, r.Lo, r.Hi)) return true;
    return false;
}

// Latin Extended-A and Cyrillic pair most letters as (upper, lower) on
// neighbouring code points; the ranges below say which of the two is even.
Char UpCaseChar(Char c) {
    if (c < 0x80) return In(c, u'a', u'z') ? Char(c - 32) : c;
    // 0xF7 is the division sign in the middle of the letters. 0xFF is handled apart because its
    // capital, 0x178, lies outside this block.
    if (In(c, 0xE0, 0xFE) && c != 0xF7) return Char(c - 32);
    if (c == 0xFF) return 0x178;
    if (c == 0xB5) return 0x39C;
    // Here the capital is the even one: 0x101 becomes 0x100. The ranges leave out 0x130 and 0x131,
    // the dotted capital and dotless small i, which are no such pair.
    if (In(c, 0x100, 0x12F) || In(c, 0x132, 0x137) || In(c, 0x14A, 0x177)) return IsOdd(c) ? Char(c - 1) : c;
    // Here the capital is the odd one: 0x13A becomes 0x139.
    if (In(c, 0x139, 0x148) || In(c, 0x179, 0x17E)) return IsOdd(c) ? c : Char(c - 1);
    if (c == 0x131) return u'I';
    if (c == 0x17F) return u'S';
    if (In(c, 0x3B1, 0x3C1) || In(c, 0x3C3, 0x3C9)) return Char(c - 32);
    if (c == 0x3C2) return 0x3A3; // final sigma
    if (c == 0x3AC) return 0x386;
    if (In(c, 0x3AD, 0x3AF)) return Char(c - 0x25);
    if (c == 0x3CC) return 0x38C;
    if (In(c, 0x3CD, 0x3CE)) return Char(c - 0x3F);
    if (In(c, 0x430, 0x44F)) return Char(c - 32);
    if (In(c, 0x450, 0x45F)) return Char(c - 80);
    if (In(c, 0x460, 0x481) || In(c, 0x48A, 0x4BF) || In(c, 0x4D0, 0x52F)) return IsOdd(c) ? Char(c - 1) : c;
    // These pairs start on an odd code point, because 0x4C0 has its small letter at the far end of
    // the block, 0x4CF.
    if (In(c, 0x4C1, 0x4CE)) return IsOdd(c) ? c : Char(c - 1);
    if (c == 0x4CF) return 0x4C0;
    if (In(c, 0x561, 0x586)) return Char(c - 48);
    if (In(c, 0xFF41, 0xFF5A)) return Char(c - 32);
    return c;
}

// Mirrors UpCaseChar and must be changed together with it. A round trip need not restore the
// character: final sigma 0x3C2 goes up to 0x3A3, which comes down as 0x3C3.
Char LowCaseChar(Char c) {
    if (c < 0x80) return In(c, u'A', u'Z') ? Char(c + 32) : c;
    if (In(c, 0xC0, 0xDE) && c != 0xD7) return Char(c + 32);
    if (c == 0x178) return 0xFF;
    if (In(c, 0x100, 0x12F) || In(c, 0x132, 0x137) || In(c, 0x14A, 0x177)) return IsOdd(c) ? c : Char(c + 1);
    if (In(c, 0x139, 0x148) || In(c, 0x179, 0x17E)) return IsOdd(c) ? Char(c + 1) : c;
    if (c == 0x130) return u'i';
    if (In(c, 0x391, 0x3A1) || In(c, 0x3A3, 0x3A9)) return Char(c + 32);
    if (c == 0x386) return 0x3AC;
    if (In(c, 0x388, 0x38A)) return Char(c + 0x25);
    if (c == 0x38C) return 0x3CC;
    if (In(c, 0x38E, 0x38F)) return Char(c + 0x3F);
    if (In(c, 0x410, 0x42F)) return Char(c + 32);
    if (In(c, 0x400, 0x40F)) return Char(c + 80);
    if (In(c, 0x460, 0x481) || In(c, 0x48A, 0x4BF) || In(c, 0x4D0, 0x52F)) return IsOdd(c) ? c : Char(c + 1);
    if (In(c, 0x4C1, 0x4CE)) return IsOdd(c) ? Char(c + 1) : c;
    if (c == 0x4C0) return 0x4CF;
    if (In(c, 0x531, 0x556)) return Char(c + 48);
    if (In(c, 0xFF21, 0xFF3A)) return Char(c + 32);
    return c;
}

// ---------------------------------------------------------------- parsing

TEditMask::TEditMask(StringView mask, const TFormatSettings& fs) : FMask(mask) {
    // Stays in force for the editable positions that follow until the mask switches it again;
    // literals do not take it.
    TMaskCase caseMode = TMaskCase::None;
    auto literal = [&](Char c) {
        TMaskPosition p;
        p.Literal = c;
        FPositions.push_back(p);
    };
    auto editable = [&](TMaskCharKind kind, bool required) {
        TMaskPosition p;
        p.Kind = kind;
        p.Required = required;
        p.Case = caseMode;
        FPositions.push_back(p);
    };

    const size_t n = mask.size();
    size_t i = 0;
    // `i` outlives the loop to tell where the first field ended. An escaped ";" does not end it,
    // since the backslash case steps over the character it escapes.
    for (; i < n && mask[i] != u';'; ++i) {
        const Char c = mask[i];
        switch (c) {
        // Applies to the whole mask, wherever the "!" stands in it.
        case u'!': FLeadingBlanks = true; break;
        case u'>': caseMode = TMaskCase::Upper; break;
        case u'<':
            // The pair has to be taken as one; otherwise its ">" would be read next and switch to
            // upper case.
            if (i + 1 < n && mask[i + 1] == u'>') {
                ++i;
                caseMode = TMaskCase::None;
            } else {
                caseMode = TMaskCase::Lower;
            }
            break;
        case u'\\':
            // A trailing backslash has nothing to escape and stands for itself.
            literal(i + 1 < n ? mask[++i] : c);
            break;
        case u'L': editable(TMaskCharKind::Letter, true); break;
        case u'l': editable(TMaskCharKind::Letter, false); break;
        case u'A': editable(TMaskCharKind::LetterOrDigit, true); break;
        case u'a': editable(TMaskCharKind::LetterOrDigit, false); break;
        case u'C': editable(TMaskCharKind::AnyChar, true); break;
        case u'c': editable(TMaskCharKind::AnyChar, false); break;
        case u'0': editable(TMaskCharKind::Digit, true); break;
        case u'9': editable(TMaskCharKind::Digit, false); break;
        case u'#': editable(TMaskCharKind::DigitOrSign, false); break;
        case u':': literal(fs.TimeSeparator); break;
        case u'/': literal(fs.DateSeparator); break;
        case u'_': literal(u' '); break;
        default: literal(c); break;
        }
    }
    if (i >= n) return;

    // Second field: "0" drops literals from the value. Third: the blank; its
    // one character may itself be ";".
    const size_t flagStart = i + 1;
    // Without a further ";" the flag field runs to the end and no blank is read. In "00/00;0;_"
    // the flag is at 6, flagEnd is 7 and the blank is at 8; in "00;;;" the flag is empty and the
    // blank is the last ";".
    const size_t flagEnd = std::min(mask.find(u';', flagStart), n);
    if (flagEnd > flagStart && mask[flagStart] == u'0') FSaveLiterals = false;
    if (flagEnd + 1 < n) FBlankChar = mask[flagEnd + 1];
}

int TEditMask::EditableCount() const {
    return static_cast<int>(std::count_if(FPositions.begin(), FPositions.end(),
                                          [](const TMaskPosition& p) { return p.Kind != TMaskCharKind::Literal; }));
}

// Returns the character to store, which may differ from the one given, or nothing if the position
// refuses it. An index outside the mask is refused too, so TypeChar may pass the Length() that
// NextEditable yields at the end.
std::optional<Char> TEditMask::Accept(int i, Char c) const {
    if (i < 0 || i >= Length()) return std::nullopt;
    const TMaskPosition& m = FPositions[static_cast<size_t>(i)];
    if (m.Kind == TMaskCharKind::Literal) return std::nullopt;
    // A blank typed or loaded empties the position, which only positions
    // that may stay empty allow; "any character" takes a space as such, but
    // a space reads as unfilled everywhere, so it is stored as the blank.
    if (c == u' ' || c == FBlankChar) {
        if (!m.Required || m.Kind == TMaskCharKind::AnyChar) return FBlankChar;
        return std::nullopt;
    }
    // Case is applied before the test, so the character tested is the one stored.
    const Char x = m.Case == TMaskCase::Upper ? UpCaseChar(c) : m.Case == TMaskCase::Lower ? LowCaseChar(c) : c;
    bool fits = false;
    switch (m.Kind) {
    case TMaskCharKind::Letter: fits = IsLetterChar(x); break;
    case TMaskCharKind::LetterOrDigit: fits = IsLetterChar(x) || IsDigit(x); break;
    // Control characters are refused, and surrogate halves as well, since a position holds a
    // single Char.
    case TMaskCharKind::AnyChar: fits = x >= 0x20 && !In(x, 0x7F, 0x9F) && !IsSurrogate(x); break;
    case TMaskCharKind::Digit: fits = IsDigit(x); break;
    case TMaskCharKind::DigitOrSign: fits = IsDigit(x) || x == u'+' || x == u'-'; break;
    case TMaskCharKind::Literal: break;
    }
    if (!fits) return std::nullopt;
    return x;
}

// ---------------------------------------------------------------- texts

String TEditMask::EmptyEditText() const {
    String text;
    text.reserve(FPositions.size());
    for (const TMaskPosition& p : FPositions) text.push_back(p.Kind == TMaskCharKind::Literal ? p.Literal : FBlankChar);
    return text;
}

// Compares length and literals and ignores what the editable positions hold; IsDisplayText adds
// that test.
bool TEditMask::HasLayout(StringView text) const {
    if (text.size() != FPositions.size()) return false;
    for (int i = 0; i < Length(); ++i)
        if (IsLiteral(i) && text[static_cast<size_t>(i)] != FPositions[static_cast<size_t>(i)].Literal) return false;
    return true;
}

bool TEditMask::IsDisplayText(StringView text) const {
    if (!HasLayout(text)) return false;
    for (int i = 0; i < Length(); ++i) {
        const Char c = text[static_cast<size_t>(i)];
        // A blank passes even in a required position. Anything else must come back from Accept
        // unchanged, so a small letter in an upper-case position fails, as does a space when the
        // blank is "_".
        if (!IsLiteral(i) && c != FBlankChar && Accept(i, c) != c) return false;
    }
    return true;
}

bool TEditMask::IsUnfilled(StringView text, int i) const {
    const Char c = text[static_cast<size_t>(i)];
    return c == FBlankChar || c == u' ';
}

void TEditMask::BlankRange(String& text, int from, int to) const {
    for (int i = std::max(from, 0); i < std::min(to, Length()); ++i)
        if (!IsLiteral(i)) text[static_cast<size_t>(i)] = FBlankChar;
}

// The range must hold editable positions alone. In a field of four, "12" becomes "12__", or "__12"
// with FLeadingBlanks; "12345" is cut to "1234", or to "2345". Positions the piece does not reach
// keep what they had.
void TEditMask::PlacePiece(String& text, int start, int end, StringView piece) const {
    const size_t width = static_cast<size_t>(end - start);
    if (piece.size() > width) piece = FLeadingBlanks ? piece.substr(piece.size() - width) : piece.substr(0, width);
    const int first = FLeadingBlanks ? end - static_cast<int>(piece.size()) : start;
    for (size_t k = 0; k < piece.size(); ++k) {
        const int i = first + static_cast<int>(k);
        // A refused character leaves a blank in its place; those after it do not move up.
        text[static_cast<size_t>(i)] = Accept(i, piece[k]).value_or(FBlankChar);
    }
}

String TEditMask::FitText(StringView value) const {
    if (IsEmpty()) return String(value);
    String text = EmptyEditText();
    const int n = Length();

    auto isMaskLiteral = [&](Char c) {
        return std::any_of(FPositions.begin(), FPositions.end(),
                           [c](const TMaskPosition& p) { return p.Kind == TMaskCharKind::Literal && p.Literal == c; });
    };
    const bool layout = HasLayout(value);
    // The value may also come without literals: for "00/00", "1234" becomes "12/34". "1/23" has
    // four characters too, but its "/" is a mask literal, so it goes field by field and becomes
    // "1_/23".
    const bool editablesOnly = !layout && value.size() == static_cast<size_t>(EditableCount()) &&
                               std::none_of(value.begin(), value.end(), isMaskLiteral);
    if (layout || editablesOnly) {
        size_t v = 0;
        for (int i = 0; i < n; ++i) {
            if (IsLiteral(i)) {
                // `v` passes over literals just when the value contains them.
                if (layout) ++v;
                continue;
            }
            text[static_cast<size_t>(i)] = Accept(i, value[v++]).value_or(FBlankChar);
        }
        return text;
    }

    // Field by field: a literal run swallows the value's characters that
    // belong to it; a field takes the text up to the next character of the
    // literal run after it.
    auto isBlank = [&](Char c) { return c == u' ' || c == FBlankChar; };
    size_t v = 0;
    int i = 0;
    while (i < n) {
        int j = i;
        if (IsLiteral(i)) {
            while (j < n && IsLiteral(j)) ++j;
            // The run's characters are matched in any order and number, so "//" is swallowed by a
            // single "/". A value without them loses nothing.
            auto inRun = [&](Char c) {
                for (int k = i; k < j; ++k)
                    if (FPositions[static_cast<size_t>(k)].Literal == c) return true;
                return false;
            };
            while (v < value.size() && inRun(value[v])) ++v;
        } else {
            while (j < n && !IsLiteral(j)) ++j;
            // The last field has no literal after it and takes the rest. If the separator does not
            // come, an earlier field does the same: "123" in "00/00" gives "12/__".
            size_t e = v;
            while (e < value.size() && !(j < n && LiteralRunAtHolds(j, value[e]))) ++e;
            StringView piece = value.substr(v, e - v);
            v = e;
            while (!piece.empty() && isBlank(piece.front())) piece.remove_prefix(1);
            while (!piece.empty() && isBlank(piece.back())) piece.remove_suffix(1);
            // Outer blanks are gone by now, so padding in the value neither uses up the field's
            // width nor shifts right-aligned text.
            PlacePiece(text, i, j, piece);
        }
        i = j;
    }
    return text;
}

String TEditMask::ExtractText(StringView editText) const {
    if (IsEmpty()) return String(editText);
    const String text = IsDisplayText(editText) ? String(editText) : FitText(editText);
    String value;
    value.reserve(text.size());
    for (int i = 0; i < Length(); ++i) {
        if (IsLiteral(i)) {
            if (FSaveLiterals) value.push_back(text[static_cast<size_t>(i)]);
        } else {
            // Unfilled positions are written as spaces instead of being dropped, so what follows
            // keeps its place: "1_/23" gives "1 /23", or "1 23" without literals.
            value.push_back(IsUnfilled(text, i) ? u' ' : text[static_cast<size_t>(i)]);
        }
    }
    return value;
}

bool TEditMask::IsComplete(StringView editText) const {
    if (IsEmpty()) return true;
    const String text = IsDisplayText(editText) ? String(editText) : FitText(editText);
    for (int i = 0; i < Length(); ++i)
        if (FPositions[static_cast<size_t>(i)].Required && IsUnfilled(text, i)) return false;
    return true;
}

// ---------------------------------------------------------------- caret

int TEditMask::NextEditable(int pos) const {
    // Stays at `pos` if that is editable already; gives Length() when no editable position
    // follows.
    pos = std::clamp(pos, 0, Length());
    while (pos < Length() && IsLiteral(pos)) ++pos;
    return pos;
}

int TEditMask::PrevEditable(int pos) const {
    // Looks strictly before `pos` and gives a negative number when there is nothing editable
    // there, which callers must test for.
    pos = std::min(pos, Length()) - 1;
    while (pos >= 0 && IsLiteral(pos)) --pos;
    return pos;
}

int TEditMask::NormalizeCaret(int pos) const { return NextEditable(pos); }
int TEditMask::CaretHome() const { return NextEditable(0); }
int TEditMask::CaretEnd() const { return Length(); }

int TEditMask::CaretLeft(int pos) const {
    const int q = PrevEditable(pos);
    // With no editable position to the left, the caret goes to the first one, not in front of
    // leading literals.
    return q < 0 ? CaretHome() : q;
}

int TEditMask::CaretRight(int pos) const {
    pos = std::clamp(pos, 0, Length());
    return pos >= Length() ? Length() : NextEditable(pos + 1);
}

// ---------------------------------------------------------------- editing

namespace {

TMaskEditResult Rejected(TMaskState state) { return {std::move(state), false}; }
TMaskEditResult Accepted(TMaskState state) { return {std::move(state), true}; }

} // namespace

TMaskState TEditMask::Clamp(const TMaskState& state) const {
    TMaskState s = state;
    if (!IsEmpty() && !IsDisplayText(s.EditText)) s.EditText = FitText(s.EditText);
    const int len = static_cast<int>(s.EditText.size());
    // The start is limited first because the room left for the length depends on it: in a text of
    // 5, start 9 and length 3 become 5 and 0.
    s.SelStart = std::clamp(s.SelStart, 0, len);
    s.SelLength = std::clamp(s.SelLength, 0, len - s.SelStart);
    return s;
}

TMaskState TEditMask::LoadText(StringView value) const {
    return IsEmpty() ? TMaskState{String(value), 0, 0} : TMaskState{FitText(value), CaretHome(), 0};
}

TMaskState TEditMask::Normalize(const TMaskState& state) const {
    TMaskState s = Clamp(state);
    // A bare caret is moved off literals to the right; a selection may begin on one and is left
    // alone.
    if (!IsEmpty() && s.SelLength == 0) s.SelStart = NormalizeCaret(s.SelStart);
    return s;
}

// Looks at the unbroken literals from `pos` on, so the answer is false when `pos` itself is
// editable.
bool TEditMask::LiteralRunAtHolds(int pos, Char c) const {
    for (int i = pos; i < Length() && IsLiteral(i); ++i)
        if (FPositions[static_cast<size_t>(i)].Literal == c) return true;
    return false;
}

bool TEditMask::LiteralRunBeforeHolds(int pos, Char c) const {
    for (int i = pos - 1; i >= 0 && IsLiteral(i); --i)
        if (FPositions[static_cast<size_t>(i)].Literal == c) return true;
    return false;
}

// Packs what stands in the field before the caret to the side the mask fills from and blanks the
// rest. In "00/00", closing "12" with the caret at 1 leaves "1_", or "_1" with FLeadingBlanks.
// `text` is changed only on success.
bool TEditMask::CloseField(String& text, int caret, int fieldEnd) const {
    int start = fieldEnd;
    while (start > 0 && !IsLiteral(start - 1)) --start;
    caret = std::clamp(caret, start, fieldEnd);
    String typed;
    for (int i = start; i < caret; ++i)
        if (!IsUnfilled(text, i)) typed.push_back(text[static_cast<size_t>(i)]);

    String result = text;
    BlankRange(result, start, fieldEnd);
    const int first = FLeadingBlanks ? fieldEnd - static_cast<int>(typed.size()) : start;
    for (size_t k = 0; k < typed.size(); ++k) {
        const int i = first + static_cast<int>(k);
        // Has to ask again, since packing can move a character: with "!L0/", a lone "A" would land
        // on the digit position, and the field is not closed.
        const std::optional<Char> c = Accept(i, typed[k]);
        if (!c) return false; // moved onto a position of another kind
        result[static_cast<size_t>(i)] = *c;
    }
    text = std::move(result);
    return true;
}

// Expects a clamped state. It reports acceptance even if the selection covered nothing but
// literals.
TMaskEditResult TEditMask::BlankSelection(const TMaskState& state) const {
    TMaskState s = state;
    BlankRange(s.EditText, s.SelStart, s.SelStart + s.SelLength);
    s.SelStart = NormalizeCaret(s.SelStart);
    s.SelLength = 0;
    return Accepted(std::move(s));
}

// The numbered rules are those of the declaration.
TMaskEditResult TEditMask::TypeChar(const TMaskState& state, Char c) const {
    if (IsEmpty()) {
        if (c < 0x20 || c == 0x7F) return Rejected(Clamp(state));
        TMaskState s = Clamp(state);
        // A selection length of 0 makes this an insertion, a longer one an overwrite.
        s.EditText.replace(static_cast<size_t>(s.SelStart), static_cast<size_t>(s.SelLength), 1, c);
        s.SelStart += 1;
        s.SelLength = 0;
        return Accepted(std::move(s));
    }

    const int n = Length();
    TMaskState s = Clamp(state);
    // Blanks the selection in the copy. The rejections below go back to `state`, so a refused
    // character does not cost the user the selected text.
    if (s.SelLength > 0) {
        BlankRange(s.EditText, s.SelStart, s.SelStart + s.SelLength);
        s.SelLength = 0;
    }
    const int p = s.SelStart;

    // Typing a literal the caret stands on closes the field before it and moves past the whole
    // run.
    if (p < n && IsLiteral(p) && LiteralRunAtHolds(p, c)) {
        if (!CloseField(s.EditText, p, p)) return Rejected(Normalize(state));
        s.SelStart = NextEditable(p);
        return Accepted(std::move(s));
    }

    // From a literal, any other character goes on to the next field: in "00/00" a "3" typed at 2
    // is stored at 3.
    const int q = NextEditable(p);
    if (const std::optional<Char> stored = Accept(q, c)) {
        s.EditText[static_cast<size_t>(q)] = *stored;
        s.SelStart = NextEditable(q + 1);
        return Accepted(std::move(s));
    }

    // Typing "12" into "00/00/00" has already carried the caret past the first "/", so a "/" typed
    // now changes nothing. This must come before the next step, which would close the empty second
    // field and jump to the third.
    if (LiteralRunBeforeHolds(q, c)) {
        s.SelStart = q;
        return Accepted(std::move(s));
    }

    int fieldEnd = q;
    while (fieldEnd < n && !IsLiteral(fieldEnd)) ++fieldEnd;
    // A separator typed inside a field ends it early: "1_/__" with the caret at 1 takes "/" and
    // moves the caret to 3.
    if (fieldEnd < n && LiteralRunAtHolds(fieldEnd, c)) {
        if (!CloseField(s.EditText, q, fieldEnd)) return Rejected(Normalize(state));
        s.SelStart = NextEditable(fieldEnd);
        return Accepted(std::move(s));
    }
    return Rejected(Normalize(state));
}

TMaskEditResult TEditMask::Backspace(const TMaskState& state) const {
    TMaskState s = Clamp(state);
    if (IsEmpty()) {
        // Without a selection, the character before the caret is made one, so a single erase
        // serves both cases.
        if (s.SelLength == 0) {
            if (s.SelStart == 0) return Rejected(std::move(s));
            s.SelStart -= 1;
            s.SelLength = 1;
        }
        s.EditText.erase(static_cast<size_t>(s.SelStart), static_cast<size_t>(s.SelLength));
        s.SelLength = 0;
        return Accepted(std::move(s));
    }
    if (s.SelLength > 0) return BlankSelection(s);
    // Steps back over literals: in "12/__" with the caret at 3, the "2" is blanked and the caret
    // lands on 1.
    const int q = PrevEditable(s.SelStart);
    if (q < 0) return Rejected(Normalize(s));
    s.EditText[static_cast<size_t>(q)] = FBlankChar;
    s.SelStart = q;
    return Accepted(std::move(s));
}

TMaskEditResult TEditMask::Delete(const TMaskState& state) const {
    TMaskState s = Clamp(state);
    if (IsEmpty()) {
        if (s.SelLength == 0) {
            if (s.SelStart >= static_cast<int>(s.EditText.size())) return Rejected(std::move(s));
            s.SelLength = 1;
        }
        s.EditText.erase(static_cast<size_t>(s.SelStart), static_cast<size_t>(s.SelLength));
        s.SelLength = 0;
        return Accepted(std::move(s));
    }
    if (s.SelLength > 0) return BlankSelection(s);
    // Blanks the next editable position and leaves the caret on it; later characters are not
    // pulled left.
    const int q = NextEditable(s.SelStart);
    if (q >= Length()) return Rejected(Normalize(s));
    s.EditText[static_cast<size_t>(q)] = FBlankChar;
    s.SelStart = q;
    return Accepted(std::move(s));
}

TMaskEditResult TEditMask::Paste(const TMaskState& state, StringView text) const {
    TMaskState s = Clamp(state);
    if (IsEmpty()) {
        if (text.empty() && s.SelLength == 0) return Rejected(std::move(s));
        s.EditText.replace(static_cast<size_t>(s.SelStart), static_cast<size_t>(s.SelLength), text);
        s.SelStart += static_cast<int>(text.size());
        s.SelLength = 0;
        return Accepted(std::move(s));
    }
    // Done once up front, so that all the pasted characters go into the emptied range instead of
    // each one blanking it.
    if (s.SelLength > 0) s = BlankSelection(s).State;
    bool any = false;
    // Characters are typed one by one, so literals close fields and refused ones are skipped. In
    // an empty "00/00", "1/23" gives "1_/23" and "1-2" gives "12/__".
    for (const Char c : text) {
        TMaskEditResult r = TypeChar(s, c);
        if (r.Accepted) {
            s = std::move(r.State);
            any = true;
        }
    }
    return any ? Accepted(std::move(s)) : Rejected(Normalize(state));
}

// A selection collapses to its start without a further step left; MoveRight collapses it to its
// end.
TMaskState TEditMask::MoveLeft(const TMaskState& state) const {
    TMaskState s = Clamp(state);
    if (IsEmpty())
        s.SelStart = s.SelLength > 0 ? s.SelStart : std::max(s.SelStart - 1, 0);
    else
        s.SelStart = s.SelLength > 0 ? NormalizeCaret(s.SelStart) : CaretLeft(s.SelStart);
    s.SelLength = 0;
    return s;
}

TMaskState TEditMask::MoveRight(const TMaskState& state) const {
    TMaskState s = Clamp(state);
    const int len = static_cast<int>(s.EditText.size());
    const int selEnd = s.SelStart + s.SelLength;
    if (IsEmpty())
        s.SelStart = s.SelLength > 0 ? selEnd : std::min(s.SelStart + 1, len);
    else
        s.SelStart = s.SelLength > 0 ? NormalizeCaret(selEnd) : CaretRight(s.SelStart);
    s.SelLength = 0;
    return s;
}

TMaskState TEditMask::MoveHome(const TMaskState& state) const {
    TMaskState s = Clamp(state);
    s.SelStart = IsEmpty() ? 0 : CaretHome();
    s.SelLength = 0;
    return s;
}

TMaskState TEditMask::MoveEnd(const TMaskState& state) const {
    TMaskState s = Clamp(state);
    // After Clamp, a masked text is as long as the mask, so this is also the position CaretEnd
    // gives.
    s.SelStart = static_cast<int>(s.EditText.size());
    s.SelLength = 0;
    return s;
}
