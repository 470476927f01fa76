// Exceptions, locale settings and the text conversions the components use.
// Window-free: builds natively as well as for Windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <string>
#include <vector>

#include "vcl/core/System.h"

// ---------------------------------------------------------------- exceptions

// Base of every error the programs report. The message is what the
// application's error box shows.
class Exception : public std::exception {
public:
    explicit Exception(String message);
    const String& Message() const noexcept { return FMessage; }
    const char* what() const noexcept override { return FUtf8.c_str(); }

private:
    String FMessage;
    std::string FUtf8;
};

class EConvertError : public Exception { using Exception::Exception; };
class EStringListError : public Exception { using Exception::Exception; };
class EOutOfResources : public Exception { using Exception::Exception; };
class EOSError : public Exception { using Exception::Exception; };
// Raised by file loading when a file cannot be opened or read.
class EFOpenError : public Exception { using Exception::Exception; };
// Raised by the reader of form resources; the message names what and where.
class EReadError : public Exception { using Exception::Exception; };

// ---------------------------------------------------------------- formatting

// The few format forms the system uses: "%s"/"%S" take the next argument,
// "%%" is a percent sign. Anything else after "%" raises EConvertError.
String Format(StringView fmt, std::initializer_list<String> args);
String IntToStr(int64_t value);

// ---------------------------------------------------------------- locale

struct TFormatSettings {
    Char DecimalSeparator = u'.';
    Char DateSeparator = u'/';
    Char TimeSeparator = u':';
    // Windows picture form: d/dd, M/MM, yy/yyyy; "/" stands for DateSeparator.
    String ShortDateFormat = u"M/d/yyyy";
    String LongMonthNames[12];
    String ShortMonthNames[12];
};

// The program-wide settings. Read from the user's locale at start
// (`GetLocaleFormatSettings`); tests may replace them at will.
extern TFormatSettings FormatSettings;

// English defaults, independent of the machine: what FormatSettings holds
// before the locale is read and what native builds keep.
TFormatSettings DefaultFormatSettings();
// Fills FormatSettings from the user's default locale (Windows); natively
// it keeps the defaults.
void GetLocaleFormatSettings();

#ifdef _WIN32
// The system's wording of an error code (GetLastError, a registry status)
// as one line, without the line break it ends in; empty when the system has
// no words for the code.
String SysErrorMessage(uint32_t code);
#endif

// ---------------------------------------------------------------- conversions

// Integer: optional leading blanks, optional sign, then decimal digits to the
// end, within -2147483648..2147483647; hexadecimal after "$", "x", "X", "0x"
// or "0X" (with the optional sign before it).
bool TryStrToInt(StringView text, int32_t& value);
int32_t StrToInt(StringView text); // EConvertError

// Floating point in extended precision, with the settings' decimal separator:
// blanks, sign, digits, separator, digits, exponent, blanks — see the tests.
bool TryStrToFloat(StringView text, long double& value, const TFormatSettings& fs = FormatSettings);
long double StrToFloat(StringView text, const TFormatSettings& fs = FormatSettings);

// Dates are whole days since 1899-12-30, as a double.
using TDateTime = double;
bool TryEncodeDate(int year, int month, int day, TDateTime& date);
void DecodeDate(TDateTime date, int& year, int& month, int& day);
// The whole text must be a date in the order of ShortDateFormat, its parts
// separated by DateSeparator (blanks before and after a number are skipped); two
// numbers mean the current year.
bool TryStrToDate(StringView text, TDateTime& date, const TFormatSettings& fs = FormatSettings);
TDateTime StrToDate(StringView text, const TFormatSettings& fs = FormatSettings);
String DateToStr(TDateTime date, const TFormatSettings& fs = FormatSettings);
TDateTime Date(); // today, local time

// ---------------------------------------------------------------- currency

// A fixed-point amount in ten-thousandths, 64 bits.
struct Currency {
    int64_t Value = 0; // amount * 10000
};
// Rounds value*10000 to the nearest integer, ties to even; false when the
// product leaves the signed 64-bit range or is not finite.
bool TryFloatToCurr(long double value, Currency& result);
// The fixed format "%F" of a currency amount: sign when negative and not
// zero after rounding to hundredths (ties to even), integer digits without
// grouping, the decimal separator, exactly two decimals.
String CurrToStrFixed(Currency value, const TFormatSettings& fs = FormatSettings);

// ---------------------------------------------------------------- text files

// Decodes the bytes of a text file: UTF-8 (a byte-order mark is dropped)
// when they are valid UTF-8, UTF-16 when they open with its byte-order mark,
// else the ANSI code page (Windows-1252 in native builds). Never throws.
String DecodeText(const std::vector<uint8_t>& bytes);
// DecodeText's choice of encoding, producing the memo's form of the text:
// every line break (CR LF, lone CR, lone LF) as CR LF and every NUL as
// U+FFFD. UTF-8 and UTF-16 decode straight into a string of the final size
// (with an eighth more capacity, so that an editor's first insertions need
// no copy), so the bytes and the text are the only copies ever held. Never
// throws (memory aside).
String DecodeTextCRLF(const std::vector<uint8_t>& bytes);
// The ANSI code page alone: the system's on Windows, Windows-1252 natively
// (its five unassigned bytes read as the Latin-1 code points). Never throws.
String AnsiBytesToString(const uint8_t* data, size_t size);

// Milliseconds since an arbitrary start, wrapping at 2^32. On Windows this
// is kernel32's own function, declared exactly as <windows.h> declares it so
// that both headers can meet in one file; natively a monotonic clock.
#ifdef _WIN32
extern "C" __declspec(dllimport) unsigned long __stdcall GetTickCount(void);
#else
uint32_t GetTickCount();
#endif
