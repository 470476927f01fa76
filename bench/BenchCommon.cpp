#include "BenchCommon.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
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

void WriteTextFile(const std::wstring& path, size_t bytes) {
    WIN32_FILE_ATTRIBUTE_DATA info;
    if (GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &info) && info.nFileSizeHigh == 0 &&
        info.nFileSizeLow == bytes)
        return;
    static const char* const words[] = {"the",   "grid",  "memo",   "window", "list",    "file",  "text",
                                        "paint", "scroll", "editor", "menu",   "registry", "line", "value",
                                        "of",    "and",   "a",      "to",     "recently", "used", "shows"};
    std::string text;
    text.reserve(bytes);
    unsigned seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    while (text.size() < bytes) {
        const size_t length = 20 + next() % 81;
        std::string line;
        while (line.size() < length) {
            if (!line.empty()) line += ' ';
            line += words[next() % std::size(words)];
        }
        line += "\r\n";
        text += line;
    }
    text.resize(bytes);
    if (bytes >= 2) text.replace(bytes - 2, 2, "\r\n");
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "cannot create %ls\n", path.c_str());
        ExitProcess(2);
    }
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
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
