// Edit masks: parsing a mask and editing a text that follows it.
//
// Window-free. TEditMask is the parsed mask; TMaskState is what a masked
// edit control shows (display text, caret, selection). The editing
// operations are pure: they take a state and return the next one, so the
// window class only translates keyboard messages into calls and copies the
// result back into its edit control.
//
// Mask syntax: up to three fields separated by ";".
//   1. the mask itself (below);
//   2. "0": literals are left out of the value handed back (Text); any other
//      text, or no field: literals are kept;
//   3. the character shown in unfilled positions; "_" when missing or empty.
// Mask characters:
//   !      optional positions are blanks at the start of their field (a short
//          entry is right-aligned); without it they are blanks at the end
//   >  <   upper- / lower-case what follows; "<>" ends case conversion
//   \      the next character is a literal
//   L l    letter, required / optional
//   A a    letter or digit, required / optional
//   C c    any character, required / optional
//   0 9    digit, required / optional
//   #      optional digit, "+" or "-"
//   :  /   the time / date separator of the settings given to the parser
//   _      a literal space
//   other  a literal
// "!", ">", "<" and "<>" take no position. The first ";" that is not
// escaped by "\" ends the mask.
//
// The display text (EditText) has one character per position: literals in
// place, the blank character where nothing is filled in. A position counts
// as unfilled when it holds the blank character or a space; so a mask whose
// blank character is one that its positions accept (a digit blank in a
// digit field) cannot tell that character from a blank. A position holds
// one UTF-16 code unit: surrogate halves fit no position.
//
// An empty mask means no masking (IsEmpty): the operations then act as a
// plain insert-mode edit.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "vcl/core/SysUtils.h"
#include "vcl/core/System.h"

// What a position of the mask accepts.
enum class TMaskCharKind : uint8_t {
    Literal,       // fixed text, never edited
    Letter,        // L l
    LetterOrDigit, // A a
    AnyChar,       // C c
    Digit,         // 0 9
    DigitOrSign,   // #
};

enum class TMaskCase : uint8_t { None, Upper, Lower };

struct TMaskPosition {
    TMaskCharKind Kind = TMaskCharKind::Literal;
    bool Required = false;
    TMaskCase Case = TMaskCase::None;
    Char Literal = 0; // the character shown, for literals only
};

// What the edit control shows. SelLength == 0: SelStart is the caret, the
// position the next typed character goes to (EditText.size() at the end).
// A selection covers [SelStart, SelStart + SelLength).
struct TMaskState {
    String EditText;
    int SelStart = 0;
    int SelLength = 0;

    bool operator==(const TMaskState&) const = default;
};

// Accepted == false: the key did nothing (the window may beep); State is then
// the state given, normalised.
struct TMaskEditResult {
    TMaskState State;
    bool Accepted = false;
};

// Letter test and case mapping used by the masks, one UTF-16 code unit at a
// time. Letters: ASCII letters, the letters of Latin-1 and Latin Extended-A/B,
// IPA, Greek, Cyrillic, Armenian, Hebrew, Arabic, the fullwidth Latin
// letters, kana, Hangul syllables and the CJK ideographs of the basic plane.
// Case mapping covers the cased ones among them (ASCII, Latin-1, Latin
// Extended-A, Greek, Cyrillic, Armenian, fullwidth), one unit to one unit:
// a letter without a single-unit counterpart ("ß") stays as it is.
bool IsLetterChar(Char c);
Char UpCaseChar(Char c);
Char LowCaseChar(Char c);

class TEditMask {
public:
    TEditMask() = default; // the empty mask
    explicit TEditMask(StringView mask, const TFormatSettings& fs = FormatSettings);

    const String& Mask() const { return FMask; }
    bool IsEmpty() const { return FPositions.empty(); }
    bool SaveLiterals() const { return FSaveLiterals; }
    Char BlankChar() const { return FBlankChar; }
    bool LeadingBlanks() const { return FLeadingBlanks; }

    // Positions = length of the display text.
    int Length() const { return static_cast<int>(FPositions.size()); }
    int EditableCount() const;
    const TMaskPosition& Position(int i) const { return FPositions.at(static_cast<size_t>(i)); }
    bool IsLiteral(int i) const { return Position(i).Kind == TMaskCharKind::Literal; }

    // The character position i stores for c: c itself or case-converted, the
    // blank character for a space or blank typed into an optional or
    // any-character position; nothing when c does not fit. Literals fit nothing.
    std::optional<Char> Accept(int i, Char c) const;

    // ---- texts
    // The display text of an empty entry: literals and blank characters.
    String EmptyEditText() const;
    // The display text for a value set from outside. A value in the layout of
    // the display text (same length, literals in place), or with one character
    // per editable position and none of the literals, is taken position by
    // position. Any other value is cut into pieces at the mask's literals, in
    // order: each field takes the text up to the next character of the literal
    // run that follows it (the last field the rest), trimmed of blanks, and
    // holds it right-aligned under "!" (a longer piece keeps its last
    // characters), left-aligned otherwise (keeping its first characters).
    // Characters that do not fit their position become blanks.
    String FitText(StringView value) const;
    // The value for the program: unfilled positions as spaces, literals kept
    // or dropped by SaveLiterals. A text that is not a display text of the
    // mask (wrong length, a literal out of place, a character its position
    // does not take) is fitted first, here and in every operation below.
    String ExtractText(StringView editText) const;
    // Every required position filled.
    bool IsComplete(StringView editText) const;

    // ---- caret positions, all in 0..Length()
    // First editable position at or after pos; Length() when there is none.
    int NextEditable(int pos) const;
    // Last editable position before pos; -1 when there is none.
    int PrevEditable(int pos) const;
    // Where a caret the control reports at pos belongs: the next editable
    // position (skipping literals), clamped into range.
    int NormalizeCaret(int pos) const;
    int CaretHome() const;
    int CaretEnd() const;
    int CaretLeft(int pos) const;
    int CaretRight(int pos) const;

    // ---- editing
    // Display text fitted, caret at the first editable position.
    TMaskState LoadText(StringView value) const;
    // A text fitted (unless it is a display text already), selection clamped,
    // and a caret without selection moved off literals.
    TMaskState Normalize(const TMaskState& state) const;
    // Types c. The rules, in order, after a selection has been blanked (caret
    // at its start):
    //  1. The caret stands on a literal run that holds c: the user types the
    //     separator where it belongs. The field before it is closed (see 4)
    //     and the caret moves past the run.
    //  2. c fits the first editable position at or after the caret: it is
    //     stored there (case-converted) and the caret moves to the editable
    //     position after it. So a character that both fits and is a literal
    //     (a "/" in a "C" field) is stored.
    //  3. c belongs to the literal run just before the caret: the field before
    //     it was filled and the caret moved on by itself; the typed separator is
    //     swallowed.
    //  4. c belongs to the literal run that ends the caret's field: the field is
    //     closed: what was typed before the caret stays, right-aligned under
    //     "!" (left-aligned otherwise), the rest of the field is blanked, and
    //     the caret moves past the literals. "1/" gives " 1/" under "!99/".
    //     A character that does not fit the position it moves to (a letter
    //     onto a digit in a mixed field) rejects the key.
    //  5. Otherwise the key is rejected and nothing changes.
    TMaskEditResult TypeChar(const TMaskState& state, Char c) const;
    // Blanks the selection, or the editable position before the caret and
    // moves there.
    TMaskEditResult Backspace(const TMaskState& state) const;
    // Blanks the selection, or the editable position at the caret.
    TMaskEditResult Delete(const TMaskState& state) const;
    // Blanks the selection, then types the characters of text one by one,
    // skipping those that are rejected. Rejected when none is accepted.
    TMaskEditResult Paste(const TMaskState& state, StringView text) const;
    // Left/Right collapse a selection to its start/end, otherwise move by one
    // editable position; Home/End go to the first editable position / the end.
    TMaskState MoveLeft(const TMaskState& state) const;
    TMaskState MoveRight(const TMaskState& state) const;
    TMaskState MoveHome(const TMaskState& state) const;
    TMaskState MoveEnd(const TMaskState& state) const;

private:
    // Text fitted when it is not a display text, selection clamped;
    // the caret may still stand on a literal.
    TMaskState Clamp(const TMaskState& state) const;
    // Same length, literals in place: a value given in the display layout.
    bool HasLayout(StringView text) const;
    // The layout, and every editable position blank or holding a character
    // it accepts (as Accept stores it): a text the operations may work on as
    // it is. Anything else is fitted first.
    bool IsDisplayText(StringView text) const;
    bool IsUnfilled(StringView text, int i) const;
    void BlankRange(String& text, int from, int to) const;
    // The literal run starting at / ending just before pos holds c.
    bool LiteralRunAtHolds(int pos, Char c) const;
    bool LiteralRunBeforeHolds(int pos, Char c) const;
    // Ends the editable field [start of field, fieldEnd) at caret: what was
    // typed before the caret is aligned as "!" says, the rest blanked.
    bool CloseField(String& text, int caret, int fieldEnd) const;
    void PlacePiece(String& text, int start, int end, StringView piece) const;
    TMaskEditResult BlankSelection(const TMaskState& state) const;

    String FMask;
    std::vector<TMaskPosition> FPositions;
    bool FSaveLiterals = true;
    bool FLeadingBlanks = false;
    Char FBlankChar = u'_';
};
