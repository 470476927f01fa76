/*
 * Checks the conversions between UTF-16 text and integers, floats, currency, dates and file bytes,
 * mostly by walking tables of inputs and expected results. Settings() builds a row's format
 * settings from the built-in defaults, so rows do not depend on the program-wide FormatSettings,
 * which one test changes and restores. Ymd() supplies expected dates, and CurrentYear() serves
 * where the answer depends on the clock. The closing tests hold DecodeTextCRLF against MemoForm()
 * applied to DecodeText.
 */
#include "vcl/core/SysUtils.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

namespace {

// Read while this file's statics initialise, which may come before the
// library's own: the settings must already hold their values then.
const String kFormatSeenAtStaticInit = FormatSettings.ShortDateFormat;

// Starting from DefaultFormatSettings() keeps everything not passed here at its English value,
// month names included.
TFormatSettings Settings(Char decimal, const char16_t* dateFormat = u"M/d/yyyy", Char dateSep = u'/') {
    TFormatSettings fs = DefaultFormatSettings();
    fs.DecimalSeparator = decimal;
    fs.ShortDateFormat = dateFormat;
    fs.DateSeparator = dateSep;
    return fs;
}

TEST(FormatSettingsTest, DefaultsAreEnglishAndReadyDuringStaticInit) {
    EXPECT_EQ(u"M/d/yyyy", kFormatSeenAtStaticInit);
    const TFormatSettings fs = DefaultFormatSettings();
    EXPECT_EQ(u'.', fs.DecimalSeparator);
    EXPECT_EQ(u'/', fs.DateSeparator);
    EXPECT_EQ(u':', fs.TimeSeparator);
    EXPECT_EQ(u"January", fs.LongMonthNames[0]);
    EXPECT_EQ(u"December", fs.LongMonthNames[11]);
    // The month arrays count from 0, so September is at index 8.
    EXPECT_EQ(u"Sep", fs.ShortMonthNames[8]);
}

// ---------------------------------------------------------------- integers

struct IntCase {
    const char16_t* text;
    std::optional<int32_t> value;  // nullopt: the conversion fails
};

// Blanks may lead but not trail. A hexadecimal value is read as a 32-bit pattern and a sign is
// applied afterwards: "$FFFFFFFF" is -1, so "-$FFFFFFFF" is 1. Leading zeros do not use up the
// eight digits, which is why "$000000001" passes and "$100000000" fails. Decimal text does not
// wrap: 2147483648 is refused.
const IntCase kIntCases[] = {
    {u"0", 0}, {u"007", 7}, {u"2147483647", 2147483647}, {u"-2147483648", INT32_MIN},
    {u"+5", 5}, {u"  12", 12}, {u"\t-12", -12}, {u"00000000000012", 12},
    {u"2147483648", {}}, {u"-2147483649", {}}, {u"99999999999999999999", {}},
    {u"", {}}, {u"-", {}}, {u"+", {}}, {u" ", {}}, {u"12 ", {}}, {u"1 2", {}}, {u"- 5", {}},
    {u"1a", {}}, {u"1.0", {}}, {u"++1", {}}, {u"\uFF11", {}},  // fullwidth digit one
    // Hexadecimal: 32-bit patterns, wrapping to negative above 0x7FFFFFFF.
    {u"$FF", 255}, {u"0x1f", 31}, {u"0X1F", 31}, {u"x10", 16}, {u"X10", 16}, {u"-$10", -16},
    {u"$7FFFFFFF", INT32_MAX}, {u"$80000000", INT32_MIN}, {u"$FFFFFFFF", -1},
    {u"-$FFFFFFFF", 1}, {u"$000000001", 1}, {u"$100000000", {}},
    {u"$", {}}, {u"0x", {}}, {u"-$", {}}, {u"$G", {}}, {u"$ 1", {}}, {u"0x$1", {}},
};

TEST(StrToIntTest, AcceptsExactlyTheIntegerGrammar) {
    for (const IntCase& c : kIntCases) {
        SCOPED_TRACE(StringToUtf8(c.text));
        // No row expects -777, so a conversion that reports success without storing a result is
        // caught.
        int32_t value = -777;
        ASSERT_EQ(c.value.has_value(), TryStrToInt(c.text, value));
        // After a failure the output is left unchecked; callers get no promise here about what it
        // holds.
        if (c.value) {
            EXPECT_EQ(*c.value, value);
        }
    }
    EXPECT_EQ(-42, StrToInt(u"-42"));
    EXPECT_THROW(StrToInt(u"4x"), EConvertError);
}

// ---------------------------------------------------------------- floats

struct FloatCase {
    Char separator;
    const char16_t* text;
    std::optional<long double> value;
};

// A lone separator counts as zero, so "." and ".e5" pass while "E5" and "-" fail. An exponent mark
// needs at least one digit after it. A value too small becomes 0, as for "1e-99999", but one too
// large fails, as for "1.2e4932". Blanks are allowed on both sides, unlike for integers, yet not
// inside the number.
const FloatCase kFloatCases[] = {
    {u'.', u"12.", 12.0L}, {u'.', u".5", 0.5L}, {u'.', u".", 0.0L}, {u'.', u"-.", -0.0L},
    {u'.', u" 1.5 ", 1.5L}, {u'.', u"+1e3", 1000.0L}, {u'.', u"1E-2", 0.01L}, {u'.', u"1.5e+2", 150.0L},
    {u'.', u"007.50", 7.5L}, {u'.', u".e5", 0.0L}, {u'.', u"-0.000", -0.0L},
    // Correctly rounded to the 64-bit significand, not merely to double.
    {u'.', u"0.1", 0.1L}, {u'.', u"123456789012345678901234567890", 123456789012345678901234567890.0L},
    {u'.', u"0.000000000000000000000000000000123e30", 0.123L},
    {u'.', u"1.18973149535723176502e+4932", 1.18973149535723176502e+4932L},
    {u'.', u"1e-99999", 0.0L}, {u'.', u"4e-4951", 4e-4951L},
    {u'.', u"1.2e4932", {}}, {u'.', u"1e99999999999999999999", {}},
    {u'.', u"", {}}, {u'.', u"-", {}}, {u'.', u" ", {}}, {u'.', u"E5", {}}, {u'.', u"e5", {}},
    {u'.', u"1e", {}}, {u'.', u"1e+", {}}, {u'.', u"1.2.3", {}}, {u'.', u"1,5", {}},
    {u'.', u"1 .5", {}}, {u'.', u"1e5x", {}}, {u'.', u"1 e5", {}}, {u'.', u"--1", {}},
    {u'.', u"inf", {}}, {u'.', u"nan", {}}, {u'.', u"0x10", {}},
    // Only the settings' separator separates.
    {u',', u"1,5", 1.5L}, {u',', u",5", 0.5L}, {u',', u",", 0.0L}, {u',', u"-2,25e1", -22.5L},
    {u',', u"1.5", {}}, {u',', u".", {}},
};

TEST(StrToFloatTest, AcceptsExactlyTheFloatGrammar) {
    for (const FloatCase& c : kFloatCases) {
        SCOPED_TRACE(StringToUtf8(c.text) + " with separator " + static_cast<char>(c.separator));
        long double value = -777;
        ASSERT_EQ(c.value.has_value(), TryStrToFloat(c.text, value, Settings(c.separator)));
        if (c.value) {
            EXPECT_EQ(*c.value, value);
            // Negative zero compares equal to zero, so the sign of "-." and "-0.000" needs a check
            // of its own.
            EXPECT_EQ(std::signbit(*c.value), std::signbit(value));
        }
    }
    EXPECT_THROW(StrToFloat(u"1..0", Settings(u'.')), EConvertError);
}

TEST(StrToFloatTest, DefaultsToTheProgramWideSettings) {
    // FormatSettings is shared by the whole program. The checks below use EXPECT, which carries on
    // after a failure, so the line that restores it is still reached and later tests do not
    // inherit the comma.
    const TFormatSettings saved = FormatSettings;
    FormatSettings.DecimalSeparator = u',';
    long double value = 0;
    EXPECT_TRUE(TryStrToFloat(u"2,5", value));
    EXPECT_EQ(2.5L, value);
    EXPECT_FALSE(TryStrToFloat(u"2.5", value));
    FormatSettings = saved;
}

// ---------------------------------------------------------------- currency

// What a currency cell makes of a text: float conversion, then currency
// rounding, then the fixed two-decimal form. nullptr: the text fails.
struct CurrencyCase {
    Char separator;
    const char16_t* text;
    const char16_t* shown;
};

// An amount is kept in ten-thousandths, and a tie goes to the even hundredth: "0.125" is 1250, or
// 12.5 hundredths, and shows 0.12, while "0.135" is 13.5 and shows 0.14. A result of zero loses
// its minus, as for "-0.001". The largest whole amount follows from int64: 922337203685477 times
// 10000 still fits, one unit more does not.
const CurrencyCase kCurrencyCases[] = {
    {u'.', u"123", u"123.00"}, {u'.', u"5", u"5.00"}, {u'.', u"5.", u"5.00"}, {u'.', u".5", u"0.50"},
    {u'.', u".", u"0.00"}, {u'.', u"0.125", u"0.12"}, {u'.', u"0.135", u"0.14"},
    {u'.', u"0.005", u"0.00"}, {u'.', u"0.015", u"0.02"}, {u'.', u"-1.5", u"-1.50"},
    {u'.', u"-0.001", u"0.00"}, {u'.', u"-0.006", u"-0.01"}, {u'.', u"1234567.891", u"1234567.89"},
    {u'.', u"922337203685477", u"922337203685477.00"}, {u'.', u"-922337203685477", u"-922337203685477.00"},
    {u'.', u"922337203685478", nullptr}, {u'.', u"-922337203685478", nullptr},
    {u'.', u"1e300", nullptr}, {u'.', u"", nullptr},
    {u',', u"1,5", u"1,50"}, {u',', u",", u"0,00"},
};

TEST(CurrencyTest, CellTextsTakeTheFixedForm) {
    for (const CurrencyCase& c : kCurrencyCases) {
        SCOPED_TRACE(StringToUtf8(c.text));
        const TFormatSettings fs = Settings(c.separator);
        long double v = 0;
        Currency amount;
        // The order matters: v holds a parsed number only once TryStrToFloat has succeeded, so the
        // second call must not run before or without it.
        const bool ok = TryStrToFloat(c.text, v, fs) && TryFloatToCurr(v, amount);
        // Has to stop the test on a mismatch, because the next step builds a String from shown,
        // which is null in the rows that must fail.
        ASSERT_EQ(c.shown != nullptr, ok);
        if (ok) {
            EXPECT_EQ(String(c.shown), CurrToStrFixed(amount, fs));
        }
    }
}

TEST(CurrencyTest, FloatToCurrRoundsTiesToEvenAndRejectsWhatDoesNotFit) {
    // Just above 2^62 the extended product is a multiple of 0.5, so these two
    // land exactly on .5: ...0000.5 goes down to the even neighbour, ...0001.5 up.
    const struct {
        long double value;
        int64_t expected;
    } ties[] = {{461168601842739.00006103515625L, 4611686018427390000},
                {461168601842739.000152587890625L, 4611686018427390002},
                {0.00004L, 0}, {0.00006L, 1}, {-0.00006L, -1}, {2.5L, 25000}};
    for (const auto& t : ties) {
        Currency c;
        ASSERT_TRUE(TryFloatToCurr(t.value, c));
        EXPECT_EQ(t.expected, c.Value);
    }
    Currency c;
    // Infinities and NaN have no place in a 64-bit integer, so they must be turned away and not
    // converted.
    EXPECT_FALSE(TryFloatToCurr(std::numeric_limits<long double>::infinity(), c));
    EXPECT_FALSE(TryFloatToCurr(-std::numeric_limits<long double>::infinity(), c));
    EXPECT_FALSE(TryFloatToCurr(std::numeric_limits<long double>::quiet_NaN(), c));
    // These quotients multiply back to exactly 2^63 and -2^63.
    EXPECT_FALSE(TryFloatToCurr(9223372036854775808.0L / 10000, c));
    // The range is lopsided: int64 ends at 2^63 - 1 above but includes -2^63 below, so the
    // negative limit is accepted where its positive twin is not.
    EXPECT_TRUE(TryFloatToCurr(-9223372036854775808.0L / 10000, c));
    EXPECT_EQ(INT64_MIN, c.Value);
}

TEST(CurrencyTest, FixedFormRoundsTheTenThousandthsToHundredths) {
    // These rows feed the raw count directly, without float rounding in between. -50 is half a
    // hundredth and goes to the even 0, shown without a minus; -150 is 1.5 hundredths and goes to
    // -0.02. 9950 is 99.5 hundredths, which rounds to 100 and has to carry into the whole part as
    // 1.00. INT64_MIN has no positive counterpart in int64, so negating it first would overflow.
    const struct {
        int64_t value;
        const char16_t* text;
    } cases[] = {{0, u"0.00"},         {1250, u"0.12"},      {1350, u"0.14"},    {1251, u"0.13"},
                 {-50, u"0.00"},       {-150, u"-0.02"},     {-49, u"0.00"},     {9950, u"1.00"},
                 {1234500000, u"123450.00"},
                 {INT64_MAX, u"922337203685477.58"},     {INT64_MIN, u"-922337203685477.58"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(String(c.text), CurrToStrFixed(Currency{c.value}, Settings(u'.')));
    }
}

// ---------------------------------------------------------------- dates

int CurrentYear() {
    int y, m, d;
    DecodeDate(Date(), y, m, d);
    return y;
}

// Uses EXPECT because ASSERT works only in functions returning void; a bad date is reported with
// its parts and the caller goes on.
TDateTime Ymd(int y, int m, int d) {
    TDateTime date;
    EXPECT_TRUE(TryEncodeDate(y, m, d, date)) << y << "-" << m << "-" << d;
    return date;
}

// Day 0 is 30 December 1899, so the 31st is 1 and 1 January 1900 is 2. Earlier dates are negative,
// down to -693593 for the first day of year 1.
TEST(DateTest, EncodesDaysSince18991230) {
    EXPECT_EQ(0.0, Ymd(1899, 12, 30));
    EXPECT_EQ(2.0, Ymd(1900, 1, 1));
    EXPECT_EQ(36526.0, Ymd(2000, 1, 1));
    EXPECT_EQ(2958465.0, Ymd(9999, 12, 31));
    EXPECT_EQ(-693593.0, Ymd(1, 1, 1));
    TDateTime date;
    // 1900 is no leap year although it divides by 4, since full centuries need to divide by 400;
    // 2000 does, and is accepted below. The other rows break one bound each: day, month or year
    // just outside its range.
    for (const auto& bad : {std::array{2023, 2, 29}, std::array{2024, 2, 30}, std::array{1900, 2, 29},
                            std::array{2026, 4, 31}, std::array{2026, 13, 1}, std::array{2026, 0, 1},
                            std::array{0, 1, 1}, std::array{10000, 1, 1}, std::array{2026, 1, 0}})
        EXPECT_FALSE(TryEncodeDate(bad[0], bad[1], bad[2], date)) << bad[0] << "-" << bad[1] << "-" << bad[2];
    EXPECT_TRUE(TryEncodeDate(2000, 2, 29, date));

    // Every day of a stretch across leap years and a century decodes back.
    for (TDateTime day = Ymd(1899, 1, 1); day <= Ymd(2101, 1, 1); day += 1) {
        int y, m, d;
        // The time of day does not matter; before the epoch it counts away from zero.
        DecodeDate(day + (day < 0 ? -0.75 : 0.75), y, m, d);
        ASSERT_EQ(day, Ymd(y, m, d));
    }
    int y, m, d;
    DecodeDate(-1.5, y, m, d);  // one day before the epoch, at noon
    // Folding the three parts into one number, 18991229, lets a single check cover them all.
    EXPECT_EQ(1899 * 10000 + 12 * 100 + 29, y * 10000 + m * 100 + d);
    EXPECT_THROW(DecodeDate(std::nan(""), y, m, d), EConvertError);
    // One day past 2958465, the last day of year 9999.
    EXPECT_THROW(DecodeDate(2958466.0, y, m, d), EConvertError);
}

struct DateCase {
    const char16_t* format;
    Char separator;
    const char16_t* text;
    int y, m, d;  // y == 0: the text fails
};

// Spaces may stand around a number but not within it: "1 /5 /2026" passes and "1 5/3/2026" fails.
// No field may be empty, nothing may follow the third number, and a single number is not a date.
// The text must use the separator from the settings, so "15/12/2026" fails where that is a dot.
// Month and day must exist in the calendar, which rules out 2/29/2023 but not 2/29/2024.
const DateCase kDateCases[] = {
    {u"M/d/yyyy", u'/', u"12/15/2026", 2026, 12, 15},
    {u"M/d/yyyy", u'/', u" 1/ 5/2026", 2026, 1, 5},
    {u"M/d/yyyy", u'/', u"1/5/2026  ", 2026, 1, 5},
    {u"M/d/yyyy", u'/', u"2/29/2024", 2024, 2, 29},
    {u"M/d/yyyy", u'/', u"12/31/9999", 9999, 12, 31},
    {u"M/d/yyyy", u'/', u"1/1/026", 26, 1, 1},  // three digits: the year as written
    {u"M/d/yyyy", u'/', u"2/29/2023", 0, 0, 0},
    {u"M/d/yyyy", u'/', u"13/1/2026", 0, 0, 0},
    {u"M/d/yyyy", u'/', u"0/1/2026", 0, 0, 0},
    {u"M/d/yyyy", u'/', u"1/32/2026", 0, 0, 0},
    {u"M/d/yyyy", u'/', u"1/1/0000", 0, 0, 0},
    {u"M/d/yyyy", u'/', u"1/1/10000", 0, 0, 0},
    {u"M/d/yyyy", u'/', u"12/  /    ", 0, 0, 0},
    {u"M/d/yyyy", u'/', u"", 0, 0, 0},
    {u"M/d/yyyy", u'/', u"   ", 0, 0, 0},
    {u"M/d/yyyy", u'/', u"12", 0, 0, 0},
    {u"M/d/yyyy", u'/', u"12/15/2026/", 0, 0, 0},
    {u"M/d/yyyy", u'/', u"12/15/2026/1", 0, 0, 0},
    {u"M/d/yyyy", u'/', u"12/15/2026x", 0, 0, 0},
    {u"M/d/yyyy", u'/', u"12 /15/2026", 2026, 12, 15},
    {u"M/d/yyyy", u'/', u"1 /5 /2026", 2026, 1, 5},
    {u"M/d/yyyy", u'/', u"1 5/3/2026", 0, 0, 0},
    {u"M/d/yyyy", u'/', u"1 / /2026", 0, 0, 0},
    {u"M/d/yyyy", u'/', u"12//2026", 0, 0, 0},
    {u"M/d/yyyy", u'/', u"12-15-2026", 0, 0, 0},
    {u"M/d/yyyy", u'/', u"-1/15/2026", 0, 0, 0},
    {u"d.M.yyyy", u'.', u"15.12.2026", 2026, 12, 15},
    {u"d.M.yyyy", u'.', u"15/12/2026", 0, 0, 0},
    {u"dd.MM.yyyy", u'.', u"05.01.2026", 2026, 1, 5},
    {u"dd/MM/yyyy", u'-', u"05-01-2026", 2026, 1, 5},  // '/' in a picture means the separator
    {u"yyyy-MM-dd", u'-', u"2026-01-05", 2026, 1, 5},
    {u"d. M. yyyy", u'.', u"5. 1. 2026", 2026, 1, 5},
};

TEST(StrToDateTest, ReadsThreeNumbersInTheFormatsOrder) {
    for (const DateCase& c : kDateCases) {
        SCOPED_TRACE(StringToUtf8(c.format) + " | " + StringToUtf8(c.text));
        // -1 is itself a date, 29 December 1899, but not one that a row expects, so a result left
        // unwritten is noticed.
        TDateTime date = -1;
        ASSERT_EQ(c.y != 0, TryStrToDate(c.text, date, Settings(u'.', c.format, c.separator)));
        if (c.y) {
            EXPECT_EQ(Ymd(c.y, c.m, c.d), date);
        }
    }
    EXPECT_EQ(Ymd(2026, 2, 3), StrToDate(u"2/3/2026", Settings(u'.')));
    EXPECT_THROW(StrToDate(u"2/30/2026", Settings(u'.')), EConvertError);
}

TEST(StrToDateTest, TwoNumbersAreDayAndMonthOfTheCurrentYear) {
    const int year = CurrentYear();
    TDateTime date;
    ASSERT_TRUE(TryStrToDate(u"12/15", date, Settings(u'.', u"M/d/yyyy")));
    EXPECT_EQ(Ymd(year, 12, 15), date);
    ASSERT_TRUE(TryStrToDate(u"15.12 ", date, Settings(u'.', u"d.M.yyyy", u'.')));
    EXPECT_EQ(Ymd(year, 12, 15), date);
    // With the year missing, the remaining two keep their order from the picture: "yyyy-M-d"
    // leaves month, then day.
    ASSERT_TRUE(TryStrToDate(u"12-15", date, Settings(u'.', u"yyyy-M-d", u'-')));
    EXPECT_EQ(Ymd(year, 12, 15), date);
    // The order is not swapped to rescue a text; 15 is read as the month and fails.
    EXPECT_FALSE(TryStrToDate(u"15/12", date, Settings(u'.', u"M/d/yyyy")));
}

TEST(StrToDateTest, ShortYearsFallInAWindowAroundTheCurrentYear) {
    const int year = CurrentYear();
    const TFormatSettings fs = Settings(u'.', u"M/d/yy");
    // The window runs from 50 years back to 49 ahead.
    for (const int full : {year - 50, year - 1, year, year + 1, year + 49}) {
        const int yy = full % 100;
        // The padding keeps two digits for years ending in 00 to 09; the one-digit form is tried
        // separately below.
        const String text = u"3/4/" + String(yy < 10 ? u"0" : u"") + IntToStr(yy);
        SCOPED_TRACE(StringToUtf8(text));
        TDateTime date;
        ASSERT_TRUE(TryStrToDate(text, date, fs));
        EXPECT_EQ(Ymd(full, 3, 4), date);
    }
    // One digit counts as a short year too: "7" is the year ending in 07
    // that lies in the window.
    int expected = year - 50;
    while (expected % 100 != 7) ++expected;
    TDateTime date;
    ASSERT_TRUE(TryStrToDate(u"3/4/7", date, fs));
    EXPECT_EQ(Ymd(expected, 3, 4), date);
}

TEST(DateToStrTest, WritesThePicture) {
    const TDateTime date = Ymd(2026, 1, 5);
    const struct {
        const char16_t* format;
        Char separator;
        const char16_t* text;
    } cases[] = {
        {u"M/d/yyyy", u'/', u"1/5/2026"},         {u"M/d/yyyy", u'-', u"1-5-2026"},
        {u"MM/dd/yy", u'/', u"01/05/26"},         {u"dd.MM.yyyy", u'.', u"05.01.2026"},
        {u"d. MMMM yyyy", u'.', u"5. January 2026"}, {u"dd-MMM-y", u'-', u"05-Jan-26"},
        {u"yyyy 'de' MMMM", u'/', u"2026 de January"}, {u"'d''M'/d", u'.', u"d'M.5"},
        {u"\"y/\"yyyy", u'.', u"y/2026"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(StringToUtf8(c.format));
        EXPECT_EQ(String(c.text), DateToStr(date, Settings(u'.', c.format, c.separator)));
    }
    // A four-letter year is padded with zeros, so 987 comes out as "0987".
    EXPECT_EQ(u"7/4/0987", DateToStr(Ymd(987, 7, 4), Settings(u'.')));
    EXPECT_EQ(u"1/5/2026", DateToStr(date));  // the program-wide defaults
}

TEST(DateToStrTest, TodayConvertsBack) {
    // Taken once, so that all pictures below are tried with the same day even if midnight passes
    // meanwhile.
    const TDateTime today = Date();
    for (const auto& [format, separator] : {std::pair{u"M/d/yyyy", u'/'}, std::pair{u"dd.MM.yyyy", u'.'},
                                            std::pair{u"d.M.yyyy", u'.'}, std::pair{u"yyyy-MM-dd", u'-'},
                                            std::pair{u"d/M/yy", u'/'}, std::pair{u"d. M. yyyy", u'.'}}) {
        const TFormatSettings fs = Settings(u'.', format, separator);
        const String text = DateToStr(today, fs);
        SCOPED_TRACE(StringToUtf8(text));
        TDateTime back = -1;
        ASSERT_TRUE(TryStrToDate(text, back, fs));
        // Exact equality also requires Date() to carry no time of day, since the text cannot bring
        // one back. The "yy" picture works because the current year lies inside the short-year
        // window.
        EXPECT_EQ(today, back);
    }
}

// ---------------------------------------------------------------- Format, IntToStr, Exception

TEST(FormatTest, SubstitutesStringsAndRejectsEverythingElse) {
    EXPECT_EQ(u"a-x-y-100%", Format(u"a-%s-%S-100%%", {u"x", u"y"}));
    // The digits after the specifier are plain text; "%S" ends at its letter.
    EXPECT_EQ(u"0.00", Format(u"0%S00", {u"."}));
    EXPECT_EQ(u"only", Format(u"only", {u"unused"}));
    EXPECT_EQ(u"%s", Format(u"%s", {u"%s"}));  // arguments are not formats themselves
    // All are tried with one argument. "%s and %s" runs out of arguments, "%5s" asks for a width,
    // which is not supported, and a lone "%" has no specifier at all. Surplus arguments, in
    // contrast, are ignored above.
    for (const char16_t* bad : {u"%d", u"%", u"abc%", u"%5s", u"%s and %s"}) {
        SCOPED_TRACE(StringToUtf8(bad));
        EXPECT_THROW(Format(bad, {u"one"}), EConvertError);
    }
    EXPECT_THROW(Format(u"%s", {}), EConvertError);
}

TEST(IntToStrTest, WritesTheWholeInt64Range) {
    EXPECT_EQ(u"0", IntToStr(0));
    EXPECT_EQ(u"-1", IntToStr(-1));
    EXPECT_EQ(u"9223372036854775807", IntToStr(INT64_MAX));
    // The magnitude of this value does not fit in int64, so writing it by negating first would
    // overflow.
    EXPECT_EQ(u"-9223372036854775808", IntToStr(INT64_MIN));
}

TEST(ExceptionTest, KeepsTheMessageAndItsUtf8Form) {
    try {
        throw EConvertError(u"Gr\u00FC\u00DFe \U0001F600");
    } catch (const Exception& e) {
        EXPECT_EQ(u"Gr\u00FC\u00DFe \U0001F600", e.Message());
        // The literal is split before "e" because that letter is a hexadecimal digit and would
        // otherwise be read as part of the escape in front of it.
        EXPECT_STREQ("Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x98\x80", e.what());
    }
}

// ---------------------------------------------------------------- DecodeText

struct DecodeCase {
    const char* what;
    // Kept as raw bytes, since rows include NULs and sequences that are not valid text.
    std::vector<uint8_t> bytes;
    String text;
};

const DecodeCase kDecodeCases[] = {
    {"empty", {}, u""},
    {"ascii", {'a', 'b', 'c'}, u"abc"},
    {"NUL kept", {'a', 0, 'b'}, String(u"a\0b", 3)},
    {"UTF-8 BOM dropped", {0xEF, 0xBB, 0xBF, 'x', 0xC3, 0xA9}, u"x\u00E9"},
    {"UTF-8 BOM alone", {0xEF, 0xBB, 0xBF}, u""},
    {"UTF-8 without BOM", {0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80}, u"\u20AC\U0001F600"},
    {"invalid UTF-8 read as 1252", {'c', 'a', 'f', 0xE9}, u"caf\u00E9"},
    {"valid start, bad end: all 1252", {0xC3, 0xA9, 0xFF}, u"\u00C3\u00A9\u00FF"},
    {"overlong form is not UTF-8", {0xC0, 0xAF}, u"\u00C0\u00AF"},
    {"encoded surrogate is not UTF-8", {0xED, 0xA0, 0x80}, u"\u00ED\u00A0\u20AC"},
    {"truncated sequence is not UTF-8", {'a', 0xE2, 0x82}, u"a\u00E2\u201A"},
    {"1252 high range", {0x80, 0x8A, 0x9F, 0xA0, 0x85}, u"\u20AC\u0160\u0178\u00A0\u2026"},
    {"1252 unassigned bytes", {0x81, 0x8D, 0x8F, 0x90, 0x9D}, u"\u0081\u008D\u008F\u0090\u009D"},
    {"UTF-16 LE", {0xFF, 0xFE, 'A', 0, 0xAC, 0x20, 0x3D, 0xD8, 0x00, 0xDE}, u"A\u20AC\U0001F600"},
    {"UTF-16 BE", {0xFE, 0xFF, 0, 'A', 0x20, 0xAC}, u"A\u20AC"},
    {"UTF-16 LE, NUL and odd byte", {0xFF, 0xFE, 0, 0, 'B'}, String(u"\0\uFFFD", 2)},
    {"UTF-16 BOM alone", {0xFF, 0xFE}, u""},
};

// A byte order mark decides first. Without one, the bytes are UTF-8 if they are valid throughout,
// and otherwise all of them are read as 1252, even a valid start: C3 A9 FF gives three characters,
// not two. In UTF-16 an odd last byte becomes one U+FFFD.
TEST(DecodeTextTest, PicksTheEncoding) {
    for (const DecodeCase& c : kDecodeCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.text, DecodeText(c.bytes));
    }
}

TEST(DecodeTextTest, LargeInputsDecodeWhole) {
    // Several megabytes, valid UTF-8 up to the last byte, which is not: the
    // whole text must come out as 1252, one character per byte.
    std::vector<uint8_t> bytes;
    // Each round adds four bytes that decode to three characters, so 4 MiB of input must give 3 *
    // 2^20 units.
    for (int i = 0; i < 1 << 20; ++i) bytes.insert(bytes.end(), {'a', 0xC3, 0xA4, '\n'});
    const String utf8 = DecodeText(bytes);
    ASSERT_EQ(size_t(3) << 20, utf8.size());
    EXPECT_EQ(u"a\u00E4\n", utf8.substr(utf8.size() - 3));
    bytes.push_back(0xFF);
    const String ansi = DecodeText(bytes);
    ASSERT_EQ(bytes.size(), ansi.size());
    EXPECT_EQ(u"\u00C3\u00A4\n\u00FF", ansi.substr(ansi.size() - 4));
}

// ---------------------------------------------------------------- DecodeTextCRLF

// The memo's form of decoded text, the plain way: breaks as CR LF, NUL as
// U+FFFD.
String MemoForm(const String& text) {
    String out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' || text[i] == u'\n') {
            out += u"\r\n";
            // A CR directly followed by LF is one break, so the LF is skipped. LF followed by CR
            // is two, because the check looks only from a CR forward.
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        } else {
            out += text[i] == 0 ? u'\uFFFD' : text[i];
        }
    }
    return out;
}

// Unlike bytes without a mark, malformed ones after a UTF-8 mark do not fall back to 1252: E2 82
// becomes one U+FFFD, and so does FF. In UTF-16 a break needs a whole unit, so a stray last byte
// 0x0A after a CR is not taken as its LF but becomes U+FFFD.
const DecodeCase kCrlfCases[] = {
    {"LF, CR, CR LF and LF CR", {'a', '\n', 'b', '\r', 'c', '\r', '\n', 'd', '\n', '\r', 'e'},
     u"a\r\nb\r\nc\r\nd\r\n\r\ne"},
    {"breaks at both ends", {'\r', 'x', '\r'}, u"\r\nx\r\n"},
    {"CR CR LF LF", {'\r', '\r', '\n', '\n'}, u"\r\n\r\n\r\n"},
    {"NULs", {0, 'a', 0, 0}, u"\uFFFDa\uFFFD\uFFFD"},
    {"UTF-8 around breaks", {0xC3, 0xA9, '\n', 0xF0, 0x9F, 0x98, 0x80, '\r', 0xE2, 0x82, 0xAC},
     u"\u00E9\r\n\U0001F600\r\n\u20AC"},
    {"UTF-8 BOM, LF", {0xEF, 0xBB, 0xBF, 'a', '\n', 'b'}, u"a\r\nb"},
    {"UTF-8 BOM, malformed", {0xEF, 0xBB, 0xBF, 0xE2, 0x82, '\n', 0xFF, 0, '\r'}, u"\uFFFD\r\n\uFFFD\uFFFD\r\n"},
    {"UTF-8 BOM, malformed, no break", {0xEF, 0xBB, 0xBF, 'a', 0xC0, 0}, u"a\uFFFD\uFFFD"},
    {"ANSI with breaks and NUL", {0xE9, '\n', 0, 0x80, '\r'}, u"\u00E9\r\n\uFFFD\u20AC\r\n"},
    {"ANSI, CR LF already", {0xE9, '\r', '\n', 0}, u"\u00E9\r\n\uFFFD"},
    {"UTF-16 LE breaks", {0xFF, 0xFE, '\n', 0, '\r', 0, '\r', 0, '\n', 0, 0, 0}, u"\r\n\r\n\r\n\uFFFD"},
    {"UTF-16 BE breaks", {0xFE, 0xFF, 0, '\r', 0, 'a', 0, '\r'}, u"\r\na\r\n"},
    {"UTF-16 CR, then an odd byte", {0xFF, 0xFE, '\r', 0, '\n'}, u"\r\n\uFFFD"},
    {"UTF-16 a CR's LF byte split", {0xFE, 0xFF, 0, '\r', 0}, u"\r\n\uFFFD"},
    {"UTF-16 lone surrogates kept", {0xFF, 0xFE, 0x00, 0xDC, '\n', 0, 0x00, 0xD8}, u"\xDC00\r\n\xD800"},
};

// Against DecodeText made memo text by hand, over these cases and the
// plain DecodeText ones; the expected texts pin the oracle itself.
TEST(DecodeTextCRLFTest, MatchesDecodeTextWithBreaksMadeCrLf) {
    for (const DecodeCase& c : kCrlfCases) {
        SCOPED_TRACE(c.what);
        // Checks MemoForm() against the handwritten text before the next line relies on the same
        // text for the direct decoder.
        EXPECT_EQ(c.text, MemoForm(DecodeText(c.bytes)));
        EXPECT_EQ(c.text, DecodeTextCRLF(c.bytes));
    }
    for (const DecodeCase& c : kDecodeCases) {
        SCOPED_TRACE(c.what);
        // The plain rows hold NULs in their expected text, so that text has to pass through
        // MemoForm() before it can be compared.
        EXPECT_EQ(MemoForm(c.text), DecodeTextCRLF(c.bytes));
    }
}

// A large LF-only file: one string of the final size, with an eighth more
// room for the first edits and no more, in each encoding that decodes
// straight into it.
TEST(DecodeTextCRLFTest, LargeLfFilesDecodeIntoTheFinalSize) {
    std::vector<uint8_t> ascii;
    // Every line has five bytes and grows to six units when LF becomes CR LF, so 2^18 lines end up
    // as 6 * 2^18 units. The final size is thus larger than the byte count, and sizing the string
    // from the input alone would fall short.
    for (int i = 0; i < 1 << 18; ++i) ascii.insert(ascii.end(), {'l', 'i', 'n', 'e', '\n'});
    std::vector<uint8_t> utf16{0xFF, 0xFE};
    // A zero high byte is enough to make UTF-16 LE here because the source bytes are all ASCII.
    for (uint8_t b : ascii) utf16.insert(utf16.end(), {b, 0});
    for (const std::vector<uint8_t>* bytes : {&ascii, &utf16}) {
        const String text = DecodeTextCRLF(*bytes);
        ASSERT_EQ(text.size(), size_t(6) << 18);
        // The text has 1572864 units, so at least 196608 more must be reserved. The upper bound
        // allows 65536 on top of that, which rules out a buffer left over from repeated doubling
        // with far more room.
        EXPECT_GE(text.capacity(), text.size() + text.size() / 8);
        EXPECT_LE(text.capacity(), text.size() + text.size() / 8 + 65536);
        EXPECT_EQ(text, MemoForm(DecodeText(*bytes)));
    }
}

}  // namespace
