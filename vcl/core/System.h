// Basic types shared by every unit of the class library.
//
// Text is UTF-16 throughout, the encoding the Win32 W functions and WM_CHAR
// speak. `String` is a std::u16string so that the window-free parts build
// natively on Linux as well (where wchar_t is 32 bits wide); at the Win32
// boundary `WStr`/`FromW` reinterpret between char16_t and the 16-bit wchar_t.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

using String = std::u16string;
using StringView = std::u16string_view;
using Char = char16_t;

// UTF-8 <-> UTF-16. Invalid UTF-8 sequences decode to U+FFFD, lone
// surrogates encode as U+FFFD; neither direction throws.
String Utf8ToString(std::string_view utf8);
std::string StringToUtf8(StringView text);

// UTF-16 surrogates: a code point above U+FFFF is stored as a high (leading)
// unit followed by a low (trailing) one; either unit alone is no character.
constexpr bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
constexpr bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
constexpr bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }
// The code point a high and a low surrogate stand for.
constexpr char32_t CodePointOfSurrogates(char32_t high, char32_t low) {
    return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}
// The two units of a code point above U+FFFF.
constexpr Char HighSurrogateOf(char32_t cp) { return static_cast<Char>(0xD800 + ((cp - 0x10000) >> 10)); }
constexpr Char LowSurrogateOf(char32_t cp) { return static_cast<Char>(0xDC00 + ((cp - 0x10000) & 0x3FF)); }

// ASCII-only helpers, for literals and identifiers (no locale takes part).
String AsciiToString(std::string_view ascii);
Char AsciiUpCase(Char c);
bool SameTextAscii(StringView a, StringView b);

#ifdef _WIN32
static_assert(sizeof(wchar_t) == sizeof(char16_t), "Win32 wchar_t is UTF-16");
inline const wchar_t* WStr(const String& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }
inline String FromW(const wchar_t* s) { return s ? String(reinterpret_cast<const char16_t*>(s)) : String(); }
inline String FromW(const wchar_t* s, size_t n) { return String(reinterpret_cast<const char16_t*>(s), n); }
#endif
