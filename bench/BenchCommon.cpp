#include "BenchCommon.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <cwchar>

namespace bench {

namespace {

long long Frequency() {
    static const long long freq = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f.QuadPart;
    }();
    return freq;
}

} // namespace

double TicksToMs(long long ticks) { return static_cast<double>(ticks) * 1000.0 / static_cast<double>(Frequency()); }

double NowMs() {
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return TicksToMs(t.QuadPart);
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void Pump() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
}

void WriteTextFile(const std::wstring& path, size_t bytes, TextShape shape) {
    WIN32_FILE_ATTRIBUTE_DATA info;
    if (GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &info) &&
        ((static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow) == bytes)
        return;
    static const char* const words[] = {"the",   "grid",  "memo",   "window", "list",    "file",  "text",
                                        "paint", "scroll", "editor", "menu",   "registry", "line", "value",
                                        "of",    "and",   "a",      "to",     "recently", "used", "shows"};
    std::string text;
    text.reserve(bytes + 128);
    unsigned seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    std::string line;
    while (text.size() < bytes) {
        const size_t length = 20 + next() % 81;
        line.clear();
        while (line.size() < length) {
            if (!line.empty()) line += ' ';
            line += words[next() % std::size(words)];
        }
        line += shape == TextShape::Lines ? "\r\n" : " ";
        text += line;
    }
    text.resize(bytes);
    if (shape == TextShape::Lines && bytes >= 2) text.replace(bytes - 2, 2, "\r\n");
    if (shape == TextShape::OneLine && bytes >= 1 && text.back() == ' ') text.back() = 'x';
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "cannot create %ls\n", path.c_str());
        ExitProcess(2);
    }
    DWORD written = 0;
    if (!WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) || written != text.size()) {
        std::fprintf(stderr, "cannot write %ls\n", path.c_str());
        ExitProcess(2);
    }
    CloseHandle(file);
}

const std::vector<OpenFile>& OpenFiles() {
    constexpr size_t MB = size_t(1) << 20;
    static const std::vector<OpenFile> files = {
        {"1MB", "1 MB of lines", L"text1mb.txt", 1 * MB, TextShape::Lines},
        {"10MB", "10 MB of lines", L"text10mb.txt", 10 * MB, TextShape::Lines},
        {"100MB", "100 MB of lines", L"text100mb.txt", 100 * MB, TextShape::Lines},
        {"line1MB", "1 MB on one line", L"line1mb.txt", 1 * MB, TextShape::OneLine},
        {"line50MB", "50 MB on one line", L"line50mb.txt", 50 * MB, TextShape::OneLine},
    };
    return files;
}

std::wstring PathIn(const std::wstring& dir, const OpenFile& file) { return dir + L"\\" + file.Name; }
std::wstring EmptyFile(const std::wstring& dir) { return dir + L"\\empty.txt"; }
std::wstring SmallFile(const std::wstring& dir) { return dir + L"\\text1kb.txt"; }

void WriteOpenFiles(const std::wstring& dir) {
    CreateDirectoryW(dir.c_str(), nullptr);
    WriteTextFile(EmptyFile(dir), 0);
    WriteTextFile(SmallFile(dir), 1024);
    for (const OpenFile& f : OpenFiles()) WriteTextFile(PathIn(dir, f), f.Bytes, f.Shape);
}

namespace {

void SetKeys(WORD vk, bool down, bool ctrl) {
    BYTE state[256];
    GetKeyboardState(state);
    auto set = [&state](int key, bool held) {
        if (held) state[key] |= 0x80;
        else state[key] &= static_cast<BYTE>(~0x80);
    };
    set(VK_CONTROL, ctrl);
    set(VK_LCONTROL, ctrl);
    set(vk, down);
    SetKeyboardState(state);
}

bool IsExtendedKey(WORD vk) {
    switch (vk) {
    case VK_INSERT: case VK_DELETE: case VK_HOME: case VK_END: case VK_PRIOR: case VK_NEXT:
    case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN: return true;
    default: return false;
    }
}

} // namespace

void PressKey(HWND target, unsigned short vk, bool ctrl) {
    const UINT scan = MapVirtualKeyW(vk, MAPVK_VK_TO_VSC);
    LPARAM down = 1 | (static_cast<LPARAM>(scan & 0xFF) << 16);
    if (IsExtendedKey(vk)) down |= LPARAM(1) << 24;
    const LPARAM up = down | (LPARAM(1) << 30) | (LPARAM(1) << 31);
    SetKeys(vk, true, ctrl);
    PostMessageW(target, WM_KEYDOWN, vk, down);
    Pump();
    SetKeys(vk, false, ctrl);
    PostMessageW(target, WM_KEYUP, vk, up);
    Pump();
    SetKeys(vk, false, false);
}

std::string FormatMs(double ms) {
    char buffer[32];
    if (ms >= 100) std::snprintf(buffer, sizeof buffer, "%.0f ms", ms);
    else if (ms >= 1) std::snprintf(buffer, sizeof buffer, "%.1f ms", ms);
    else std::snprintf(buffer, sizeof buffer, "%.0f us", ms * 1000);
    return buffer;
}

void Row(const std::string& benchmark, const std::string& candidate, const std::string& median, double ratio,
         const std::string& goal, int met) {
    char r[32] = "-";
    if (ratio >= 0) std::snprintf(r, sizeof r, "%.2f", ratio);
    std::printf("ROW|%s|%s|%s|%s|%s|%s\n", benchmark.c_str(), candidate.c_str(), median.c_str(), r, goal.c_str(),
                met < 0 ? "-" : met ? "yes" : "no");
    std::fflush(stdout);
}

std::wstring TextArg(int argc, wchar_t** argv, const wchar_t* name, const std::wstring& fallback) {
    const size_t n = std::wcslen(name);
    for (int i = 1; i < argc; ++i)
        if (std::wcsncmp(argv[i], name, n) == 0 && argv[i][n] == L'=') return argv[i] + n + 1;
    return fallback;
}

int IntArg(int argc, wchar_t** argv, const wchar_t* name, int fallback) {
    std::wstring text = TextArg(argc, argv, name, L"");
    return text.empty() ? fallback : std::max(1, _wtoi(text.c_str()));
}

bool HasArg(int argc, wchar_t** argv, const wchar_t* name) {
    for (int i = 1; i < argc; ++i)
        if (std::wcscmp(argv[i], name) == 0) return true;
    return false;
}

} // namespace bench
