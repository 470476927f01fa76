// The native half of Classes: reading a file through the C library and a
// simple letter-case fold. Built only natively (the window-free core's tests
// and the fuzz targets); Windows builds define the same functions in
// ClassesWin.cpp.
#include "vcl/core/Classes.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "vcl/core/FileReading.h"

using namespace filereading;

namespace {

String ErrnoReason() { return Utf8ToString(std::strerror(errno)) + u"."; }

// The upper-case letter of the Latin, Greek and Cyrillic lower-case ones,
// by their fixed offsets in Unicode.
char32_t SimpleFold(char32_t c) {
    if (c >= U'a' && c <= U'z') return c - 32;
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 32;         // Latin-1
    if (c >= 0x100 && c <= 0x17F && (c & 1)) return c - 1;             // Latin Extended-A (mostly)
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 32;         // Greek
    if (c >= 0x430 && c <= 0x44F) return c - 32;                       // Cyrillic
    if (c >= 0x450 && c <= 0x45F) return c - 80;
    return c;
}

} // namespace

std::optional<std::vector<uint8_t>> ReadFileBytesUpTo(const String& fileName, uint64_t maxSize) {
    FILE* f = std::fopen(StringToUtf8(fileName).c_str(), "rb");
    if (!f) FileError(kCannotOpen, fileName, ErrnoReason());
    struct Closer {
        FILE* F;
        ~Closer() { std::fclose(F); }
    } closer{f};
    struct stat st {};
    if (fstat(fileno(f), &st) != 0) FileError(kCannotRead, fileName, ErrnoReason());
    if (S_ISDIR(st.st_mode)) FileError(kCannotOpen, fileName, kIsFolder);
    if (!S_ISREG(st.st_mode)) FileError(kCannotOpen, fileName, kIsDevice);
    if (static_cast<uint64_t>(st.st_size) > maxSize) return std::nullopt;
    return ReadAll(
        static_cast<uint64_t>(st.st_size), maxSize,
        [&](uint8_t* buffer, size_t capacity) -> size_t {
            size_t got = std::fread(buffer, 1, capacity, f);
            if (got == 0 && std::ferror(f)) FileError(kCannotRead, fileName, ErrnoReason());
            return got;
        },
        [&](const String& reason) { FileError(kCannotRead, fileName, reason); });
}

bool SameText(StringView a, StringView b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (SimpleFold(a[i]) != SimpleFold(b[i])) return false;
    return true;
}
