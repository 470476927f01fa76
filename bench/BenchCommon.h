// Helpers shared by the benchmark programs: the clock, medians, a message
// pump, the test text files and the result rows that scripts/bench.sh
// gathers into its table.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct HWND__;  // HWND, without <windows.h>

namespace bench {

// Milliseconds on the performance counter. The counter has one time base
// for every process of the machine (under Wine too), so stamps taken by
// another program can be compared with it.
double NowMs();
// Milliseconds of `ticks` of the performance counter.
double TicksToMs(long long ticks);
double Median(std::vector<double> v);
// Handles every message waiting for this thread.
void Pump();

// Lines: lines of 20 to 100 characters ending in CR LF; OneLine: the same
// words and blanks without a single line break. MixedScripts: lines of 20 to
// 100 characters mixing Arabic, Hebrew and Latin words and numbers, in
// UTF-8; LatinScripts: the very same text with every Arabic and Hebrew
// letter replaced by a letter of Latin-1, which UTF-8 also writes in two
// bytes (same lines, same characters per line, same size).
enum class TextShape { Lines, OneLine, MixedScripts, LatinScripts };

// Writes `bytes` bytes of prose, the same text for the same size and shape
// on every run: plain ASCII for Lines and OneLine, UTF-8 for the scripts.
// Lines and the scripts end in CR LF; OneLine ends in a letter. Keeps an
// existing file of the right size.
void WriteTextFile(const std::wstring& path, size_t bytes, TextShape shape = TextShape::Lines);

// The files the open benchmarks open, in the order of their rows. Key names
// the file in program arguments and VALUE lines ("--notepad-line1MB=").
struct OpenFile {
    std::string Key;
    std::string Label;  // for the table: "1 MB of lines"
    std::wstring Name;
    size_t Bytes;
    TextShape Shape;
};
const std::vector<OpenFile>& OpenFiles();
// The mixed-script text and its Latin twin, for the open and paging rows
// that compare them (not in OpenFiles(): no notepad or native EDIT runs).
const std::vector<OpenFile>& ScriptFiles();
std::wstring PathIn(const std::wstring& dir, const OpenFile& file);
// Writes the empty file, a 1 KB text (the small text the key benchmarks
// compare with) and every OpenFiles() and ScriptFiles() file that is
// missing.
void WriteOpenFiles(const std::wstring& dir);
std::wstring EmptyFile(const std::wstring& dir);
std::wstring SmallFile(const std::wstring& dir);

// Presses the key `vk` in `target` as the keyboard would: WM_KEYDOWN (and
// the WM_CHAR that TranslateMessage makes of it) and WM_KEYUP through the
// thread's queue, with the keyboard state showing the key and, when `ctrl`,
// Ctrl held; handles every message that follows, paints included.
void PressKey(HWND__* target, unsigned short vk, bool ctrl = false);

// One row of the summary table. `ratio` < 0 and `met` < 0 print "-".
// The line starts with "ROW|" so that the script can pick the rows out of
// the program's other output.
void Row(const std::string& benchmark, const std::string& candidate, const std::string& median, double ratio,
         const std::string& goal, int met);
// "12.3 ms", "456 us" and the like.
std::string FormatMs(double ms);

// Integer argument `name` ("--rounds=7" style) or `fallback`.
int IntArg(int argc, wchar_t** argv, const wchar_t* name, int fallback);
// Text argument `name` ("--dir=C:\x") or `fallback`.
std::wstring TextArg(int argc, wchar_t** argv, const wchar_t* name, const std::wstring& fallback);
bool HasArg(int argc, wchar_t** argv, const wchar_t* name);

} // namespace bench
