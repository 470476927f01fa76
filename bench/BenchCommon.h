// Helpers shared by the benchmark programs: the clock, medians, a message
// pump, the test text files and the result rows that scripts/bench.sh
// gathers into its table.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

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

// Writes `bytes` bytes of plain ASCII prose with CR LF line breaks (lines of
// 20 to 100 characters), the same text for the same size on every run.
// Keeps an existing file of the right size.
void WriteTextFile(const std::wstring& path, size_t bytes);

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
