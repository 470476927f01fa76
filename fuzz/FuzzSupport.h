// Shared by the fuzz targets: turning input bytes into UTF-16 text, and the
// invariant check that makes libFuzzer keep the input that broke one.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "vcl/core/System.h"

namespace fuzz {

// The input, consumed from the front, so that seed files read as what they
// drive. Past the end every read gives zeros.
class Input {
public:
    Input(const uint8_t* data, size_t size) : FData(data), FSize(size) {}
    size_t Remaining() const { return FSize - FPos; }
    bool Empty() const { return FPos == FSize; }
    uint8_t Byte() { return FPos < FSize ? FData[FPos++] : 0; }
    template <class T>
    T Raw() {  // the next sizeof(T) bytes as they lie (zero-filled at the end)
        unsigned char bytes[sizeof(T)] = {};
        for (unsigned char& b : bytes) b = Byte();
        T value;
        std::memcpy(&value, bytes, sizeof(T));
        return value;
    }
    std::vector<uint8_t> Rest() {
        std::vector<uint8_t> out(FData + FPos, FData + FSize);
        FPos = FSize;
        return out;
    }

private:
    const uint8_t* FData;
    size_t FSize;
    size_t FPos = 0;
};

// Text as a reader of the failure wants to see it: printable ASCII as is,
// every other code unit as \uXXXX.
inline std::string Show(StringView s) {
    std::string out;
    for (Char c : s) {
        if (c >= 0x20 && c < 0x7F && c != u'\\') {
            out.push_back(static_cast<char>(c));
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(c));
            out += buf;
        }
    }
    return out;
}

[[noreturn]] inline void Fail(const char* file, int line, const char* condition, const std::string& detail) {
    std::fprintf(stderr, "\n%s:%d: invariant broken: %s\n  %s\n", file, line, condition, detail.c_str());
    std::abort();
}

// Characters that text from bytes at or above 0x80 stands for: the ones
// the conversions, masks and the parser treat specially, beyond ASCII.
inline constexpr Char kSpecialChars[] = {
    0x00A0, 0x00B5, 0x00DF, 0x00E9, 0x00C9, 0x00FF, 0x0130, 0x0131, 0x017F, 0x0178, 0x03C2, 0x03A3,
    0x0410, 0x0430, 0x0451, 0x0531, 0x0561, 0x05D0, 0x0660, 0x2212, 0x2013, 0x3000, 0x30A2, 0x4E00,
    0xAC00, 0xD800, 0xDC00, 0xFEFF, 0xFF10, 0xFF21, 0xFF41, 0xFFFD,
};

// One character from lead byte b: bytes below 0x80 are their own
// character; 0xFF followed by two bytes is that UTF-16 code unit (little
// endian), so every unit can be reached; other high bytes pick a special
// character.
inline Char TakeChar(Input& in, uint8_t b) {
    if (b < 0x80) return static_cast<Char>(b);
    if (b == 0xFF && in.Remaining() >= 2) {
        const uint8_t lo = in.Byte();
        const uint8_t hi = in.Byte();
        return static_cast<Char>(lo | hi << 8);
    }
    return kSpecialChars[b % std::size(kSpecialChars)];
}

// Text of at most maxChars characters.
inline String TakeText(Input& in, size_t maxChars) {
    String out;
    while (out.size() < maxChars && !in.Empty()) out.push_back(TakeChar(in, in.Byte()));
    return out;
}

// Text up to the next NUL byte (not included) or the end of the input.
inline String TakeField(Input& in) {
    String out;
    while (!in.Empty()) {
        const uint8_t b = in.Byte();
        if (b == 0) break;
        out.push_back(TakeChar(in, b));
    }
    return out;
}

// Up to maxPiece units, each drawn from `alphabet`.
template <size_t N>
String TakePiece(Input& in, const Char (&alphabet)[N], size_t maxPiece) {
    String out(in.Byte() % maxPiece, Char());
    for (Char& c : out) c = alphabet[in.Byte() % N];
    return out;
}

// A position in [0, length].
inline int TakePosition(Input& in, int length) {
    return static_cast<int>(in.Raw<uint16_t>() % static_cast<unsigned>(length + 1));
}

// Deterministic draws for probes a target picks itself (an input must
// replay the same way).
struct Draws {
    uint32_t State = 0x9E3779B9u;
    uint32_t Next(uint32_t bound) {
        State ^= State << 13;
        State ^= State >> 17;
        State ^= State << 5;
        return bound ? State % bound : 0;
    }
};

}  // namespace fuzz

#define FUZZ_CHECK(condition, detail)                                         \
    do {                                                                      \
        if (!(condition)) ::fuzz::Fail(__FILE__, __LINE__, #condition, detail); \
    } while (0)
