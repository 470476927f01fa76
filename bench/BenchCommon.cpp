/*
 * Turns performance counter ticks into milliseconds, makes reproducible text files, simulates key
 * presses and prints result rows. For the files, WriteOpenFiles walks the two file tables and
 * hands each entry to WriteTextFile, which has a generator build the whole text in memory, chosen
 * by shape, before writing it. The generators draw on a pseudo-random sequence with a fixed seed,
 * so a given size and shape gives the same bytes on every run. The frequency, the script words and
 * the file tables are built on first use and kept until the program ends.
 */
#include "BenchCommon.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <cwchar>

namespace bench {

namespace {

long long Frequency() {
    // The counter's frequency does not change while the system runs, so one query serves every
    // later conversion.
    static const long long freq = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f.QuadPart;
    }();
    return freq;
}

} // namespace

// The ticks become a double before the multiplication, so a large counter value cannot overflow.
// At 10,000,000 ticks a second, 25,000 ticks give 2.5 ms.
double TicksToMs(long long ticks) { return static_cast<double>(ticks) * 1000.0 / static_cast<double>(Frequency()); }

double NowMs() {
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return TicksToMs(t.QuadPart);
}

// Sorts its own copy, so the caller's samples keep their order. An even count gives the mean of
// the two middle values: 4, 1, 3, 2 sorts to 1, 2, 3, 4 and yields 2.5. An empty vector gives 0.
double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void Pump() {
    MSG m;
    // WM_PAINT keeps coming back for as long as a window has an invalid region, so the loop ends
    // only after pending painting is done.
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
}

namespace {

// A linear congruential step: it advances the caller's seed, relying on unsigned wrap-around, and
// returns bits 16 to 30, a value from 0 to 32767. The low bits are dropped because they repeat
// after short periods. Changing a constant changes every generated text.
unsigned Next(unsigned& seed) { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; }

// Lines (or one line) of the ASCII words.
std::string AsciiText(size_t bytes, TextShape shape) {
    static const char* const words[] = {"the",   "grid",  "memo",   "window", "list",    "file",  "text",
                                        "paint", "scroll", "editor", "menu",   "registry", "line", "value",
                                        "of",    "and",   "a",      "to",     "recently", "used", "shows"};
    std::string text;
    // The loop can overshoot by one line, at most 108 characters and two more for its ending, so
    // 128 spare bytes avoid a reallocation.
    text.reserve(bytes + 128);
    unsigned seed = 12345;
    std::string line;
    while (text.size() < bytes) {
        // A target from 20 to 100. The line stops at the first word that reaches it, so it may run
        // a few characters over.
        const size_t length = 20 + Next(seed) % 81;
        line.clear();
        while (line.size() < length) {
            if (!line.empty()) line += ' ';
            line += words[Next(seed) % std::size(words)];
        }
        line += shape == TextShape::Lines ? "\r\n" : " ";
        text += line;
    }
    // The cut may fall inside a word or a line ending, so the next two steps repair the end
    // without changing the size.
    text.resize(bytes);
    if (shape == TextShape::Lines && bytes >= 2) text.replace(bytes - 2, 2, "\r\n");
    if (shape == TextShape::OneLine && bytes >= 1 && text.back() == ' ') text.back() = 'x';
    return text;
}

// Appends one code point as one to three UTF-8 bytes; it must be below U+10000, as there is no
// four-byte form. U+0645 takes the middle branch and becomes D9 85.
void PutUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// A word of the mixed text: its characters, and their Latin twins (ASCII
// stays; an Arabic or Hebrew letter becomes an accented Latin letter of two
// UTF-8 bytes, as the letter itself takes).
struct ScriptWord {
    std::u32string Chars;
    std::string Utf8, LatinUtf8;
};

std::vector<ScriptWord> ScriptWords() {
    static const char32_t* const words[] = {
        // Arabic
        U"\u0645\u0631\u062D\u0628\u0627",
        U"\u0628\u0627\u0644\u0639\u0627\u0644\u0645",
        U"\u0643\u062A\u0627\u0628",
        U"\u0627\u0644\u0645\u0644\u0641",
        U"\u0627\u0644\u0646\u0635",
        U"\u0633\u0637\u0631",
        U"\u0642\u0627\u0626\u0645\u0629",
        U"\u0646\u0627\u0641\u0630\u0629",
        U"\u062C\u062F\u064A\u062F",
        U"\u0645\u0641\u062A\u0648\u062D",
        // Hebrew
        U"\u05E9\u05DC\u05D5\u05DD",
        U"\u05E2\u05D5\u05DC\u05DD",
        U"\u05E7\u05D5\u05D1\u05E5",
        U"\u05D8\u05E7\u05E1\u05D8",
        U"\u05E9\u05D5\u05E8\u05D4",
        U"\u05E8\u05E9\u05D9\u05DE\u05D4",
        U"\u05D7\u05DC\u05D5\u05DF",
        U"\u05D7\u05D3\u05E9",
        U"\u05E4\u05EA\u05D5\u05D7",
        U"\u05EA\u05E4\u05E8\u05D9\u05D8",
        // Latin and numbers
        U"the", U"grid", U"memo", U"window", U"file", U"text", U"line", U"value", U"Arabic:", U"Hebrew:",
        U"123", U"2026", U"45.6", U"(7)",
    };
    // Accented Latin letters of Latin-1 (two UTF-8 bytes each), which the
    // memo's font has, so that the twin takes the plain path.
    static const char32_t latin[] = U"\u00C0\u00C1\u00C2\u00C3\u00C4\u00C5\u00C6\u00C7\u00C8\u00C9\u00CA\u00CB"
                                    U"\u00CC\u00CD\u00CE\u00CF\u00D0\u00D1\u00D2\u00D3\u00D4\u00D5\u00D6\u00D8"
                                    U"\u00D9\u00DA\u00DB\u00DC\u00DD\u00DE\u00DF\u00E0\u00E1\u00E2\u00E3\u00E4"
                                    U"\u00E5\u00E6\u00E7\u00E8\u00E9\u00EA\u00EB\u00EC\u00ED\u00EE\u00EF\u00F0"
                                    U"\u00F1\u00F2\u00F3\u00F4\u00F5\u00F6\u00F8\u00F9\u00FA\u00FB\u00FC\u00FD"
                                    U"\u00FE\u00FF";
    std::vector<ScriptWord> out;
    for (const char32_t* w : words) {
        ScriptWord sw;
        sw.Chars = w;
        for (char32_t c : sw.Chars) {
            PutUtf8(sw.Utf8, c);
            // The divisor leaves out the array's terminating zero, which gives 62 letters. U+0645
            // is 1605, and 1605 % 62 is 55, which picks U+00F9. A given letter gets the same twin
            // wherever it occurs.
            PutUtf8(sw.LatinUtf8, c < 0x80 ? c : latin[c % (std::size(latin) - 1)]);
        }
        out.push_back(std::move(sw));
    }
    return out;
}

// Lines of 20 to 100 characters, each word Arabic, Hebrew or Latin (a
// number now and then), ending in CR LF; `latin` writes the twin. Exactly
// `bytes` bytes: the last line is filled up with ASCII letters.
std::string ScriptText(size_t bytes, bool latin) {
    static const std::vector<ScriptWord> words = ScriptWords();
    std::string text;
    text.reserve(bytes + 512);
    // Both variants start from this seed and draw the same numbers, so they choose the same words
    // in the same order.
    unsigned seed = 54321;
    for (;;) {
        const size_t length = 20 + Next(seed) % 81;
        std::string line;
        // Counts characters, not bytes, since an Arabic or Hebrew letter takes two bytes in the
        // text.
        size_t chars = 0;
        while (chars < length) {
            if (chars) line += ' ', ++chars;
            const ScriptWord& w = words[Next(seed) % words.size()];
            line += latin ? w.LatinUtf8 : w.Utf8;
            chars += w.Chars.size();
        }
        // Only whole lines are added, so the end of the text never splits a two-byte letter. As a
        // word and its twin have equal byte lengths, both variants stop at the same line.
        if (text.size() + line.size() + 2 > bytes) break;
        text += line + "\r\n";
    }
    if (text.size() + 2 <= bytes) text += std::string(bytes - text.size() - 2, 'x') + "\r\n";
    text.resize(bytes);
    return text;
}

} // namespace

void WriteTextFile(const std::wstring& path, size_t bytes, TextShape shape) {
    WIN32_FILE_ATTRIBUTE_DATA info;
    // Only the size is compared, not the content. After a change to a generator, existing files
    // must be deleted or they stay in use with the old text.
    if (GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &info) &&
        ((static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow) == bytes)
        return;
    const std::string text = shape == TextShape::MixedScripts   ? ScriptText(bytes, false)
                             : shape == TextShape::LatinScripts ? ScriptText(bytes, true)
                                                                : AsciiText(bytes, shape);
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "cannot create %ls\n", path.c_str());
        ExitProcess(2);
    }
    DWORD written = 0;
    // The length is passed as a DWORD, so a text must be smaller than 4 GB. A short write counts
    // as a failure; the file it leaves has the wrong size, so the next run writes it anew.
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

// Both entries must keep the same byte count, or the two texts no longer match line for line.
const std::vector<OpenFile>& ScriptFiles() {
    constexpr size_t MB = size_t(1) << 20;
    static const std::vector<OpenFile> files = {
        {"mixed10MB", "10 MB of mixed Arabic, Hebrew and Latin lines", L"mixed10mb.txt", 10 * MB,
         TextShape::MixedScripts},
        {"latin10MB", "the same in Latin letters", L"latin10mb.txt", 10 * MB, TextShape::LatinScripts},
    };
    return files;
}

std::wstring PathIn(const std::wstring& dir, const OpenFile& file) { return dir + L"\\" + file.Name; }
std::wstring EmptyFile(const std::wstring& dir) { return dir + L"\\empty.txt"; }
std::wstring SmallFile(const std::wstring& dir) { return dir + L"\\text1kb.txt"; }

void WriteOpenFiles(const std::wstring& dir) {
    // The result is not checked because the directory may already exist. If it could not be made,
    // the first file fails to open and WriteTextFile ends the process.
    CreateDirectoryW(dir.c_str(), nullptr);
    WriteTextFile(EmptyFile(dir), 0);
    WriteTextFile(SmallFile(dir), 1024);
    for (const OpenFile& f : OpenFiles()) WriteTextFile(PathIn(dir, f), f.Bytes, f.Shape);
    for (const OpenFile& f : ScriptFiles()) WriteTextFile(PathIn(dir, f), f.Bytes, f.Shape);
}

namespace {

// Edits the calling thread's key table, which GetKeyState and TranslateMessage read; posted key
// messages do not update it. Bit 0x80 means held, and the other bits, such as the toggle state,
// are kept. `vk` is set last, so it wins over `ctrl` when it is itself a Ctrl key.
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

// These keys share scan codes with the numeric keypad, and the extended bit tells the two apart.
bool IsExtendedKey(WORD vk) {
    switch (vk) {
    case VK_INSERT: case VK_DELETE: case VK_HOME: case VK_END: case VK_PRIOR: case VK_NEXT:
    case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN: return true;
    default: return false;
    }
}

} // namespace

// The target must belong to the calling thread, since both the key table and Pump are that
// thread's own. The key table is set before each message is posted and pumped, so handlers see the
// state that goes with it.
void PressKey(HWND target, unsigned short vk, bool ctrl) {
    const UINT scan = MapVirtualKeyW(vk, MAPVK_VK_TO_VSC);
    LPARAM down = 1 | (static_cast<LPARAM>(scan & 0xFF) << 16);
    if (IsExtendedKey(vk)) down |= LPARAM(1) << 24;
    // Bits 30 and 31 mark a key that was down and is now released. For VK_DOWN, scan code 0x50,
    // the press is 0x01500001 and the release 0xC1500001.
    const LPARAM up = down | (LPARAM(1) << 30) | (LPARAM(1) << 31);
    SetKeys(vk, true, ctrl);
    PostMessageW(target, WM_KEYDOWN, vk, down);
    Pump();
    SetKeys(vk, false, ctrl);
    PostMessageW(target, WM_KEYUP, vk, up);
    Pump();
    SetKeys(vk, false, false);
}

// The unit is chosen before rounding, so 0.9996 prints as "1000 us" and not as "1.0 ms".
std::string FormatMs(double ms) {
    char buffer[32];
    if (ms >= 100) std::snprintf(buffer, sizeof buffer, "%.0f ms", ms);
    else if (ms >= 1) std::snprintf(buffer, sizeof buffer, "%.1f ms", ms);
    else std::snprintf(buffer, sizeof buffer, "%.0f us", ms * 1000);
    return buffer;
}

// Fields are written as they are, so none may contain "|" or a line break.
void Row(const std::string& benchmark, const std::string& candidate, const std::string& median, double ratio,
         const std::string& goal, int met) {
    char r[32] = "-";
    if (ratio >= 0) std::snprintf(r, sizeof r, "%.2f", ratio);
    std::printf("ROW|%s|%s|%s|%s|%s|%s\n", benchmark.c_str(), candidate.c_str(), median.c_str(), r, goal.c_str(),
                met < 0 ? "-" : met ? "yes" : "no");
    // Sends the row out at once, so that it is not lost in the buffer of a redirected output if
    // the program ends abruptly.
    std::fflush(stdout);
}

// The first match wins, and the name must be followed directly by "=", so "--rounds2=7" does not
// match "--rounds". "--dir=" gives an empty string, not the fallback.
std::wstring TextArg(int argc, wchar_t** argv, const wchar_t* name, const std::wstring& fallback) {
    const size_t n = std::wcslen(name);
    for (int i = 1; i < argc; ++i)
        if (std::wcsncmp(argv[i], name, n) == 0 && argv[i][n] == L'=') return argv[i] + n + 1;
    return fallback;
}

int IntArg(int argc, wchar_t** argv, const wchar_t* name, int fallback) {
    std::wstring text = TextArg(argc, argv, name, L"");
    // A missing or empty value gives the fallback unchanged. Anything else is raised to at least
    // 1, so "0" and text that is not a number both give 1.
    return text.empty() ? fallback : std::max(1, _wtoi(text.c_str()));
}

// Matches the whole argument, so a name followed by "=value" does not count.
bool HasArg(int argc, wchar_t** argv, const wchar_t* name) {
    for (int i = 1; i < argc; ++i)
        if (std::wcscmp(argv[i], name) == 0) return true;
    return false;
}

} // namespace bench
