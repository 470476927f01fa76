/*
 * Runs two sets of rules against tables of cases: the key filters, which take or refuse one typed
 * character, and NormaliseCellText, which turns a finished cell text into the text to store. Both
 * tables are written with '.' as the decimal separator and are run a second time with ',' put in
 * its place, so a rule that ignores the separator it is given fails one of the runs. Dates have a
 * test of their own, because a date that does not convert becomes today's date and the expected
 * text must be worked out at run time.
 */
#include <gtest/gtest.h>

#include "VeltraGrid/FormatRules.h"

namespace {

// The cases count on these defaults having '.' for decimals and month-first dates with '/':
// 12/15/2026 has to pass unchanged under them.
TFormatSettings PointLocale() { return DefaultFormatSettings(); }

// Differs from PointLocale in just these three fields. The day-first order matters as much as the
// separators: it makes 12.15.2026 a date with month 15.
TFormatSettings CommaLocale() {
    TFormatSettings fs = DefaultFormatSettings();
    fs.DecimalSeparator = u',';
    fs.DateSeparator = u'.';
    fs.ShortDateFormat = u"dd.MM.yyyy";
    return fs;
}

// The text is the cell's content before the key arrives, and caret is the index at which the key
// would go in. The name only labels a failure.
struct KeyCase {
    const char* name;
    TFormatKind kind;
    char16_t key;
    const char16_t* text;
    int caret;
    bool accepted;
};

// Integer keys are judged by the character alone, float keys also by the text. A kind without a
// filter gets its key back unchanged, which counts as accepted.
Char Filter(const KeyCase& c, Char ds) {
    switch (c.kind) {
    case fkInteger: return FilterIntegerKey(c.key);
    case fkFloat: return FilterFloatKey(c.key, c.text, ds);
    // Only here does the caret matter: in 1.23 a digit at caret 0 or 1 lands before the separator
    // and is taken, while at caret 2 it would make a third decimal and is refused.
    case fkCurrency: return FilterCurrencyKey(c.key, c.text, c.caret, ds);
    default: return c.key;
    }
}

// Written with '.' as the separator; the comma run swaps it in key and text.
const KeyCase kKeyCases[] = {
    {"integer digit", fkInteger, u'7', u"12", 2, true},
    {"integer backspace", fkInteger, u'\b', u"12", 2, true},
    {"integer return", fkInteger, u'\r', u"", 0, true},
    {"integer nul", fkInteger, u'\0', u"", 0, false},
    {"integer minus", fkInteger, u'-', u"", 0, false},
    {"integer plus", fkInteger, u'+', u"", 0, false},
    {"integer letter", fkInteger, u'a', u"1", 1, false},
    {"integer blank", fkInteger, u' ', u"1", 1, false},
    {"integer separator", fkInteger, u'.', u"1", 1, false},
    {"integer ctrl+v", fkInteger, u'\x16', u"1", 1, false},
    {"float first separator", fkFloat, u'.', u"12", 2, true},
    {"float second separator", fkFloat, u'.', u"1.2", 3, false},
    {"float separator over selected one", fkFloat, u'.', u"1.2", 1, false},
    {"float digit after separator", fkFloat, u'5', u"1.2345", 6, true},
    {"float minus", fkFloat, u'-', u"", 0, false},
    {"float exponent letter", fkFloat, u'e', u"1", 1, false},
    {"float ctrl+c", fkFloat, u'\x03', u"1", 1, false},
    {"float nul", fkFloat, u'\0', u"", 0, false},
    {"currency two decimals then digit", fkCurrency, u'4', u"1.23", 4, false},
    {"currency digit before separator", fkCurrency, u'1', u"1.23", 0, true},
    {"currency digit just before separator", fkCurrency, u'1', u"1.23", 1, true},
    {"currency digit right after separator", fkCurrency, u'1', u"1.23", 2, false},
    {"currency second decimal", fkCurrency, u'5', u"1.2", 3, true},
    {"currency no separator", fkCurrency, u'9', u"123456", 6, true},
    {"currency second separator", fkCurrency, u'.', u"1.2", 3, false},
    {"currency backspace after two decimals", fkCurrency, u'\b', u"1.23", 4, true},
    {"currency letter", fkCurrency, u'x', u"", 0, false},
};

// The parameter is true for the run with ',' as the separator.
class KeyFilters : public ::testing::TestWithParam<bool> {};

TEST_P(KeyFilters, AcceptOrRejectAsTheKindSays) {
    const bool comma = GetParam();
    const Char ds = comma ? u',' : u'.';
    for (const KeyCase& c : kKeyCases) {
        // Works on a copy, since both runs share the const table. The swapped text must stay alive
        // until Filter returns, because k only points into it.
        KeyCase k = c;
        String text = c.text;
        if (comma) {
            for (Char& ch : text)
                if (ch == u'.') ch = u',';
            if (k.key == u'.') k.key = u',';
        }
        k.text = text.c_str();
        Char result = Filter(k, ds);
        // Compared with k.key rather than c.key: in the comma run the accepted key is the swapped
        // one.
        if (c.accepted)
            EXPECT_EQ(result, k.key) << c.name;
        else
            EXPECT_EQ(result, kRejectedKey) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(PointAndComma, KeyFilters, ::testing::Values(false, true));

// The text holds no separator yet, so the refusal can only come from the character itself.
TEST(KeyFilters, PointIsNotASeparatorUnderACommaLocale) {
    EXPECT_EQ(FilterFloatKey(u'.', u"1", u','), kRejectedKey);
    EXPECT_EQ(FilterCurrencyKey(u'.', u"1", 1, u','), kRejectedKey);
}

struct CommitCase {
    TFormatKind kind;
    const char16_t* value;
    const char16_t* point;  // stored text under a point separator
    const char16_t* comma;  // the same value with ',' under a comma separator
};

// Integer and float texts that convert are kept as typed (007 stays 007), while currency is
// rewritten with two decimals. A tie goes to the even digit: 0.125 gives 0.12 and 0.135 gives
// 0.14. 2147483648 is one more than a 32-bit integer holds, so it falls back to 0.
const CommitCase kCommitCases[] = {
    {fkNone, u"anything at all", u"anything at all", u"anything at all"},
    {fkInteger, u"007", u"007", u"007"},
    {fkInteger, u"2147483647", u"2147483647", u"2147483647"},
    {fkInteger, u"2147483648", u"0", u"0"},
    {fkInteger, u"", u"0", u"0"},
    {fkInteger, u"-", u"0", u"0"},
    {fkInteger, u"12a", u"0", u"0"},
    {fkFloat, u"12.", u"12.", u"12,"},
    {fkFloat, u".5", u".5", u",5"},
    {fkFloat, u".", u".", u","},
    {fkFloat, u"3.14159", u"3.14159", u"3,14159"},
    {fkFloat, u"", u"0.00", u"0,00"},
    {fkFloat, u"1.2.3", u"0.00", u"0,00"},
    {fkCurrency, u"123", u"123.00", u"123,00"},
    {fkCurrency, u"5", u"5.00", u"5,00"},
    {fkCurrency, u"5.", u"5.00", u"5,00"},
    {fkCurrency, u".5", u"0.50", u"0,50"},
    {fkCurrency, u".", u"0.00", u"0,00"},
    {fkCurrency, u"", u"0.00", u"0,00"},
    {fkCurrency, u"0.125", u"0.12", u"0,12"},
    {fkCurrency, u"0.135", u"0.14", u"0,14"},
    {fkCurrency, u"922337203685477", u"922337203685477.00", u"922337203685477,00"},
    {fkCurrency, u"922337203685478", u"0.00", u"0,00"},
    {fkCurrency, u"99999999999999999999", u"0.00", u"0,00"},
};

TEST(CommitNormalisation, TextsAndFailureTextsUnderBothSeparators) {
    for (const CommitCase& c : kCommitCases) {
        EXPECT_EQ(NormaliseCellText(c.kind, c.value, PointLocale()), String(c.point))
            << "kind " << int(c.kind) << " value " << StringToUtf8(c.value);
        String commaValue = c.value;
        // Only the input is swapped. The expected text has its own column, so the separator in the
        // result is checked independently.
        for (Char& ch : commaValue)
            if (ch == u'.') ch = u',';
        EXPECT_EQ(NormaliseCellText(c.kind, commaValue, CommaLocale()), String(c.comma))
            << "kind " << int(c.kind) << " value " << StringToUtf8(commaValue);
    }
}

TEST(CommitNormalisation, DatesFollowTheLocaleAndFailToToday) {
    const TFormatSettings us = PointLocale();
    const TFormatSettings de = CommaLocale();
    EXPECT_EQ(NormaliseCellText(fkDate, u"12/15/2026", us), u"12/15/2026");
    // A blank-padded day or month converts, and the text is stored with its blanks.
    EXPECT_EQ(NormaliseCellText(fkDate, u" 1/ 5/2026", us), u" 1/ 5/2026");
    EXPECT_EQ(NormaliseCellText(fkDate, u"15.12.2026", de), u"15.12.2026");
    // Unfinished texts as the date mask hands them back, and month-first text
    // under a day-first locale.
    for (const char16_t* bad : {u"12/  /    ", u"  /  /    ", u"13/01/2026", u""})
        EXPECT_EQ(NormaliseCellText(fkDate, bad, us), DateToStr(Date(), us)) << StringToUtf8(bad);
    EXPECT_EQ(NormaliseCellText(fkDate, u"12.15.2026", de), DateToStr(Date(), de));
    // Today's text converts back, so a failed commit does not fail again.
    TDateTime d;
    EXPECT_TRUE(TryStrToDate(DateToStr(Date(), de), d, de));
}

} // namespace
