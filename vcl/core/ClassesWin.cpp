// The Windows half of Classes: reading a file through the system's file
// functions and comparing texts as the user's locale folds letter case.
// Built only into the Win32 library; native builds define the same
// functions in ClassesNative.cpp.
#include "vcl/core/Classes.h"

#include <windows.h>

#include <string>

#include "vcl/core/FileReading.h"

using namespace filereading;

namespace {

// The system's wording for an error code, as a sentence of its own.
String SystemMessage(DWORD code) {
    String text = SysErrorMessage(code);
    return text.empty() ? u"System error " + IntToStr(static_cast<int64_t>(code)) + u"." : text;
}

// The name to hand to CreateFileW. Without the "\\\\?\\" form the file
// functions refuse full paths of MAX_PATH characters and more (a short
// relative name in a deep folder too); that form takes only a full path with
// backslashes, hence the normalisation first.
std::wstring SystemPath(const String& fileName) {
    std::wstring name(WStr(fileName));
    if (name.rfind(L"\\\\?\\", 0) == 0 || name.rfind(L"\\\\.\\", 0) == 0) return name;
    DWORD needed = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
    if (needed < MAX_PATH) return name;
    std::wstring full(needed, L'\0');
    DWORD length = GetFullPathNameW(name.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed) return name;
    full.resize(length);
    if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

} // namespace

std::optional<std::vector<uint8_t>> ReadFileBytesUpTo(const String& fileName, uint64_t maxSize) {
    const std::wstring path = SystemPath(fileName);
    // Others may go on writing the file (a log being viewed), not delete it.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        // Windows refuses to open a folder as a file with "access denied".
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            FileError(kCannotOpen, fileName, kIsFolder);
        FileError(kCannotOpen, fileName, SystemMessage(code));
    }
    struct Closer {
        HANDLE H;
        ~Closer() { CloseHandle(H); }
    } closer{h};
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandle(h, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        FileError(kCannotOpen, fileName, kIsFolder);
    // A console, pipe or port would block the reader until it closes.
    if (GetFileType(h) != FILE_TYPE_DISK) FileError(kCannotOpen, fileName, kIsDevice);
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(h, &size)) FileError(kCannotRead, fileName, SystemMessage(GetLastError()));
    if (static_cast<uint64_t>(size.QuadPart) > maxSize) return std::nullopt;
    return ReadAll(
        static_cast<uint64_t>(size.QuadPart), maxSize,
        [&](uint8_t* buffer, size_t capacity) -> size_t {
            DWORD got = 0;
            if (!ReadFile(h, buffer, static_cast<DWORD>(capacity), &got, nullptr))
                FileError(kCannotRead, fileName, SystemMessage(GetLastError()));
            return got;
        },
        [&](const String& reason) { FileError(kCannotRead, fileName, reason); });
}

bool SameText(StringView a, StringView b) {
    return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, reinterpret_cast<const wchar_t*>(a.data()),
                          static_cast<int>(a.size()), reinterpret_cast<const wchar_t*>(b.data()),
                          static_cast<int>(b.size())) == CSTR_EQUAL;
}
