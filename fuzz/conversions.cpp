// Fuzz target: the text conversions (integers, floats, dates), the grid's
// key filters and commit normalisation, text decoding (also into the
// memo's CR LF form) and string lists.
//
// Input: a selector byte (operation in the low three bits, locale settings
// in the next two), then what the operation reads. Each operation checks
// the round trips and symmetries the conversions promise, not only that
// nothing crashes.
#include <cmath>
#include <cstdio>
#include <string>

#include "VeltraGrid/FormatRules.h"
#include "fuzz/FuzzSupport.h"
#include "vcl/core/Classes.h"
#include "vcl/core/SysUtils.h"

using fuzz::Show;

namespace {

// The four settings the operations run under: English; German (comma,
// day-first with dots); ISO order with a comma; day-first with a two-digit
// year.
TFormatSettings Settings(int pick) {
    TFormatSettings fs = DefaultFormatSettings();
    switch (pick) {
    case 1: {
        static const char16_t* const kGerman[12] = {u"Januar", u"Februar", u"M\u00E4rz",    u"April",
                                                    u"Mai",    u"Juni",    u"Juli",         u"August",
                                                    u"September", u"Oktober", u"November", u"Dezember"};
        fs.DecimalSeparator = u',';
        fs.DateSeparator = u'.';
        fs.ShortDateFormat = u"dd.MM.yyyy";
        for (int i = 0; i < 12; ++i) {
            fs.LongMonthNames[i] = kGerman[i];
            fs.ShortMonthNames[i] = fs.LongMonthNames[i].substr(0, 3);
        }
        break;
    }
    case 2:
        fs.DecimalSeparator = u',';
        fs.DateSeparator = u'-';
        fs.ShortDateFormat = u"yyyy-MM-dd";
        break;
    case 3: fs.ShortDateFormat = u"d/M/yy"; break;
    default: break;
    }
    return fs;
}

// '.' and ',' exchanged: a text under a point separator and its swap under
// a comma separator must convert alike.
String SwapSeparators(String s) {
    for (Char& c : s) c = c == u'.' ? u',' : c == u',' ? u'.' : c;
    return s;
}

TFormatSettings WithSeparator(Char ds) {
    TFormatSettings fs = DefaultFormatSettings();
    fs.DecimalSeparator = ds;
    return fs;
}

std::string Num(long double x) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.21Lg", x);
    return buf;
}

// ---------------------------------------------------------------- integers

void Integers(fuzz::Input& in) {
    // A value written by IntToStr reads back, with blanks and a sign before it.
    const int32_t v = in.Raw<int32_t>();
    String text = IntToStr(v);
    if (in.Byte() & 1) text.insert(0, u" \t");
    if (v >= 0 && (in.Byte() & 1)) text.insert(text.find_first_not_of(u" \t"), u"+");
    int32_t back = 0;
    FUZZ_CHECK(TryStrToInt(text, back) && back == v, Show(text));

    // Any text: what reads as an integer writes back as the same integer,
    // and StrToInt raises exactly when TryStrToInt fails.
    const String any = fuzz::TakeText(in, 64);
    int32_t parsed = 0;
    const bool ok = TryStrToInt(any, parsed);
    bool raised = false;
    try {
        FUZZ_CHECK(StrToInt(any) == parsed, Show(any));
    } catch (const EConvertError&) {
        raised = true;
    }
    FUZZ_CHECK(raised == !ok, Show(any));
    if (ok) {
        int32_t again = 0;
        FUZZ_CHECK(TryStrToInt(IntToStr(parsed), again) && again == parsed, Show(any));
    }
}

// ---------------------------------------------------------------- floats

void Floats(fuzz::Input& in, const TFormatSettings& fs) {
    // A finite value written with enough digits reads back exactly: a double
    // as it lies in the input, and an extended value from a 64-bit
    // significand and an exponent.
    const double d = in.Raw<double>();
    const uint64_t significand = in.Raw<uint64_t>();
    const int exponent = static_cast<int>(in.Raw<uint16_t>() % 32900) - 16500;
    for (const long double x : {static_cast<long double>(d), std::ldexp(static_cast<long double>(significand), exponent)}) {
        if (!std::isfinite(x)) continue;
        std::string written = Num(x);
        String text = AsciiToString(written);
        for (Char& c : text)
            if (c == u'.') c = fs.DecimalSeparator;
        long double back = 0;
        FUZZ_CHECK(TryStrToFloat(text, back, fs) && back == x, Show(text) + " -> " + Num(back));
    }

    // Any text: the grammar depends on the separator alone.
    const String any = fuzz::TakeText(in, 96);
    long double point = 0, comma = 0;
    const bool okPoint = TryStrToFloat(any, point, WithSeparator(u'.'));
    const bool okComma = TryStrToFloat(SwapSeparators(any), comma, WithSeparator(u','));
    FUZZ_CHECK(okPoint == okComma, Show(any));
    if (okPoint) {
        FUZZ_CHECK(std::isfinite(point) && point == comma && std::signbit(point) == std::signbit(comma),
                   Show(any) + " -> " + Num(point) + " / " + Num(comma));
        bool raised = false;
        try {
            FUZZ_CHECK(StrToFloat(any, WithSeparator(u'.')) == point, Show(any));
        } catch (const EConvertError&) {
            raised = true;
        }
        FUZZ_CHECK(!raised, Show(any));
    }
}

// ---------------------------------------------------------------- dates

// Whether DateToStr under fs writes a text that TryStrToDate reads back as
// the same day: all-numeric formats do, a two-digit year only inside the
// century window around the current year.
bool RoundTrips(const TFormatSettings& fs, int year) {
    if (fs.ShortDateFormat.find(u"yyyy") != String::npos) return true;
    int current, month, day;
    DecodeDate(Date(), current, month, day);
    return year >= current - 50 && year <= current + 49;
}

void Dates(fuzz::Input& in, const TFormatSettings& fs) {
    // A day encoded from its parts decodes to them, and its text reads back.
    const int year = in.Raw<uint16_t>() % 10002;
    const int month = in.Byte() % 14;
    const int day = in.Byte() % 33;
    TDateTime date;
    if (TryEncodeDate(year, month, day, date)) {
        int y, m, d;
        DecodeDate(date, y, m, d);
        FUZZ_CHECK(y == year && m == month && d == day, std::to_string(year) + "-" + std::to_string(month));
        const String text = DateToStr(date, fs);
        TDateTime back = 0;
        if (RoundTrips(fs, year))
            FUZZ_CHECK(TryStrToDate(text, back, fs) && back == date, Show(text) + " under " + Show(fs.ShortDateFormat));
    } else {
        FUZZ_CHECK(year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 28,
                   std::to_string(year) + "-" + std::to_string(month) + "-" + std::to_string(day));
    }

    // Any day count: a day of the years 1 to 9999 or EConvertError, never
    // anything else.
    const double raw = in.Raw<double>();
    try {
        int y, m, d;
        DecodeDate(raw, y, m, d);
        TDateTime again;
        FUZZ_CHECK(TryEncodeDate(y, m, d, again) && again == std::trunc(raw), Num(raw));
        DateToStr(raw, fs);
    } catch (const EConvertError&) {
        FUZZ_CHECK(!(raw >= -693593 && raw < 2958466), Num(raw));
    }

    // Any text: a date read is a whole day in range, and writes back.
    const String any = fuzz::TakeText(in, 48);
    TDateTime parsed;
    if (TryStrToDate(any, parsed, fs)) {
        int y, m, d;
        DecodeDate(parsed, y, m, d);
        FUZZ_CHECK(parsed == std::trunc(parsed), Show(any));
        TDateTime back = 0;
        if (RoundTrips(fs, y))
            FUZZ_CHECK(TryStrToDate(DateToStr(parsed, fs), back, fs) && back == parsed, Show(any));
    }
}

// Any picture and any text under it: no crash, nothing but EConvertError.
void DatePictures(fuzz::Input& in) {
    TFormatSettings fs = DefaultFormatSettings();
    fs.DateSeparator = fuzz::TakeChar(in, in.Byte());
    fs.ShortDateFormat = fuzz::TakeField(in);
    TDateTime date;
    if (TryEncodeDate(1 + in.Raw<uint16_t>() % 9999, 1 + in.Byte() % 12, 1 + in.Byte() % 28, date)) DateToStr(date, fs);
    const String text = fuzz::TakeText(in, 48);
    TDateTime parsed;
    if (TryStrToDate(text, parsed, fs)) {
        int y, m, d;
        DecodeDate(parsed, y, m, d);
        FUZZ_CHECK(y >= 1 && y <= 9999, Show(text));
    }
}

// ---------------------------------------------------------------- the grid's rules

bool IsDigit(Char c) { return c >= u'0' && c <= u'9'; }

// Keys typed into a numeric cell one by one, through the kind's filter, at
// carets taken from the input (or always at the end): the text keeps to
// digits and at most one separator, and typed at the end a currency text
// never gets a third decimal.
void KeyFilters(fuzz::Input& in, const TFormatSettings& fs) {
    const TFormatKind kind = static_cast<TFormatKind>(fkInteger + in.Byte() % 3);
    const bool atEnd = in.Byte() & 1;
    const Char ds = fs.DecimalSeparator;
    String text;
    int caret = 0;
    while (!in.Empty()) {
        const Char key = fuzz::TakeChar(in, in.Byte());
        if (!atEnd) caret = in.Byte() % (text.size() + 1);
        else caret = static_cast<int>(text.size());
        const Char passed = kind == fkInteger ? FilterIntegerKey(key)
                            : kind == fkFloat ? FilterFloatKey(key, text, ds)
                                              : FilterCurrencyKey(key, text, caret, ds);
        FUZZ_CHECK(passed == key || passed == kRejectedKey, Show(String(1, key)));
        if (passed == kRejectedKey || key == u'\r') continue;
        if (key == u'\b') {
            if (caret > 0) text.erase(static_cast<size_t>(caret - 1), 1);
            continue;
        }
        text.insert(static_cast<size_t>(caret), 1, key);
        size_t separators = 0;
        for (Char c : text) {
            FUZZ_CHECK(IsDigit(c) || (c == ds && kind != fkInteger), Show(text));
            separators += c == ds;
        }
        FUZZ_CHECK(separators <= 1, Show(text));
        const size_t sep = text.find(ds);
        if (kind == fkCurrency && atEnd && sep != String::npos) FUZZ_CHECK(text.size() - sep - 1 <= 2, Show(text));
    }
}

// What a commit stores is stored again unchanged, converts under the
// settings it was made with, and does not depend on which separator the
// settings use.
void Commits(fuzz::Input& in, const TFormatSettings& fs) {
    const TFormatKind kind = static_cast<TFormatKind>(in.Byte() % 5);
    const String value = fuzz::TakeText(in, 64);
    const String stored = NormaliseCellText(kind, value, fs);
    FUZZ_CHECK(NormaliseCellText(kind, stored, fs) == stored, Show(value) + " -> " + Show(stored));
    int32_t i;
    long double x;
    TDateTime d;
    switch (kind) {
    case fkNone: FUZZ_CHECK(stored == value, Show(value)); break;
    case fkInteger: FUZZ_CHECK(TryStrToInt(stored, i), Show(stored)); break;
    case fkFloat: FUZZ_CHECK(TryStrToFloat(stored, x, fs), Show(stored)); break;
    case fkCurrency: {
        // The fixed form: optional minus, digits, separator, two digits.
        const size_t sep = stored.size() >= 3 ? stored.size() - 3 : 0;
        bool shape = stored.size() >= 4 && stored[sep] == fs.DecimalSeparator;
        for (size_t k = stored[0] == u'-' ? 1 : 0; k < stored.size() && shape; ++k)
            shape = k == sep || IsDigit(stored[k]);
        FUZZ_CHECK(shape, Show(stored));
        break;
    }
    case fkDate: FUZZ_CHECK(TryStrToDate(stored, d, fs), Show(stored)); break;
    }
    if (kind != fkDate) {
        const String point = NormaliseCellText(kind, value, WithSeparator(u'.'));
        const String comma = NormaliseCellText(kind, SwapSeparators(value), WithSeparator(u','));
        FUZZ_CHECK(SwapSeparators(point) == comma, Show(value) + ": " + Show(point) + " / " + Show(comma));
    }
}

// ---------------------------------------------------------------- text

bool HasLoneSurrogate(StringView s) {
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] >= 0xD800 && s[i] <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) ++i;
        else if (s[i] >= 0xD800 && s[i] <= 0xDFFF) return true;
    }
    return false;
}

void Texts(fuzz::Input& in) {
    const std::vector<uint8_t> bytes = in.Rest();
    const std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const String decoded = DecodeText(bytes);

    // UTF-8 decoding never makes a lone surrogate, and text that survives a
    // round trip through it is well-formed, so DecodeText must read it so.
    const String utf8 = Utf8ToString(raw);
    FUZZ_CHECK(!HasLoneSurrogate(utf8), Show(utf8));
    const bool wellFormed = StringToUtf8(utf8) == raw;
    const bool bom8 = raw.substr(0, 3) == "\xEF\xBB\xBF";
    const bool bom16 = raw.substr(0, 2) == "\xFF\xFE" || raw.substr(0, 2) == "\xFE\xFF";
    if (bom8) {
        FUZZ_CHECK(decoded == Utf8ToString(raw.substr(3)), "UTF-8 with a byte-order mark");
    } else if (bom16) {
        FUZZ_CHECK(decoded.size() == (bytes.size() - 1) / 2, "UTF-16 length");
    } else if (wellFormed) {
        FUZZ_CHECK(decoded == utf8, "well-formed UTF-8 read as such");
    } else {
        FUZZ_CHECK(decoded == AnsiBytesToString(bytes.data(), bytes.size()), "the ANSI code page otherwise");
    }

    // The memo's form: the same text with every break CR LF, NUL U+FFFD.
    String memo;
    for (size_t i = 0; i < decoded.size(); ++i) {
        if (decoded[i] == u'\r' || decoded[i] == u'\n') {
            memo += u"\r\n";
            if (decoded[i] == u'\r' && i + 1 < decoded.size() && decoded[i + 1] == u'\n') ++i;
        } else {
            memo += decoded[i] == 0 ? u'\uFFFD' : decoded[i];
        }
    }
    FUZZ_CHECK(DecodeTextCRLF(bytes) == memo, Show(decoded));

    // Any UTF-16 text encodes to UTF-8 that decodes to it, lone surrogates
    // becoming U+FFFD.
    String expected = decoded;
    for (size_t i = 0; i < expected.size(); ++i) {
        const bool high = expected[i] >= 0xD800 && expected[i] <= 0xDBFF;
        if (high && i + 1 < expected.size() && expected[i + 1] >= 0xDC00 && expected[i + 1] <= 0xDFFF) ++i;
        else if (expected[i] >= 0xD800 && expected[i] <= 0xDFFF) expected[i] = u'\uFFFD';
    }
    FUZZ_CHECK(Utf8ToString(StringToUtf8(decoded)) == expected, Show(decoded));

    // Lines: the joined text of a list splits into the same list again, and
    // letter case folding is symmetric.
    TStringList lines;
    lines.SetText(decoded);
    TStringList again;
    again.SetText(lines.Text());
    FUZZ_CHECK(again.Equals(lines), Show(decoded));
    if (lines.Count() >= 2) {
        FUZZ_CHECK(SameText(lines[0], lines[1]) == SameText(lines[1], lines[0]), Show(lines[0]) + " / " + Show(lines[1]));
        FUZZ_CHECK(SameText(lines[0], lines[0]), Show(lines[0]));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    const uint8_t selector = in.Byte();
    const TFormatSettings fs = Settings((selector >> 3) & 3);
    switch (selector & 7) {
    case 0: Integers(in); break;
    case 1: Floats(in, fs); break;
    case 2: Dates(in, fs); break;
    case 3: DatePictures(in); break;
    case 4: KeyFilters(in, fs); break;
    case 5: Commits(in, fs); break;
    default: Texts(in); break;
    }
    return 0;
}
