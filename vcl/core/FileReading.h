// What the two platform halves of Classes (ClassesWin.cpp, ClassesNative.cpp)
// share to read a file: the wording of the errors ReadFileBytes documents
// and the loop that reads it. Included only by those two files.
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <vector>

#include "vcl/core/SysUtils.h"
#include "vcl/core/System.h"

namespace filereading {

inline const char16_t* const kCannotOpen = u"Cannot open file";
inline const char16_t* const kCannotRead = u"Cannot read file";
inline const char16_t* const kIsFolder = u"It is a folder, not a file.";
inline const char16_t* const kIsDevice = u"It is a device, not a file.";
inline const char16_t* const kTooLargeForMemory = u"There is not enough memory to hold it.";

// The first line is the message as it has always read ("Cannot open file
// <name>"), the reason follows on a line of its own.
[[noreturn]] inline void FileError(const char16_t* what, const String& fileName, const String& reason) {
    throw EFOpenError(String(what) + u" " + fileName + u"\n" + reason);
}

// The size of one read.
constexpr size_t kChunkSize = 65536;

// Appends what `read(buffer, size)` gives until it gives 0. More than
// `maxSize` bytes (a file that grew after its size was taken) ends with no
// value; a failed read calls `readFailed`, which raises.
template <typename Read, typename Fail>
std::optional<std::vector<uint8_t>> ReadAll(uint64_t expected, uint64_t maxSize, Read read, Fail readFailed) {
    std::vector<uint8_t> bytes;
    try {
        bytes.reserve(static_cast<size_t>(expected));
    } catch (const std::exception&) {
        readFailed(kTooLargeForMemory);
    }
    uint8_t buffer[kChunkSize];
    for (;;) {
        size_t n = read(buffer, sizeof buffer);
        if (n == 0) break;
        if (bytes.size() + n > maxSize) return std::nullopt;
        try {
            bytes.insert(bytes.end(), buffer, buffer + n);
        } catch (const std::exception&) {
            readFailed(kTooLargeForMemory);
        }
    }
    return bytes;
}

} // namespace filereading
