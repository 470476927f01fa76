// Exceptions, formatting, conversions, dates, currency and text decoding.
//
// Everything here is window-free. What must ask Windows itself (the user's
// locale, the ANSI code page, the local date) lives in SysUtilsWin.cpp, and
// the tick count is kernel32's own; native builds get fixed equivalents at
// the end of this file.
#include "vcl/core/SysUtils.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

#ifndef _WIN32
#include <ctime>
#endif

namespace {

bool IsDigit(Char c) { return c >= u'0' && c <= u'9'; }

// "Blank" in the conversions means any character up to and including the
// space, control characters (tab, NUL, ...) among them.
bool IsBlank(Char c) { return c <= u' '; }

int HexValue(Char c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

String Quoted(StringView text) { return u"'" + String(text) + u"'"; }

}  // namespace

// ---------------------------------------------------------------- exceptions

Exception::Exception(String message) : FMessage(std::move(message)), FUtf8(StringToUtf8(FMessage)) {}

// ---------------------------------------------------------------- formatting

String Format(StringView fmt, std::initializer_list<String> args) {
    String out;
    out.reserve(fmt.size());
    auto next = args.begin();
    for (size_t i = 0; i < fmt.size(); ++i) {
        if (fmt[i] != u'%') {
            out.push_back(fmt[i]);
            continue;
        }
        if (i + 1 >= fmt.size())
            throw EConvertError(u"Format " + Quoted(fmt) + u" ends with a lone '%'");
        const Char spec = fmt[++i];
        if (spec == u'%') {
            out.push_back(u'%');
        } else if (spec == u's' || spec == u'S') {
            if (next == args.end())
                throw EConvertError(u"Format " + Quoted(fmt) + u" needs more arguments than given");
            out += *next++;
        } else {
            throw EConvertError(u"Format " + Quoted(fmt) + u" has an unsupported specifier '%" +
                                String(1, spec) + u"'");
        }
    }
    return out;
}

String IntToStr(int64_t value) {
    // The magnitude in unsigned arithmetic, so INT64_MIN needs no special case.
    uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    Char digits[20];
    int n = 0;
    do {
        digits[n++] = static_cast<Char>(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    String out;
    if (value < 0) out.push_back(u'-');
    while (n > 0) out.push_back(digits[--n]);
    return out;
}

// ---------------------------------------------------------------- locale

TFormatSettings DefaultFormatSettings() {
    static const char16_t* const kLong[12] = {u"January", u"February", u"March",     u"April",
                                              u"May",     u"June",     u"July",      u"August",
                                              u"September", u"October", u"November", u"December"};
    TFormatSettings fs;  // the member initialisers hold '.', '/', ':' and "M/d/yyyy"
    for (int i = 0; i < 12; ++i) {
        fs.LongMonthNames[i] = kLong[i];
        fs.ShortMonthNames[i] = fs.LongMonthNames[i].substr(0, 3);
    }
    return fs;
}

// ---------------------------------------------------------------- integers

// Hexadecimal texts are read as a 32-bit pattern: "$FFFFFFFF" is -1 and
// "$80000000" is -2147483648, as the values print in hex; more than 32
// significant bits fail. A sign before the prefix negates that pattern
// (two's complement, so "-$80000000" stays -2147483648). Decimal texts must
// lie within the signed range.
bool TryStrToInt(StringView text, int32_t& value) {
    size_t i = 0;
    const size_t n = text.size();
    while (i < n && IsBlank(text[i])) ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';

    bool hex = false;
    if (i < n && (text[i] == u'$' || text[i] == u'x' || text[i] == u'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        hex = true;
        i += 2;
    }
    if (i == n) return false;  // empty, a lone sign or a lone prefix

    if (hex) {
        uint32_t bits = 0;
        for (; i < n; ++i) {
            const int d = HexValue(text[i]);
            if (d < 0 || bits > 0x0FFFFFFFu) return false;
            bits = (bits << 4) | static_cast<uint32_t>(d);
        }
        if (negative) bits = 0u - bits;
        value = static_cast<int32_t>(bits);
        return true;
    }

    // Accumulate the magnitude; the negative range reaches one further.
    const uint32_t limit = negative ? 2147483648u : 2147483647u;
    uint32_t magnitude = 0;
    for (; i < n; ++i) {
        if (!IsDigit(text[i])) return false;
        const uint32_t d = text[i] - u'0';
        if (magnitude > (limit - d) / 10) return false;
        magnitude = magnitude * 10 + d;
    }
    value = negative ? static_cast<int32_t>(0u - magnitude) : static_cast<int32_t>(magnitude);
    return true;
}

int32_t StrToInt(StringView text) {
    int32_t value;
    if (!TryStrToInt(text, value)) throw EConvertError(Quoted(text) + u" is not a valid integer value");
    return value;
}

// ---------------------------------------------------------------- floating point

// The text is checked against the grammar here, then handed to strtold as
// "[-]DIGITSe[-]EXPONENT": an integer significand with the exponent adjusted
// for the fraction digits. That form has no decimal point, so the C
// library's locale cannot change its meaning, and strtold rounds correctly
// to extended precision.
bool TryStrToFloat(StringView text, long double& value, const TFormatSettings& fs) {
    const size_t n = text.size();
    size_t i = 0;
    while (i < n && IsBlank(text[i])) ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';

    std::string significand;
    int64_t fractionDigits = 0;
    bool seenDigitOrSeparator = false;
    for (; i < n && IsDigit(text[i]); ++i) {
        seenDigitOrSeparator = true;
        if (!significand.empty() || text[i] != u'0') significand.push_back(static_cast<char>(text[i]));
    }
    if (i < n && text[i] == fs.DecimalSeparator) {
        seenDigitOrSeparator = true;
        for (++i; i < n && IsDigit(text[i]); ++i) {
            if (!significand.empty() || text[i] != u'0') significand.push_back(static_cast<char>(text[i]));
            ++fractionDigits;
        }
    }
    if (!seenDigitOrSeparator) return false;

    // The exponent saturates far beyond any extended value, so texts with
    // absurd exponents still come out as overflow or as zero.
    constexpr int64_t kExponentCap = 1'000'000'000;
    int64_t exponent = 0;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        bool expNegative = false;
        if (i < n && (text[i] == u'+' || text[i] == u'-')) expNegative = text[i++] == u'-';
        if (i == n || !IsDigit(text[i])) return false;
        for (; i < n && IsDigit(text[i]); ++i)
            if (exponent < kExponentCap) exponent = exponent * 10 + (text[i] - u'0');
        if (expNegative) exponent = -exponent;
    }
    while (i < n && IsBlank(text[i])) ++i;
    if (i != n) return false;

    if (significand.empty()) {  // every digit was zero, or there were none
        value = negative ? -0.0L : 0.0L;
        return true;
    }
    std::string canonical = negative ? "-" : "";
    canonical += significand;
    canonical += 'e';
    canonical += std::to_string(exponent - fractionDigits);

    const long double result = std::strtold(canonical.c_str(), nullptr);
    if (std::isinf(result)) return false;  // beyond range; underflow to 0 is fine
    value = result;
    return true;
}

long double StrToFloat(StringView text, const TFormatSettings& fs) {
    long double value;
    if (!TryStrToFloat(text, value, fs))
        throw EConvertError(Quoted(text) + u" is not a valid floating point value");
    return value;
}

// ---------------------------------------------------------------- dates

namespace {

// Civil calendar <-> day count since 1970-01-01 (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, int m, int d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int& year, int& month, int& day) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

// Day 0 of TDateTime is 1899-12-30.
constexpr int64_t kEpochOffset = 25569;  // days from 1899-12-30 to 1970-01-01
constexpr int kMinYear = 1, kMaxYear = 9999;

bool IsLeapYear(int y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }

int DaysInMonth(int y, int m) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeapYear(y) ? 29 : kDays[m - 1];
}

bool IsYearLetter(Char c) { return c == u'y' || c == u'Y'; }
bool IsMonthLetter(Char c) { return c == u'M' || c == u'm'; }
bool IsDayLetter(Char c) { return c == u'd' || c == u'D'; }

// The order of day, month and year in a short date format, from where each
// letter first appears outside quoted text. A part the format lacks keeps
// its place from month-day-year after the parts it has.
enum DatePart { kDay, kMonth, kYear };
void DateOrder(StringView format, DatePart order[3]) {
    size_t pos[3] = {std::u16string_view::npos, std::u16string_view::npos, std::u16string_view::npos};
    Char quote = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        const Char c = format[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else {
            const int part = IsDayLetter(c) ? kDay : IsMonthLetter(c) ? kMonth : IsYearLetter(c) ? kYear : -1;
            if (part >= 0 && pos[part] == std::u16string_view::npos) pos[part] = i;
        }
    }
    const DatePart fallback[3] = {kMonth, kDay, kYear};
    for (int k = 0; k < 3; ++k) {
        order[k] = fallback[k];
        if (pos[fallback[k]] == std::u16string_view::npos) pos[fallback[k]] = format.size() + k;
    }
    // Three elements: a plain insertion sort by position.
    for (int a = 1; a < 3; ++a)
        for (int b = a; b > 0 && pos[order[b]] < pos[order[b - 1]]; --b) std::swap(order[b], order[b - 1]);
}

void AppendPadded(String& out, int value, int width) {
    const String digits = IntToStr(value);
    if (static_cast<int>(digits.size()) < width) out.append(width - digits.size(), u'0');
    out += digits;
}

}  // namespace

bool TryEncodeDate(int year, int month, int day, TDateTime& date) {
    if (year < kMinYear || year > kMaxYear || month < 1 || month > 12 || day < 1 ||
        day > DaysInMonth(year, month))
        return false;
    date = static_cast<TDateTime>(DaysFromCivil(year, month, day) + kEpochOffset);
    return true;
}

// The day is the integer part, truncated toward zero: a negative TDateTime
// counts its days before the epoch and keeps the time as a positive fraction.
void DecodeDate(TDateTime date, int& year, int& month, int& day) {
    static const int64_t kFirst = DaysFromCivil(kMinYear, 1, 1) + kEpochOffset;
    static const int64_t kLast = DaysFromCivil(kMaxYear, 12, 31) + kEpochOffset;
    if (!(date >= static_cast<double>(kFirst) && date < static_cast<double>(kLast + 1)))
        throw EConvertError(u"Date value out of the years 1 to 9999");
    CivilFromDays(static_cast<int64_t>(std::trunc(date)) - kEpochOffset, year, month, day);
}

// Syntax: two or three numbers of one or more digits, each with optional
// blanks before and after it, separated by DateSeparator, then the end of
// the text. A masked date editor leaves blanks on either side of a number
// that does not fill its field ("1 /5 /2026" once the caret moved on). Three
// numbers are a full date in the order of ShortDateFormat; two are day and
// month in that order, in the current year. A year written with one or two
// digits lies in the window from 50 years before the current year to 49
// after it ("75" in 2025 is 1975, "74" is 2074); three or more digits are
// the year as written.
bool TryStrToDate(StringView text, TDateTime& date, const TFormatSettings& fs) {
    int numbers[3];
    int digitCounts[3];
    int count = 0;
    const size_t n = text.size();
    size_t i = 0;
    for (;;) {
        while (i < n && IsBlank(text[i])) ++i;
        if (i == n || !IsDigit(text[i])) return false;
        int value = 0, digits = 0;
        for (; i < n && IsDigit(text[i]); ++i, ++digits)
            if (value <= 99999) value = value * 10 + (text[i] - u'0');  // larger fails below anyway
        numbers[count] = value;
        digitCounts[count] = digits;
        ++count;

        size_t rest = i;
        while (rest < n && IsBlank(text[rest])) ++rest;
        if (rest == n) break;  // trailing blanks end the date
        if (count == 3 || text[rest] != fs.DateSeparator) return false;
        i = rest + 1;
    }
    if (count < 2) return false;

    DatePart order[3];
    DateOrder(fs.ShortDateFormat, order);
    int parts[3] = {0, 0, 0};
    int yearDigits = 0;
    // Asked only when needed: the full form with a full year must not depend
    // on the clock.
    const auto currentYear = [] {
        int year, month, day;
        DecodeDate(Date(), year, month, day);
        return year;
    };
    if (count == 3) {
        for (int k = 0; k < 3; ++k) {
            parts[order[k]] = numbers[k];
            if (order[k] == kYear) yearDigits = digitCounts[k];
        }
    } else {
        int k = 0;
        for (const DatePart part : order)
            if (part != kYear) parts[part] = numbers[k++];
        parts[kYear] = currentYear();
        yearDigits = 4;
    }
    if (yearDigits <= 2) {
        const int windowStart = currentYear() - 50;
        int year = windowStart - windowStart % 100 + parts[kYear];
        if (year < windowStart) year += 100;
        parts[kYear] = year;
    }
    return TryEncodeDate(parts[kYear], parts[kMonth], parts[kDay], date);
}

TDateTime StrToDate(StringView text, const TFormatSettings& fs) {
    TDateTime date;
    if (!TryStrToDate(text, date, fs)) throw EConvertError(Quoted(text) + u" is not a valid date");
    return date;
}

// Picture letters: d and dd the day (ddd and longer as dd: the settings
// carry no weekday names), M and MM the month, MMM and MMMM its short and
// long name, y the year in two digits without padding, yy in two digits,
// yyy and longer in full with at least four; g (era) writes nothing.
// "/" writes DateSeparator; text in single or double quotes is literal, a
// doubled quote inside it is the quote itself; anything else is literal.
String DateToStr(TDateTime date, const TFormatSettings& fs) {
    int year, month, day;
    DecodeDate(date, year, month, day);
    const String& format = fs.ShortDateFormat;
    String out;
    size_t i = 0;
    while (i < format.size()) {
        const Char c = format[i];
        if (c == u'\'' || c == u'"') {
            for (++i; i < format.size(); ++i) {
                if (format[i] == c) {
                    if (i + 1 < format.size() && format[i + 1] == c) {
                        out.push_back(c);
                        ++i;
                        continue;
                    }
                    break;
                }
                out.push_back(format[i]);
            }
            ++i;  // past the closing quote (or the end)
            continue;
        }
        size_t run = 1;
        while (i + run < format.size() && format[i + run] == c) ++run;
        if (IsDayLetter(c)) {
            AppendPadded(out, day, run == 1 ? 1 : 2);
        } else if (IsMonthLetter(c)) {
            if (run <= 2) AppendPadded(out, month, static_cast<int>(run));
            else out += run == 3 ? fs.ShortMonthNames[month - 1] : fs.LongMonthNames[month - 1];
        } else if (IsYearLetter(c)) {
            if (run <= 2) AppendPadded(out, year % 100, static_cast<int>(run));
            else AppendPadded(out, year, 4);
        } else if (c == u'g' || c == u'G') {
            // era: not carried by the settings
        } else {
            out.append(run, c == u'/' ? fs.DateSeparator : c);
        }
        i += run;
    }
    return out;
}

// ---------------------------------------------------------------- currency

bool TryFloatToCurr(long double value, Currency& result) {
    if (!std::isfinite(value)) return false;
    const long double product = value * 10000.0L;
    // Round to nearest, ties to even. product - floor(product) is exact.
    long double rounded = std::floor(product);
    const long double fraction = product - rounded;
    if (fraction > 0.5L || (fraction == 0.5L && std::fmod(rounded, 2.0L) != 0)) rounded += 1.0L;
    // 2^63 is exact in extended precision, and every integral value in
    // [-2^63, 2^63) converts to int64 without loss.
    constexpr long double kLimit = 9223372036854775808.0L;
    if (!(rounded >= -kLimit && rounded < kLimit)) return false;
    result.Value = static_cast<int64_t>(rounded);
    return true;
}

String CurrToStrFixed(Currency value, const TFormatSettings& fs) {
    const int64_t c = value.Value;
    const uint64_t magnitude = c < 0 ? 0 - static_cast<uint64_t>(c) : static_cast<uint64_t>(c);
    uint64_t hundredths = magnitude / 100;
    const uint64_t remainder = magnitude % 100;
    if (remainder > 50 || (remainder == 50 && hundredths % 2 != 0)) ++hundredths;

    String out;
    if (c < 0 && hundredths != 0) out.push_back(u'-');
    // hundredths / 100 < 2^63, so the signed overload prints it exactly.
    out += IntToStr(static_cast<int64_t>(hundredths / 100));
    out.push_back(fs.DecimalSeparator);
    const unsigned cents = static_cast<unsigned>(hundredths % 100);
    out.push_back(static_cast<Char>(u'0' + cents / 10));
    out.push_back(static_cast<Char>(u'0' + cents % 10));
    return out;
}

// ---------------------------------------------------------------- text files

namespace {

// The length of the well-formed UTF-8 sequence at p (n bytes left, n > 0)
// by the Unicode standard's Table 3-7, or 0 when it is malformed: no
// overlong forms, no encoded surrogates, nothing above U+10FFFF, nothing
// truncated.
size_t WellFormedLength(const uint8_t* p, size_t n) {
    const uint8_t lead = p[0];
    if (lead < 0x80) return 1;
    size_t length;
    uint8_t lo = 0x80, hi = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) lo = 0xA0;
        if (lead == 0xED) hi = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) lo = 0x90;
        if (lead == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    if (n < length) return 0;
    if (p[1] < lo || p[1] > hi) return 0;
    for (size_t k = 2; k < length; ++k)
        if (p[k] < 0x80 || p[k] > 0xBF) return 0;
    return length;
}

bool IsValidUtf8(const uint8_t* p, size_t n) {
    size_t i = 0;
    while (i < n) {
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        const size_t length = WellFormedLength(p + i, n - i);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

// UTF-16 code units are copied as they are, unpaired surrogates included;
// a final odd byte becomes U+FFFD.
String DecodeUtf16(const uint8_t* p, size_t n, bool bigEndian) {
    String out;
    out.reserve(n / 2 + 1);
    for (size_t i = 0; i + 1 < n; i += 2)
        out.push_back(static_cast<Char>(bigEndian ? (p[i] << 8) | p[i + 1] : (p[i + 1] << 8) | p[i]));
    if (n % 2 != 0) out.push_back(u'\uFFFD');
    return out;
}

// ---------------------------------------------------------------- memo text
//
// The memo's text has CR LF for every line break and no NUL (U+FFFD stands
// for it). Each decoder counts the final length first and then writes the
// text straight into a string of that size (and some headroom): a large file is held as its
// bytes plus its text, never as a third copy on the way.

constexpr size_t kMalformed = static_cast<size_t>(-1);
constexpr Char kNulStandIn = u'\uFFFD';

// A string of `units` units with room to grow by an eighth in place: a text
// decoded to be edited takes its first insertions without being copied.
String WithHeadroom(size_t units) {
    String s;
    s.reserve(units + units / 8 + 32768);
    s.resize(units);
    return s;
}

// The UTF-16 length of well-formed UTF-8 once its breaks are CR LF, or
// kMalformed.
size_t Utf8CrlfLength(const uint8_t* p, size_t n) {
    size_t units = 0;
    size_t i = 0;
    while (i < n) {
        const uint8_t b = p[i];
        if (b > '\r' && b < 0x80) {
            ++units;
            ++i;
        } else if (b == '\r') {
            units += 2;
            i += (i + 1 < n && p[i + 1] == '\n') ? 2 : 1;
        } else if (b == '\n') {
            units += 2;
            ++i;
        } else if (b < 0x80) {
            ++units;
            ++i;
        } else {
            const size_t length = WellFormedLength(p + i, n - i);
            if (length == 0) return kMalformed;
            units += length == 4 ? 2 : 1;  // beyond U+FFFF: a surrogate pair
            i += length;
        }
    }
    return units;
}

// Well-formed UTF-8 whose Utf8CrlfLength is `units`.
String DecodeUtf8Crlf(const uint8_t* p, size_t n, size_t units) {
    String out = WithHeadroom(units);
    Char* o = out.data();
    size_t i = 0;
    while (i < n) {
        const uint8_t b = p[i];
        if (b > '\r' && b < 0x80) {
            *o++ = b;
            ++i;
        } else if (b == '\r' || b == '\n') {
            *o++ = u'\r';
            *o++ = u'\n';
            i += (b == '\r' && i + 1 < n && p[i + 1] == '\n') ? 2 : 1;
        } else if (b < 0x80) {
            *o++ = b == 0 ? kNulStandIn : b;
            ++i;
        } else if (b < 0xE0) {
            *o++ = static_cast<Char>((b & 0x1F) << 6 | (p[i + 1] & 0x3F));
            i += 2;
        } else if (b < 0xF0) {
            *o++ = static_cast<Char>((b & 0x0F) << 12 | (p[i + 1] & 0x3F) << 6 | (p[i + 2] & 0x3F));
            i += 3;
        } else {
            const char32_t cp = (b & 0x07) << 18 | (p[i + 1] & 0x3F) << 12 | (p[i + 2] & 0x3F) << 6 | (p[i + 3] & 0x3F);
            *o++ = HighSurrogateOf(cp);
            *o++ = LowSurrogateOf(cp);
            i += 4;
        }
    }
    return out;
}

// DecodeUtf16 with the breaks made CR LF and NULs replaced.
String DecodeUtf16Crlf(const uint8_t* p, size_t n, bool bigEndian) {
    const size_t count = n / 2;
    auto unit = [&](size_t k) {
        const uint8_t* q = p + 2 * k;
        return static_cast<Char>(bigEndian ? (q[0] << 8) | q[1] : (q[1] << 8) | q[0]);
    };
    size_t units = n % 2;  // a final odd byte becomes U+FFFD
    for (size_t k = 0; k < count; ++k) {
        const Char c = unit(k);
        if (c == u'\r') {
            units += 2;
            if (k + 1 < count && unit(k + 1) == u'\n') ++k;
        } else {
            units += c == u'\n' ? 2 : 1;
        }
    }
    String out = WithHeadroom(units);
    Char* o = out.data();
    for (size_t k = 0; k < count; ++k) {
        const Char c = unit(k);
        if (c == u'\r' || c == u'\n') {
            *o++ = u'\r';
            *o++ = u'\n';
            if (c == u'\r' && k + 1 < count && unit(k + 1) == u'\n') ++k;
        } else {
            *o++ = c == 0 ? kNulStandIn : c;
        }
    }
    if (n % 2 != 0) *o = u'\uFFFD';
    return out;
}

// Decoded text made memo text: in place when no break needs a unit more.
String NormaliseBreaks(String text) {
    const size_t n = text.size();
    size_t units = 0;
    for (size_t i = 0; i < n; ++i) {
        if (text[i] == u'\r' && i + 1 < n && text[i + 1] == u'\n') {
            units += 2;
            ++i;
        } else {
            units += (text[i] == u'\r' || text[i] == u'\n') ? 2 : 1;
        }
    }
    if (units == n) {
        for (Char& c : text)
            if (c == 0) c = kNulStandIn;
        return text;
    }
    String out(units, Char());
    Char* o = out.data();
    for (size_t i = 0; i < n; ++i) {
        const Char c = text[i];
        if (c == u'\r' || c == u'\n') {
            *o++ = u'\r';
            *o++ = u'\n';
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
        } else {
            *o++ = c == 0 ? kNulStandIn : c;
        }
    }
    return out;
}

}  // namespace

// A UTF-8 byte-order mark declares the encoding, so what follows it is read
// as UTF-8 even where malformed (each bad sequence becomes U+FFFD); without
// a mark only text that is entirely well-formed UTF-8 is read as such.
String DecodeText(const std::vector<uint8_t>& bytes) {
    const uint8_t* p = bytes.data();
    const size_t n = bytes.size();
    if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF)
        return Utf8ToString(std::string_view(reinterpret_cast<const char*>(p) + 3, n - 3));
    if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) return DecodeUtf16(p + 2, n - 2, false);
    if (n >= 2 && p[0] == 0xFE && p[1] == 0xFF) return DecodeUtf16(p + 2, n - 2, true);
    if (IsValidUtf8(p, n)) return Utf8ToString(std::string_view(reinterpret_cast<const char*>(p), n));
    return AnsiBytesToString(p, n);
}

// The same choice as DecodeText's. A byte-order-marked UTF-8 file that is
// malformed decodes as DecodeText decodes it, then is normalised.
String DecodeTextCRLF(const std::vector<uint8_t>& bytes) {
    const uint8_t* p = bytes.data();
    const size_t n = bytes.size();
    if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) {
        const size_t units = Utf8CrlfLength(p + 3, n - 3);
        if (units != kMalformed) return DecodeUtf8Crlf(p + 3, n - 3, units);
        return NormaliseBreaks(Utf8ToString(std::string_view(reinterpret_cast<const char*>(p) + 3, n - 3)));
    }
    if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) return DecodeUtf16Crlf(p + 2, n - 2, false);
    if (n >= 2 && p[0] == 0xFE && p[1] == 0xFF) return DecodeUtf16Crlf(p + 2, n - 2, true);
    const size_t units = Utf8CrlfLength(p, n);
    if (units != kMalformed) return DecodeUtf8Crlf(p, n, units);
    return NormaliseBreaks(AnsiBytesToString(p, n));
}

// ---------------------------------------------------------------- native platform

#ifndef _WIN32

// Natively the settings are the English defaults for good. Initialised
// before any default-priority static initialiser of another file runs, so
// other units may read them while they initialise.
TFormatSettings FormatSettings __attribute__((init_priority(101))) = DefaultFormatSettings();

void GetLocaleFormatSettings() { FormatSettings = DefaultFormatSettings(); }

String AnsiBytesToString(const uint8_t* data, size_t size) {
    // Windows-1252 at 0x80..0x9F; every other byte is its own code point,
    // the five unassigned ones (81, 8D, 8F, 90, 9D) included.
    static const char16_t kHigh[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    String out(size, u'\0');
    for (size_t i = 0; i < size; ++i) {
        const uint8_t b = data[i];
        out[i] = (b >= 0x80 && b <= 0x9F) ? kHigh[b - 0x80] : static_cast<Char>(b);
    }
    return out;
}

TDateTime Date() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr) throw EConvertError(u"The local date is not available");
    TDateTime date;
    if (!TryEncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, date))
        throw EConvertError(u"The local date is out of range");
    return date;
}

uint32_t GetTickCount() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);  // wraps like the Windows counter
}

#endif
