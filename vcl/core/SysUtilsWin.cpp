// The Windows half of SysUtils: the user's locale, the ANSI code page and
// the local date, read from the system. Built only into the Win32 library;
// native builds define the same functions in SysUtils.cpp.
#include "vcl/core/SysUtils.h"

#include <windows.h>

#include <iterator>
#include <string>
#include <utility>

namespace {

// One locale value of the user's default locale; empty when the system has
// none for it.
String LocaleText(LCTYPE type) {
    wchar_t buffer[96];
    int n = GetLocaleInfoW(LOCALE_USER_DEFAULT, type, buffer, static_cast<int>(std::size(buffer)));
    if (n > 0) return FromW(buffer, static_cast<size_t>(n - 1));  // n counts the terminating NUL
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return String();
    n = GetLocaleInfoW(LOCALE_USER_DEFAULT, type, nullptr, 0);
    if (n <= 0) return String();
    std::wstring large(static_cast<size_t>(n), L'\0');
    n = GetLocaleInfoW(LOCALE_USER_DEFAULT, type, large.data(), n);
    return n > 0 ? FromW(large.c_str(), static_cast<size_t>(n - 1)) : String();
}

bool IsPictureLetter(Char c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// The separator a short date picture actually writes: the first character
// between two of its fields that is neither a letter nor a blank, outside
// quoted text ("d.M.yyyy" gives '.', "d. M. yyyy" too). 0 when there is none.
Char SeparatorInPicture(const String& picture) {
    Char candidate = 0;
    bool afterField = false;
    Char quote = 0;
    for (Char c : picture) {
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (IsPictureLetter(c)) {
            if (candidate) return candidate;  // a field follows: it was between two
            afterField = true;
        } else if (afterField && !candidate && c > u' ') {
            candidate = c;
        }
    }
    return 0;
}

// The user's settings, each value falling back to the English default when
// the locale does not give it.
TFormatSettings LocaleFormatSettings() {
    TFormatSettings fs = DefaultFormatSettings();
    if (const String decimal = LocaleText(LOCALE_SDECIMAL); !decimal.empty()) fs.DecimalSeparator = decimal[0];
    if (const String time = LocaleText(LOCALE_STIME); !time.empty()) fs.TimeSeparator = time[0];
    if (String picture = LocaleText(LOCALE_SSHORTDATE); !picture.empty()) fs.ShortDateFormat = std::move(picture);
    // The picture is what DateToStr writes and StrToDate expects, so its own
    // separator wins over the locale's separate (and deprecated) entry.
    if (const Char separator = SeparatorInPicture(fs.ShortDateFormat)) {
        fs.DateSeparator = separator;
    } else if (const String date = LocaleText(LOCALE_SDATE); !date.empty()) {
        fs.DateSeparator = date[0];
    }
    for (int i = 0; i < 12; ++i) {
        if (String name = LocaleText(LOCALE_SMONTHNAME1 + i); !name.empty())
            fs.LongMonthNames[i] = std::move(name);
        if (String name = LocaleText(LOCALE_SABBREVMONTHNAME1 + i); !name.empty())
            fs.ShortMonthNames[i] = std::move(name);
    }
    return fs;
}

}  // namespace

// Read from the locale as the library starts, before any default-priority
// static initialiser of another file, so other units may use the settings
// while they initialise.
TFormatSettings FormatSettings __attribute__((init_priority(101))) = LocaleFormatSettings();

void GetLocaleFormatSettings() { FormatSettings = LocaleFormatSettings(); }

// MultiByteToWideChar takes an int length, so larger inputs go in pieces of
// 1 GiB; a double-byte code page could split a character at such a seam,
// a single-byte one (the usual ANSI page) cannot.
String AnsiBytesToString(const uint8_t* data, size_t size) {
    constexpr size_t kPiece = size_t(1) << 30;
    String out;
    for (size_t done = 0; done < size;) {
        const int piece = static_cast<int>(size - done < kPiece ? size - done : kPiece);
        const char* bytes = reinterpret_cast<const char*>(data + done);
        const int units = MultiByteToWideChar(CP_ACP, 0, bytes, piece, nullptr, 0);
        if (units > 0) {
            const size_t at = out.size();
            out.resize(at + static_cast<size_t>(units));
            MultiByteToWideChar(CP_ACP, 0, bytes, piece, reinterpret_cast<wchar_t*>(&out[at]), units);
        }
        done += static_cast<size_t>(piece);
    }
    return out;
}

TDateTime Date() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    TDateTime date;
    if (!TryEncodeDate(now.wYear, now.wMonth, now.wDay, date))
        throw EConvertError(u"The local date is out of range");
    return date;
}

String SysErrorMessage(uint32_t code) {
    wchar_t* buffer = nullptr;
    DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
        reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    String text = buffer ? FromW(buffer, length) : String();
    if (buffer) LocalFree(buffer);
    while (!text.empty() && (text.back() == u'\r' || text.back() == u'\n' || text.back() == u' ')) text.pop_back();
    return text;
}
