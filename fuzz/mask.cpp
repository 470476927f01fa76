// Fuzz target: edit masks. A mask is parsed from the input, a value is
// fitted to it, and a run of editing operations (keys, backspace, delete,
// paste, caret moves, selections, loads) is applied; after every step the
// state must still be one the mask can show.
//
// Input: a selector byte (the separators the mask's "/" and ":" stand for),
// the mask text up to a NUL byte, then operations: an opcode byte and what
// it reads.
#include <string>

#include "fuzz/FuzzSupport.h"
#include "vcl/core/MaskUtils.h"

using fuzz::Show;

namespace {

TFormatSettings Settings(uint8_t pick) {
    TFormatSettings fs = DefaultFormatSettings();
    switch (pick % 4) {
    case 1: fs.DateSeparator = u'.'; break;
    case 2: fs.DateSeparator = u'-'; fs.TimeSeparator = u'.'; break;
    case 3: fs.DateSeparator = u'0'; fs.TimeSeparator = u'_'; break;  // separators that are mask characters
    default: break;
    }
    return fs;
}

std::string Describe(const TEditMask& mask, const TMaskState& s) {
    return "mask " + Show(mask.Mask()) + ", text " + Show(s.EditText) + ", sel " + std::to_string(s.SelStart) + "+" +
           std::to_string(s.SelLength);
}

// A text in the mask's layout: one character per position, literals in
// place, every other position blank or holding a character it accepts.
bool HasLayout(const TEditMask& mask, StringView text) {
    if (text.size() != static_cast<size_t>(mask.Length())) return false;
    for (int i = 0; i < mask.Length(); ++i) {
        const Char c = text[static_cast<size_t>(i)];
        if (mask.IsLiteral(i)) {
            if (c != mask.Position(i).Literal) return false;
        } else if (c != mask.BlankChar() && mask.Accept(i, c) != c) {
            return false;
        }
    }
    return true;
}

// The state after any operation.
void CheckState(const TEditMask& mask, const TMaskState& s, bool normalised) {
    const int len = static_cast<int>(s.EditText.size());
    FUZZ_CHECK(s.SelStart >= 0 && s.SelLength >= 0 && s.SelStart + s.SelLength <= len, Describe(mask, s));
    if (mask.IsEmpty()) return;
    FUZZ_CHECK(HasLayout(mask, s.EditText), Describe(mask, s));
    // A caret never rests on a literal.
    if (normalised && s.SelLength == 0)
        FUZZ_CHECK(s.SelStart == len || !mask.IsLiteral(s.SelStart), Describe(mask, s));
    // A text in layout is its own fit, and the value handed out (with its
    // literals) loads back as the same text.
    FUZZ_CHECK(mask.FitText(s.EditText) == s.EditText, Describe(mask, s));
    const String value = mask.ExtractText(s.EditText);
    FUZZ_CHECK(value.size() == static_cast<size_t>(mask.SaveLiterals() ? mask.Length() : mask.EditableCount()),
               Describe(mask, s) + ", value " + Show(value));
    if (mask.SaveLiterals())
        FUZZ_CHECK(mask.LoadText(value).EditText == s.EditText, Describe(mask, s) + ", value " + Show(value));
}

void CheckResult(const TEditMask& mask, const TMaskState& before, const TMaskEditResult& r) {
    CheckState(mask, r.State, true);
    // A rejected key leaves the state as it was, only normalised.
    if (!r.Accepted) FUZZ_CHECK(r.State == mask.Normalize(before), Describe(mask, before) + " -> " + Describe(mask, r.State));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    const TFormatSettings fs = Settings(in.Byte());
    const String maskText = fuzz::TakeField(in);
    if (maskText.size() > 200) return 0;  // longer masks add nothing but time
    const TEditMask mask(maskText, fs);

    FUZZ_CHECK(mask.EmptyEditText().size() == static_cast<size_t>(mask.Length()), Show(maskText));
    TMaskState s = mask.LoadText(fuzz::TakeField(in));
    CheckState(mask, s, true);

    for (int step = 0; step < 64 && !in.Empty(); ++step) {
        const uint8_t op = in.Byte();
        const TMaskState before = s;
        switch (op % 12) {
        case 0:
        case 1:
        case 2: {  // typing is what users do most
            const TMaskEditResult r = mask.TypeChar(s, fuzz::TakeChar(in, in.Byte()));
            CheckResult(mask, before, r);
            s = r.State;
            break;
        }
        case 3: {
            const TMaskEditResult r = mask.Backspace(s);
            CheckResult(mask, before, r);
            s = r.State;
            break;
        }
        case 4: {
            const TMaskEditResult r = mask.Delete(s);
            CheckResult(mask, before, r);
            s = r.State;
            break;
        }
        case 5: {
            const TMaskEditResult r = mask.Paste(s, fuzz::TakeText(in, in.Byte() % 24));
            CheckResult(mask, before, r);
            s = r.State;
            break;
        }
        case 6: s = mask.MoveLeft(s); CheckState(mask, s, true); break;
        case 7: s = mask.MoveRight(s); CheckState(mask, s, true); break;
        case 8: s = (op & 0x10) ? mask.MoveHome(s) : mask.MoveEnd(s); CheckState(mask, s, true); break;
        case 9: {  // the control reports any selection, even a nonsensical one
            s.SelStart = static_cast<int8_t>(in.Byte());
            s.SelLength = static_cast<int8_t>(in.Byte());
            s = mask.Normalize(s);
            CheckState(mask, s, true);
            break;
        }
        case 10: {  // a value set from outside, in any shape
            const String value = fuzz::TakeText(in, in.Byte() % 40);
            s = mask.LoadText(value);
            CheckState(mask, s, true);
            FUZZ_CHECK(mask.IsEmpty() || mask.FitText(mask.FitText(value)) == mask.FitText(value), Show(value));
            break;
        }
        default: {  // the edit control's text replaced behind the mask's back
            s.EditText = fuzz::TakeText(in, in.Byte() % 40);
            s = mask.Normalize(s);
            CheckState(mask, s, true);
            break;
        }
        }
    }
    return 0;
}
