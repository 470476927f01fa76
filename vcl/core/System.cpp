#include "vcl/core/System.h"

namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool InRange(unsigned char byte, unsigned char lo, unsigned char hi) { return byte >= lo && byte <= hi; }

} // namespace

// Decodes by the well-formed byte sequences of the Unicode standard
// (Table 3-7). A malformed sequence becomes one U+FFFD per maximal subpart:
// the longest prefix of a well-formed sequence is swallowed as one unit, and
// decoding resumes at the first byte that does not fit. Overlong forms,
// encoded surrogates and values above U+10FFFF are malformed by that table.
String Utf8ToString(std::string_view utf8) {
    String out;
    out.reserve(utf8.size());
    const size_t n = utf8.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        }

        int length;
        unsigned char lo = 0x80, hi = 0xBF; // allowed range of the second byte
        char32_t cp;
        if (InRange(lead, 0xC2, 0xDF)) {
            length = 2;
            cp = lead & 0x1F;
        } else if (InRange(lead, 0xE0, 0xEF)) {
            length = 3;
            cp = lead & 0x0F;
            if (lead == 0xE0) lo = 0xA0;
            if (lead == 0xED) hi = 0x9F;
        } else if (InRange(lead, 0xF0, 0xF4)) {
            length = 4;
            cp = lead & 0x07;
            if (lead == 0xF0) lo = 0x90;
            if (lead == 0xF4) hi = 0x8F;
        } else {
            // Continuation byte without a lead, C0/C1 or F5..FF: never valid.
            out.push_back(kReplacement);
            ++i;
            continue;
        }

        size_t j = i + 1;
        bool complete = true;
        for (int k = 1; k < length; ++k, ++j) {
            if (j >= n) {
                complete = false;
                break;
            }
            const unsigned char byte = static_cast<unsigned char>(utf8[j]);
            if (!InRange(byte, k == 1 ? lo : 0x80, k == 1 ? hi : 0xBF)) {
                complete = false;
                break;
            }
            cp = (cp << 6) | (byte & 0x3F);
        }
        i = j;
        if (!complete) {
            out.push_back(kReplacement);
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char16_t>(cp));
        } else {
            out.push_back(HighSurrogateOf(cp));
            out.push_back(LowSurrogateOf(cp));
        }
    }
    return out;
}

std::string StringToUtf8(StringView text) {
    std::string out;
    out.reserve(text.size());
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        char32_t cp = text[i];
        if (IsHighSurrogate(cp) && i + 1 < n && IsLowSurrogate(text[i + 1])) {
            cp = CodePointOfSurrogates(cp, text[i + 1]);
            ++i;
        } else if (IsSurrogate(cp)) {
            cp = kReplacement;
        }

        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

// A byte above 0x7F is a caller's mistake (this is for ASCII literals); it
// becomes U+FFFD rather than being read silently as Latin-1.
String AsciiToString(std::string_view ascii) {
    String out;
    out.reserve(ascii.size());
    for (char c : ascii) {
        const unsigned char byte = static_cast<unsigned char>(c);
        out.push_back(byte < 0x80 ? byte : kReplacement);
    }
    return out;
}

Char AsciiUpCase(Char c) { return (c >= u'a' && c <= u'z') ? static_cast<Char>(c - (u'a' - u'A')) : c; }

bool SameTextAscii(StringView a, StringView b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiUpCase(a[i]) != AsciiUpCase(b[i])) return false;
    return true;
}
