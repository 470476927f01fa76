/*
 * Checks conversion between UTF-8 and UTF-16 in both directions, and the helpers that fold the
 * case of ASCII letters. One table drives two tests: decoding runs over all its rows, encoding
 * over those whose text holds no U+FFFD. Unpaired surrogates have a table of their own, since
 * decoding does not produce them.
 */
#include "vcl/core/System.h"

#include <gtest/gtest.h>

namespace {

struct Utf8Case {
    const char* what;
    // A std::string rather than a pointer, so that a row can hold a NUL with an explicit length.
    std::string utf8;
    String utf16;
};

// Malformed input follows the "maximal subpart" rule: one U+FFFD for each
// longest prefix of a well-formed sequence, and one for each byte that cannot
// start one.
const Utf8Case kDecodeCases[] = {
    {"ascii", "Ab1", u"Ab1"},
    {"two-byte", "\xC3\xA4", u"\u00E4"},
    {"three-byte", "\xE2\x82\xAC", u"\u20AC"},
    {"four-byte to surrogate pair", "\xF0\x9F\x98\x80", u"\U0001F600"},
    {"highest code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
    {"embedded NUL", std::string("a\0b", 3), String(u"a\0b", 3)},
    {"lone continuation byte", "a\x80z", u"a\uFFFDz"},
    {"C0 overlong lead", "\xC0\xAF", u"\uFFFD\uFFFD"},
    {"E0 overlong", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
    {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
    {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"F5 lead", "\xF5\x80", u"\uFFFD\uFFFD"},
    {"truncated 3-byte then ascii", "\xE2\x82z", u"\uFFFDz"},
    {"truncated 4-byte at end", "\xF0\x9F\x98", u"\uFFFD"},
    {"truncated by a new lead", "\xE2\xC3\xA4", u"\uFFFD\u00E4"},
};

TEST(Utf8, DecodesWellFormedAndReplacesMaximalSubparts) {
    for (const auto& c : kDecodeCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.utf16, Utf8ToString(c.utf8));
    }
}

TEST(Utf8, EncodesAndRoundTripsWellFormedText) {
    for (const auto& c : kDecodeCases) {
        // Replacement loses the original bytes: C0 AF decodes to two U+FFFD, which would encode as
        // six bytes.
        if (c.utf16.find(u'\uFFFD') != String::npos) continue;
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.utf8, StringToUtf8(c.utf16));
    }
}

TEST(Utf8, LoneSurrogatesEncodeAsReplacement) {
    const struct {
        const char* what;
        String utf16;
        std::string utf8;
    } cases[] = {
        {"lone high at end", String(u"a") + Char(0xD83D), "a\xEF\xBF\xBD"},
        {"lone low", String(1, Char(0xDE00)) + u"b",
         "\xEF\xBF\xBD"
         "b"},
        {"reversed pair", String{Char(0xDE00), Char(0xD83D)}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"high before non-surrogate", String{Char(0xD83D), u'x'}, "\xEF\xBF\xBDx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.utf8, StringToUtf8(c.utf16));
    }
}

TEST(Ascii, CaseFoldsOnlyAsciiLetters) {
    EXPECT_EQ(u"Key_1", AsciiToString("Key_1"));
    EXPECT_EQ(u'Z', AsciiUpCase(u'z'));
    EXPECT_EQ(u'\u00E4', AsciiUpCase(u'\u00E4'));
    // "{" directly follows "z" in ASCII, so this catches a letter range that reaches one too far.
    EXPECT_EQ(u'{', AsciiUpCase(u'{'));
    EXPECT_TRUE(SameTextAscii(u"ColCount", u"COLCOUNT"));
    // A text that is a prefix of the other must not pass as equal.
    EXPECT_FALSE(SameTextAscii(u"ColCount", u"ColCoun"));
    EXPECT_FALSE(SameTextAscii(u"\u00E4", u"\u00C4"));
}

} // namespace
