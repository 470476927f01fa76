// Edit-mask logic: parsing, typing, deleting, moving, fitting outside texts.
// Tables are written in UTF-8 and compared in UTF-8 for readable failures.
#include <gtest/gtest.h>

#include <string>

#include "vcl/core/MaskUtils.h"

namespace {

// Two optional digits, two more and four required ones, with date separators between, make 10
// positions of which 8 take input, so the caret ranges from 0 to 10. The leading "!" turns on
// LeadingBlanks, the field "1" keeps the separators in the extracted text, and "_" shows an
// unfilled position.
const char* const kDate = "!99/99/0000;1;_";

TFormatSettings English() { return TFormatSettings{}; }

// Of the two changed separators the date one matters to the masks here: a "/" in the mask is laid
// out as ".", so kDate starts as "__.__.____".
TFormatSettings German() {
    TFormatSettings fs;
    fs.DateSeparator = u'.';
    fs.DecimalSeparator = u',';
    return fs;
}

String U(const std::string& s) { return Utf8ToString(s); }
std::string U8(StringView s) { return StringToUtf8(s); }

// The settings go in together with the mask, so the separator that a mask shows and accepts
// belongs to the object: kDate built with German settings refuses a typed "/".
TEditMask Mask(const char* mask, bool german = false) { return TEditMask(U(mask), german ? German() : English()); }

// A state with the value fitted into the mask and the given selection.
TMaskState State(const TEditMask& m, const char* value, int selStart, int selLength = 0) {
    // The selection counts in the fitted text, not in value. An empty value under kDate becomes
    // "__/__/____", so a caret of 2 stands on the first separator although value has no
    // characters.
    return TMaskState{m.FitText(U(value)), selStart, selLength};
}

} // namespace

TEST(MaskParse, LayoutFlagsAndBlank) {
    struct Case {
        const char* mask;
        TFormatSettings fs;
        const char* empty; // display text of an empty entry
        int editable;
        bool saveLiterals;
        Char blank;
        bool leading;
    };
    // A ":" in the mask follows TimeSeparator, as "/" follows DateSeparator, so "90:00" has to
    // show as "__.__" under these settings.
    TFormatSettings dottedTime;
    dottedTime.TimeSeparator = u'.';
    const Case cases[] = {
        {kDate, English(), "__/__/____", 8, true, u'_', true},
        {kDate, German(), "__.__.____", 8, true, u'_', true},
        {"90:00", dottedTime, "__.__", 4, true, u'_', false},
        {"99:99;0;*", English(), "**:**", 4, false, u'*', false},
        {"(999)_000-0000", English(), "(___) ___-____", 10, true, u'_', false},
        {">L<l<>cC;1", English(), "____", 4, true, u'_', false}, // case marks take no position
        {"\\L\\0\\\\L;1; ", English(), "L0\\ ", 1, true, u' ', false},
        {"00\\;0;0;#", English(), "##;#", 3, false, u'#', false}, // escaped ";" stays in the mask
        {"99;x;;", English(), ";;", 2, true, u';', false},        // ";" as the blank character
        {"99;;", English(), "__", 2, true, u'_', false},          // empty fields keep the defaults
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        const TEditMask m(U(c.mask), c.fs);
        EXPECT_FALSE(m.IsEmpty());
        EXPECT_EQ(U8(m.EmptyEditText()), c.empty);
        // Length counts literals as well as input positions, in UTF-16 units, hence the conversion
        // before size(). For kDate that is 10, against 8 editable ones.
        EXPECT_EQ(m.Length(), static_cast<int>(U(c.empty).size()));
        EXPECT_EQ(m.EditableCount(), c.editable);
        EXPECT_EQ(m.SaveLiterals(), c.saveLiterals);
        EXPECT_EQ(m.BlankChar(), c.blank);
        EXPECT_EQ(m.LeadingBlanks(), c.leading);
    }
}

TEST(MaskParse, PositionKinds) {
    // Eleven mask characters give nine positions, because ">" and "<" only switch the case of what
    // follows. The three arrays below are indexed by position and skip those marks: index 2 is
    // "A", not ">".
    const TEditMask m = Mask("Ll>Aa<Cc09#");
    const TMaskCharKind K[] = {TMaskCharKind::Letter,        TMaskCharKind::Letter,  TMaskCharKind::LetterOrDigit,
                               TMaskCharKind::LetterOrDigit, TMaskCharKind::AnyChar, TMaskCharKind::AnyChar,
                               TMaskCharKind::Digit,         TMaskCharKind::Digit,   TMaskCharKind::DigitOrSign};
    // The capitals and "0" demand a character, while "l", "a", "c", "9" and "#" may stay blank.
    const bool required[] = {true, false, true, false, true, false, true, false, false};
    // A case mark holds until the next one: ">" covers indexes 2 and 3, then "<" covers 4 to 8,
    // including the digit positions, where it is recorded all the same.
    const TMaskCase cased[] = {TMaskCase::None,  TMaskCase::None,  TMaskCase::Upper, TMaskCase::Upper, TMaskCase::Lower,
                               TMaskCase::Lower, TMaskCase::Lower, TMaskCase::Lower, TMaskCase::Lower};
    // The loop reads nine positions by index, so a wrong length has to end the test before it.
    ASSERT_EQ(m.Length(), 9);
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(m.Position(i).Kind, K[i]);
        EXPECT_EQ(m.Position(i).Required, required[i]);
        EXPECT_EQ(m.Position(i).Case, cased[i]);
    }
}

TEST(MaskParse, EmptyMaskMeansPlainEdit) {
    // A mask counts as empty when it has no positions, whatever else it holds: ";1;_" has nothing
    // before its option fields, and "!><" consists of marks that take no position.
    for (const char* mask : {"", ";1;_", "!><"}) {
        SCOPED_TRACE(mask);
        EXPECT_TRUE(Mask(mask).IsEmpty());
    }
    EXPECT_TRUE(TEditMask().IsEmpty());
}

// The date mask typed digit by digit from empty.
TEST(MaskTyping, DateDigitByDigit) {
    const TEditMask m = Mask(kDate);
    // Blanks show as "_" in editText and come out as spaces in text, which keeps the separators.
    // The caret is where the next key will go: after "12" it is 3, not 2, because it steps over
    // the separator at index 2.
    struct Step {
        Char c;
        const char* editText;
        const char* text;
        int caret;
    };
    const Step steps[] = {
        {u'1', "1_/__/____", "1 /  /    ", 1}, {u'2', "12/__/____", "12/  /    ", 3},
        {u'1', "12/1_/____", "12/1 /    ", 4}, {u'5', "12/15/____", "12/15/    ", 6},
        {u'2', "12/15/2___", "12/15/2   ", 7}, {u'0', "12/15/20__", "12/15/20  ", 8},
        {u'2', "12/15/202_", "12/15/202 ", 9}, {u'6', "12/15/2026", "12/15/2026", 10},
    };
    TMaskState s = m.LoadText(u"");
    EXPECT_EQ(s, (TMaskState{u"__/__/____", 0, 0}));
    for (const Step& step : steps) {
        SCOPED_TRACE(step.editText);
        // The year's four "0" positions are required, so the entry stays incomplete until the
        // eighth digit is in.
        EXPECT_FALSE(m.IsComplete(s.EditText));
        const TMaskEditResult r = m.TypeChar(s, step.c);
        EXPECT_TRUE(r.Accepted);
        // Each key starts from the state the previous one returned, so a wrong caret in one step
        // also spoils the steps after it.
        s = r.State;
        EXPECT_EQ(U8(s.EditText), step.editText);
        EXPECT_EQ(U8(m.ExtractText(s.EditText)), step.text);
        EXPECT_EQ(s.SelStart, step.caret);
        EXPECT_EQ(s.SelLength, 0);
    }
    EXPECT_TRUE(m.IsComplete(s.EditText));
    // The caret is at 10, past the last position. With a full mask there is no insertion, so the
    // key is refused rather than pushing digits along.
    EXPECT_FALSE(m.TypeChar(s, u'1').Accepted); // nothing left to overwrite
}

// Characters typed one after another into a state; the last one decides
// `accepted`, a rejected one before it fails the case.
TEST(MaskTyping, Table) {
    struct Case {
        const char* name;
        const char* mask;
        bool german;
        const char* value; // fitted into the mask first
        int selStart, selLength;
        const char* typed;
        const char* editText;
        int caret;
        bool accepted;
    };
    // A key that fits the next input position is stored there; otherwise a key equal to the next
    // literal closes the field. In "1/" the "1" lands at index 0, then "/" moves it right because
    // of "!", giving "_1" and caret 3. Without "!" the field stays "1_". After "12" the caret is
    // already 3, so a typed "/" is accepted and changes nothing. A close that would push a
    // character onto a position not taking it is refused: under "!l9/9" the "a" cannot move onto
    // the "9".
    const Case cases[] = {
        {"letter rejected", kDate, false, "", 0, 0, "a", "__/__/____", 0, false},
        {"separator right-aligns", kDate, false, "", 0, 0, "1/", "_1/__/____", 3, true},
        {"natural date", kDate, false, "", 0, 0, "1/5/2026", "_1/_5/2026", 10, true},
        {"full fields swallow the separator", kDate, false, "", 0, 0, "12/15/2026", "12/15/2026", 10, true},
        {"German separator", kDate, true, "", 0, 0, "1.5.2026", "_1._5.2026", 10, true},
        {"other separator rejected", kDate, true, "", 0, 0, "1/", "1_.__.____", 1, false},
        {"separator without ! keeps left", "99/99/0000", false, "", 0, 0, "1/5/", "1_/5_/____", 6, true},
        {"separator drops the rest of the field", kDate, false, "12/15/2026", 0, 0, "3/", "_3/15/2026", 3, true},
        {"separator on the literal", "99/99/0000", false, "1_/__/____", 2, 0, "/", "1_/__/____", 3, true},
        {"separator on the literal, !", kDate, false, "1_/__/____", 2, 0, "/", "_1/__/____", 3, true},
        {"digit on a literal goes on", kDate, false, "12/15/2026", 2, 0, "7", "12/75/2026", 4, true},
        {"selection blanked first", kDate, false, "12/15/2026", 0, 5, "7", "7_/__/2026", 1, true},
        {"rejected key keeps the selection", kDate, false, "12/15/2026", 0, 5, "x", "12/15/2026", 0, false},
        {"case conversion", ">LL<ll<>L", false, "", 0, 0, "aBCdE", "ABcdE", 5, true},
        {"L takes no digit", "LL", false, "", 0, 0, "1", "__", 0, false},
        {"L takes no blank", "LL", false, "", 0, 0, " ", "__", 0, false},
        {"l takes a blank", "ll", false, "", 0, 0, " b", "_b", 2, true},
        {"non-ASCII letter", "L", false, "", 0, 0, "ж", "ж", 1, true},
        {"A and a", "Aa", false, "", 0, 0, "1b", "1b", 2, true},
        {"A takes no sign", "A", false, "", 0, 0, "-", "_", 0, false},
        {"C and c take anything printable", "Cc", false, "", 0, 0, "-/", "-/", 2, true},
        {"C takes no control character", "C", false, "", 0, 0, "\x01", "_", 0, false},
        {"a fitting character wins over the literal", "cc-cc", false, "", 0, 0, "-", "-_-__", 1, true},
        {"# takes signs", "###", false, "", 0, 0, "+-5", "+-5", 3, true},
        {"# takes no letter", "#", false, "", 0, 0, "a", "_", 0, false},
        {"0 takes no blank", "0", false, "", 0, 0, " ", "_", 0, false},
        {"literal run closes the field", "(999)_000", false, "", 1, 0, "12)3", "(12_) 3__", 7, true},
        {"literal run swallowed", "(999)_000", false, "", 1, 0, "123)", "(123) ___", 6, true},
        {"other blank character", "!99/99/0000;0;*", false, "", 0, 0, "1/5/2026", "*1/*5/2026", 10, true},
        {"time separator", "!90:00", false, "", 0, 0, "9:30", "_9:30", 5, true},
        {"closing moves a letter onto a digit", "!l9/9", false, "", 0, 0, "a/", "a_/_", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TEditMask m = Mask(c.mask, c.german);
        TMaskState s = State(m, c.value, c.selStart, c.selLength);
        const String typed = U(c.typed);
        // Starting as refused with the state unchanged gives r a meaning even for a row that types
        // nothing.
        TMaskEditResult r{s, false};
        for (size_t k = 0; k < typed.size(); ++k) {
            r = m.TypeChar(s, typed[k]);
            // Only the last key may be refused. An earlier refusal would leave later keys working
            // on a state the row does not describe, and ASSERT then leaves the whole test, not
            // just this row.
            if (k + 1 < typed.size()) {
                ASSERT_TRUE(r.Accepted) << "character " << k;
            }
            // The state is taken over after a refusal too, so the checks below also prove that a
            // refused key left the text and caret alone.
            s = r.State;
        }
        EXPECT_EQ(r.Accepted, c.accepted);
        EXPECT_EQ(U8(s.EditText), c.editText);
        EXPECT_EQ(s.SelStart, c.caret);
        // An accepted key collapses the selection, and a refused one must keep it: "x" typed over
        // 0+5 still leaves five characters selected.
        EXPECT_EQ(s.SelLength, c.accepted ? 0 : c.selLength);
    }
}

TEST(MaskTyping, BackspaceAndDelete) {
    struct Case {
        const char* name;
        const char* value;
        int selStart, selLength;
        bool backspace; // else Delete
        const char* editText;
        int caret;
        bool accepted;
    };
    // Deleting blanks positions in place; nothing to the right moves left and literals stay.
    // Backspace from 3 skips the separator at 2 and blanks index 1, where the caret then rests.
    // Delete from 2 goes forward over the separator and blanks index 3, without advancing past it.
    // The selection 1+6 covers indexes 1 to 6, so "12/15/2026" becomes "1_/__/_026" with both
    // separators intact.
    const Case cases[] = {
        {"backspace across a literal", "12/15/2026", 3, 0, true, "1_/15/2026", 1, true},
        {"backspace at the end", "12/15/2026", 10, 0, true, "12/15/202_", 9, true},
        {"backspace at the start", "12/15/2026", 0, 0, true, "12/15/2026", 0, false},
        {"backspace on a selection", "12/15/2026", 1, 6, true, "1_/__/_026", 1, true},
        {"delete at the caret", "12/15/2026", 3, 0, false, "12/_5/2026", 3, true},
        {"delete on a literal", "12/15/2026", 2, 0, false, "12/_5/2026", 3, true},
        {"delete at the end", "12/15/2026", 10, 0, false, "12/15/2026", 10, false},
        {"delete on a selection from a literal", "12/15/2026", 2, 2, false, "12/_5/2026", 3, true},
    };
    const TEditMask m = Mask(kDate);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TMaskState s = State(m, c.value, c.selStart, c.selLength);
        const TMaskEditResult r = c.backspace ? m.Backspace(s) : m.Delete(s);
        EXPECT_EQ(r.Accepted, c.accepted);
        EXPECT_EQ(U8(r.State.EditText), c.editText);
        EXPECT_EQ(r.State.SelStart, c.caret);
        // This holds for the refused rows as well because they start without a selection.
        EXPECT_EQ(r.State.SelLength, 0);
    }
}

TEST(MaskTyping, Paste) {
    const TEditMask m = Mask(kDate);
    // The selection covers all 10 positions, so an accepted paste starts from a blank mask.
    const TMaskState all = State(m, "12/15/2026", 0, 10);
    // The separators in the pasted text close fields just as typed ones do: "5/" gives "_5/" and
    // "3/" gives "_3/", then the year fills up and the caret ends at 10.
    TMaskEditResult r = m.Paste(all, u"5/3/2026");
    EXPECT_TRUE(r.Accepted);
    EXPECT_EQ(r.State, (TMaskState{u"_5/_3/2026", 10, 0}));
    r = m.Paste(all, u"abc");
    EXPECT_FALSE(r.Accepted);
    // No character of "abc" fits, so the old text and its selection must come back whole; blanking
    // the selection first must not show in the result.
    EXPECT_EQ(r.State, all);
}

TEST(MaskCaret, Moves) {
    // The trace prints these as numbers, 0 for Left to 3 for End.
    enum Op { Left, Right, Home, End };
    struct Case {
        const char* mask;
        int selStart, selLength;
        Op op;
        int caret;
    };
    // The caret rests on input positions or past the end, not on a literal. From 1, Right would
    // reach the separator at 2 and goes on to 3; Left from 3 goes back to 1. In "(999)" Home is 1
    // because index 0 is the bracket, and Right from 3 ends at 5 because nothing editable follows
    // the closing one.
    const Case cases[] = {
        {kDate, 1, 0, Right, 3},   {kDate, 3, 0, Left, 1},    {kDate, 9, 0, Right, 10}, {kDate, 10, 0, Left, 9},
        {kDate, 10, 0, Right, 10}, {kDate, 0, 0, Left, 0},    {kDate, 5, 0, Home, 0},   {kDate, 5, 0, End, 10},
        {kDate, 1, 3, Left, 1},    {kDate, 1, 1, Right, 3}, // a selection collapses to its end, off the literal
        {"(999)", 1, 0, Left, 1},  {"(999)", 3, 0, Right, 5}, {"(999)", 4, 0, Home, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mask << " from " << c.selStart << "+" << c.selLength << " op " << c.op);
        const TEditMask m = Mask(c.mask);
        const TMaskState s = State(m, "", c.selStart, c.selLength);
        const TMaskState r = c.op == Left    ? m.MoveLeft(s)
                             : c.op == Right ? m.MoveRight(s)
                             : c.op == Home  ? m.MoveHome(s)
                                             : m.MoveEnd(s);
        EXPECT_EQ(r.SelStart, c.caret);
        EXPECT_EQ(r.SelLength, 0);
        // Moving the caret must not refit or otherwise change a text that already suits the mask.
        EXPECT_EQ(r.EditText, s.EditText);
    }
    const TEditMask m = Mask("(999)");
    // A caret on a literal goes forward to the next input position: 0 becomes 1. At 4 only the
    // closing bracket is left, so it goes to the end, 5, which is also where 99 is cut off.
    EXPECT_EQ(m.NormalizeCaret(0), 1);
    EXPECT_EQ(m.NormalizeCaret(4), 5);
    EXPECT_EQ(m.NormalizeCaret(99), 5);
    EXPECT_EQ(m.Normalize(TMaskState{u"(12_)", 0, 0}).SelStart, 1);
    // The text "12" lacks the brackets, so it is laid out as "(12_)" first, and the caret 9 is
    // then held to that text's length. The selection of 4 has no room there and becomes 0.
    EXPECT_EQ(m.Normalize(TMaskState{u"12", 9, 4}), (TMaskState{u"(12_)", 5, 0})); // refitted and clamped
}

TEST(MaskFit, OutsideTexts) {
    struct Case {
        const char* mask;
        bool german;
        const char* value;
        const char* editText;
        const char* text;
    };
    // A text with separators is cut into pieces, one for each field. With "!" a piece is set to
    // the right and loses its start when too long: "123/4/20265" gives "23", "_4" and "0265".
    // Without it the start is kept, giving "12", "4_" and "2026". A text without separators fills
    // the input positions in order. The saved text has spaces for blanks and leaves the literals
    // out when the second mask field is 0: "1:2" is shown as "1*:2*" and saved as "1 2 ".
    const Case cases[] = {
        {kDate, false, "12/15/2026", "12/15/2026", "12/15/2026"},
        {kDate, false, "5/3/2026", "_5/_3/2026", " 5/ 3/2026"},
        {kDate, false, "", "__/__/____", "  /  /    "},
        {kDate, false, "abc", "__/__/____", "  /  /    "},
        {kDate, false, " 5/ 3/2026", "_5/_3/2026", " 5/ 3/2026"},  // already in the layout
        {kDate, false, "12152026", "12/15/2026", "12/15/2026"},    // one character per position
        {kDate, false, "123/4/20265", "23/_4/0265", "23/ 4/0265"}, // right-aligned pieces keep their end
        {kDate, false, "1x/15/2026", "1_/15/2026", "1 /15/2026"},  // a misfit becomes a blank
        {kDate, true, "5.3.2026", "_5._3.2026", " 5. 3.2026"},
        {"99/99/0000", false, "5/3/2026", "5_/3_/2026", "5 /3 /2026"},
        {"99/99/0000", false, "123/4/20265", "12/4_/2026", "12/4 /2026"},
        {"99/99/0000", false, "5/ 3/2026", "5_/3_/2026", "5 /3 /2026"}, // pieces are trimmed
        {"(999)_000-0000", false, "(555)123-4567", "(555) 123-4567", "(555) 123-4567"},
        {"!99/99/0000;0;_", false, "12152026", "12/15/2026", "12152026"},
        {"99:99;0;*", false, "1:2", "1*:2*", "1 2 "},
        {">LL", false, "ab", "AB", "AB"},
        {"LL", false, "a1", "a_", "a "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mask << " <- \"" << c.value << "\"" << (c.german ? " (German)" : ""));
        const TEditMask m = Mask(c.mask, c.german);
        const String editText = m.FitText(U(c.value));
        EXPECT_EQ(U8(editText), c.editText);
        EXPECT_EQ(U8(m.ExtractText(editText)), c.text);
        // Loading has to equal fitting plus a caret at the first input position with nothing
        // selected, so the two paths cannot drift apart.
        EXPECT_EQ(m.LoadText(U(c.value)), (TMaskState{editText, m.CaretHome(), 0}));
    }
}

TEST(MaskFit, IsComplete) {
    struct Case {
        const char* mask;
        const char* value;
        bool complete;
    };
    // Only blanks on required positions count against an entry. In " 5/ 3/2026" they fall on "9"
    // positions, which is fine, while "12/15/ 026" leaves the first "0" blank. For the same reason
    // "Cc" fails with its first position blank and "cL" does not.
    const Case cases[] = {
        {kDate, "", false},           {kDate, "12/15/2026", true}, {kDate, " 5/ 3/2026", true},
        {kDate, "12/15/ 026", false}, {"Cc", " x", false},         {"cL", "_x", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mask << " " << c.value);
        const TEditMask m = Mask(c.mask);
        EXPECT_EQ(m.IsComplete(m.FitText(U(c.value))), c.complete);
    }
}

// Texts of the right length with the literals in place, but holding
// characters their positions do not take (the control's text changed
// behind the mask): every operation fits them first, as it does any text.
TEST(MaskFit, MisfitsInTheLayoutAreFittedFirst) {
    struct Case {
        const char* mask;
        // Passed to the mask as it stands, not through State(), which would fit it beforehand and
        // hide what is tested here.
        const char* editText;
        const char* fitted;
        const char* text;
        bool complete;
    };
    // A misfit becomes a blank, and completeness is then judged on the fitted text. "1a/15/2026"
    // still counts as complete because the lost character stood on an optional "9"; "1x" under
    // "00" does not, because the second "0" is required.
    const Case cases[] = {
        {"##", "\x03o", "__", "  ", true},
        {"00", "1x", "1_", "1 ", false},
        {">LL", "ab", "AB", "AB", true},
        {kDate, "1a/15/2026", "1_/15/2026", "1 /15/2026", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mask << " " << c.editText);
        const TEditMask m = Mask(c.mask);
        EXPECT_EQ(U8(m.Normalize(TMaskState{U(c.editText), 0, 0}).EditText), c.fitted);
        EXPECT_EQ(U8(m.ExtractText(U(c.editText))), c.text);
        EXPECT_EQ(m.IsComplete(U(c.editText)), c.complete);
    }
    // Typing works on the fitted text.
    const TEditMask digits = Mask("00");
    // The key goes to index 1, yet the "x" at index 0 must vanish too, which shows that the whole
    // text is fitted and not just the position being typed.
    EXPECT_EQ(digits.TypeChar(TMaskState{u"x_", 1, 0}, u'5').State, (TMaskState{u"_5", 2, 0}));
}

TEST(MaskPlain, EmptyMaskEditsLikeAPlainEdit) {
    // A default-built mask has no positions, so texts pass through unchanged and an empty one
    // counts as complete.
    const TEditMask m;
    EXPECT_EQ(m.FitText(u"a/b"), u"a/b");
    EXPECT_EQ(m.ExtractText(u"a_b"), u"a_b");
    EXPECT_TRUE(m.IsComplete(u""));
    TMaskState s = m.LoadText(u"ac");
    EXPECT_EQ(s, (TMaskState{u"ac", 0, 0}));
    s = m.MoveRight(s);
    // With the caret between "a" and "c" the key is inserted and the text grows, whereas a mask
    // with positions overwrites.
    s = m.TypeChar(s, u'b').State;
    EXPECT_EQ(s, (TMaskState{u"abc", 2, 0}));
    // Control characters are refused even without a mask.
    EXPECT_FALSE(m.TypeChar(s, u'\t').Accepted);
    s = m.Backspace(s).State;
    EXPECT_EQ(s, (TMaskState{u"ac", 1, 0}));
    s = m.Delete(s).State;
    EXPECT_EQ(s, (TMaskState{u"a", 1, 0}));
    // The caret is at 1, the end of "a", so there is nothing after it to delete.
    EXPECT_FALSE(m.Delete(s).Accepted);
    // The selected "y" gives way to two characters, so the text grows from three to four and the
    // caret lands after the pasted part, at 3.
    s = m.Paste(TMaskState{u"xyz", 1, 1}, u"12").State;
    EXPECT_EQ(s, (TMaskState{u"x12z", 3, 0}));
    EXPECT_EQ(m.MoveEnd(s).SelStart, 4);
    EXPECT_EQ(m.MoveHome(s).SelStart, 0);
}

// Upper and lower case are not inverses for every character: final sigma goes up to 0x03A3 but is
// already lower case itself. A character without a one-unit counterpart has to come back unchanged
// from both functions.
TEST(MaskChars, LettersAndCase) {
    struct Case {
        Char c;
        bool letter;
        Char upper, lower;
    };
    // Laid out by hand: each commented line names its character.
    // clang-format off
    const Case cases[] = {
        {u'a', true, u'A', u'a'},          {u'Z', true, u'Z', u'z'},          {u'5', false, u'5', u'5'},
        {0x00E4, true, 0x00C4, 0x00E4},    // ä
        {0x00DF, true, 0x00DF, 0x00DF},    // ß has no one-unit capital
        {0x00FF, true, 0x0178, 0x00FF},    // ÿ
        {0x00D7, false, 0x00D7, 0x00D7},   // ×
        {0x0100, true, 0x0100, 0x0101},    {0x013A, true, 0x0139, 0x013A},
        {0x03C2, true, 0x03A3, 0x03C2},    // final sigma
        {0x0416, true, 0x0416, 0x0436},    // Ж
        {0x0451, true, 0x0401, 0x0451},    // ё
        {0x4E2D, true, 0x4E2D, 0x4E2D},    // an ideograph: a letter without case
        {0xD83D, false, 0xD83D, 0xD83D},   // a surrogate half
    };
    // clang-format on
    for (const Case& c : cases) {
        // The code unit is traced as a number because a surrogate half cannot be shown alone;
        // 0xD83D appears as 55357.
        SCOPED_TRACE(static_cast<int>(c.c));
        EXPECT_EQ(IsLetterChar(c.c), c.letter);
        EXPECT_EQ(UpCaseChar(c.c), c.upper);
        EXPECT_EQ(LowCaseChar(c.c), c.lower);
    }
}
