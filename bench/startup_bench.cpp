// Start-up to the first painted main window, measured from outside: this
// console program starts each candidate with CreateProcessW and stops the
// clock once the process shows a visible top-level window with nothing left
// to paint. The same test for every candidate, ours, the floor program and
// Wine's notepad, none of which is instrumented for it:
//
//   1. poll (every millisecond) for a visible top-level window of the
//      process;
//   2. send it WM_NULL and wait for the answer: the thread answers only
//      from its message loop, so its start-up code has run by then;
//   3. if the window or any of its descendants still has an update region,
//      its WM_PAINT is still to come: wait a millisecond and go to 2.
//
// "check" verifies this against the floor program, which knows when its
// first WM_PAINT ended, and shows how WaitForInputIdle compares.
//
//   startup_bench startup --rounds=N --floor=EXE [--floor-cc6=EXE] --ortavo=EXE --pemblin=EXE --notepad=EXE
//   startup_bench check --rounds=N --floor=EXE
//   startup_bench notepad-open --rounds=N --rounds10=M [--limit-s=30] --notepad=EXE --dir=DIR
//
// Candidates run in turn within each round, so that a busy machine slows
// them alike; each is closed (WM_CLOSE, killed after 30 s) before the next.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "BenchCommon.h"

using bench::Median;
using bench::NowMs;

namespace {

constexpr DWORD kLaunchTimeoutMs = 600000;  // a 10 MB file in notepad is slow

struct Process {
    PROCESS_INFORMATION Info{};
    double Start = 0;
    bool Started = false;

    explicit Process(const std::wstring& commandLine) {
        STARTUPINFOW si{};
        si.cb = sizeof si;
        std::wstring line = commandLine;
        Start = NowMs();
        Started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &Info);
        if (!Started) std::fprintf(stderr, "cannot start %ls (error %lu)\n", commandLine.c_str(), GetLastError());
    }
    ~Process() {
        if (!Started) return;
        CloseHandle(Info.hThread);
        CloseHandle(Info.hProcess);
    }
    bool Running() const { return WaitForSingleObject(Info.hProcess, 0) == WAIT_TIMEOUT; }
};

struct FindData {
    DWORD Pid;
    HWND Found;
};

BOOL CALLBACK FindVisible(HWND wnd, LPARAM param) {
    auto* data = reinterpret_cast<FindData*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(wnd, &pid);
    if (pid == data->Pid && IsWindowVisible(wnd)) {
        data->Found = wnd;
        return FALSE;
    }
    return TRUE;
}

HWND VisibleWindowOf(DWORD pid) {
    FindData data{pid, nullptr};
    EnumWindows(FindVisible, reinterpret_cast<LPARAM>(&data));
    return data.Found;
}

BOOL CALLBACK ChildNeedsPaint(HWND wnd, LPARAM param) {
    if (IsWindowVisible(wnd) && GetUpdateRect(wnd, nullptr, FALSE)) {
        *reinterpret_cast<bool*>(param) = true;
        return FALSE;
    }
    return TRUE;
}

// Whether a paint of the window or of a visible descendant is pending.
// GetUpdateRect without erasing sends nothing to the window.
bool NeedsPaint(HWND wnd) {
    if (GetUpdateRect(wnd, nullptr, FALSE)) return true;
    bool pending = false;
    EnumChildWindows(wnd, ChildNeedsPaint, reinterpret_cast<LPARAM>(&pending));
    return pending;
}

// Milliseconds from the start of the process until its first visible
// top-level window (returned in `wnd`) has appeared (`visible`) and been
// painted (the result); a negative result on failure.
double UntilPainted(Process& p, HWND& wnd, double* visible = nullptr, double limitMs = kLaunchTimeoutMs) {
    wnd = nullptr;
    while (!(wnd = VisibleWindowOf(p.Info.dwProcessId))) {
        if (!p.Running() || NowMs() - p.Start > limitMs) return -1;
        Sleep(1);
    }
    if (visible) *visible = NowMs() - p.Start;
    for (;;) {
        const double left = limitMs - (NowMs() - p.Start);
        DWORD_PTR ignored;
        if (left <= 0 ||
            !SendMessageTimeoutW(wnd, WM_NULL, 0, 0, SMTO_NORMAL, static_cast<UINT>(left) + 1, &ignored))
            return -1;
        if (!NeedsPaint(wnd)) return NowMs() - p.Start;
        Sleep(1);
    }
}

void Close(Process& p, HWND wnd) {
    if (!p.Started) return;
    if (wnd) PostMessageW(wnd, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(p.Info.hProcess, 30000) != WAIT_OBJECT_0) {
        std::fprintf(stderr, "process %lu did not end after WM_CLOSE; killed\n", p.Info.dwProcessId);
        TerminateProcess(p.Info.hProcess, 1);
        WaitForSingleObject(p.Info.hProcess, INFINITE);
    }
}

// One start of `commandLine` to its painted window; -1 on failure or when
// it takes longer than limitMs (the process is killed then: a program busy
// that long would not answer WM_CLOSE either).
double TimeStart(const std::wstring& commandLine, double limitMs = kLaunchTimeoutMs) {
    Process p(commandLine);
    if (!p.Started) return -1;
    HWND wnd = nullptr;
    double ms = UntilPainted(p, wnd, nullptr, limitMs);
    if (ms < 0 && p.Running()) {
        TerminateProcess(p.Info.hProcess, 1);
        WaitForSingleObject(p.Info.hProcess, INFINITE);
        return -1;
    }
    Close(p, wnd);
    return ms;
}

std::wstring Quoted(const std::wstring& path) { return L"\"" + path + L"\""; }

struct Candidate {
    std::string Name;
    std::wstring CommandLine;
    std::vector<double> Samples;
};

// Runs every candidate once per round, in turn. A failed start is tried once
// more (Wine now and then refuses a CreateProcessW with an internal error
// while the previous instance is still going away); a second failure ends
// the program, since the table would be meaningless without it.
void RunRounds(std::vector<Candidate>& candidates, int rounds) {
    for (Candidate& c : candidates) TimeStart(c.CommandLine);  // warm the file cache
    for (int round = 0; round < rounds; ++round) {
        for (Candidate& c : candidates) {
            double ms = TimeStart(c.CommandLine);
            if (ms < 0) {
                std::fprintf(stderr, "%s: no painted window; trying once more\n", c.Name.c_str());
                Sleep(500);
                ms = TimeStart(c.CommandLine);
            }
            if (ms < 0) {
                std::fprintf(stderr, "%s: no painted window\n", c.Name.c_str());
                ExitProcess(1);
            }
            c.Samples.push_back(ms);
        }
        std::fprintf(stderr, "round %d/%d done\n", round + 1, rounds);
    }
}

int Startup(int argc, wchar_t** argv) {
    const int rounds = bench::IntArg(argc, argv, L"--rounds", 9);
    std::vector<Candidate> c = {
        {"floor", Quoted(bench::TextArg(argc, argv, L"--floor", L"")), {}},
        {"Ortavo", Quoted(bench::TextArg(argc, argv, L"--ortavo", L"")), {}},
        {"Pemblin", Quoted(bench::TextArg(argc, argv, L"--pemblin", L"")), {}},
        {"notepad", Quoted(bench::TextArg(argc, argv, L"--notepad", L"C:\\windows\\system32\\notepad.exe")), {}},
    };
    const std::wstring floorCc6 = bench::TextArg(argc, argv, L"--floor-cc6", L"");
    if (!floorCc6.empty()) c.push_back({"floor + common controls 6", Quoted(floorCc6), {}});
    RunRounds(c, rounds);
    const double floor = Median(c[0].Samples);
    const double notepad = Median(c[3].Samples);
    std::printf("Start-up to the first painted window, %d rounds, medians (ms):", rounds);
    for (const Candidate& k : c) std::printf(" %s %.1f", k.Name.c_str(), Median(k.Samples));
    std::printf("\n");
    const std::string bm = "start-up to painted window (" + std::to_string(rounds) + " rounds)";
    bench::Row(bm, "floor (one window)", bench::FormatMs(floor), 1.0, "-", -1);
    if (c.size() > 4) {
        const double m = Median(c[4].Samples);
        bench::Row(bm, "floor + common controls 6 (manifest, InitCommonControlsEx)", bench::FormatMs(m), m / floor,
                   "-", -1);
    }
    for (int i = 1; i <= 2; ++i) {
        const double m = Median(c[i].Samples);
        std::printf("%s / notepad: %.2f\n", c[i].Name.c_str(), m / notepad);
        bench::Row(bm, c[i].Name, bench::FormatMs(m), m / floor, "<= 1.05", m / floor <= 1.05);
    }
    bench::Row(bm, "Wine notepad", bench::FormatMs(notepad), notepad / floor, "-", -1);
    return 0;
}

// The measurement against the floor's own record of its first paint, and
// WaitForInputIdle against the same record, in separate starts.
int Check(int argc, wchar_t** argv) {
    const int rounds = bench::IntArg(argc, argv, L"--rounds", 9);
    const std::wstring floor = Quoted(bench::TextArg(argc, argv, L"--floor", L""));
    std::vector<double> oursLate, idleLate, visibleEarly;
    auto paintEnd = [](Process& p, HWND wnd) {
        DWORD_PTR stamp = 0;
        SendMessageTimeoutW(wnd, WM_APP + 1, 0, 0, SMTO_NORMAL, 10000, &stamp);
        return stamp ? bench::TicksToMs(static_cast<long long>(stamp)) - p.Start : -1;
    };
    std::printf("%6s %14s %14s %14s %14s\n", "round", "visible (ms)", "painted (ms)", "paint end (ms)",
                "idle-paint (ms)");
    for (int round = 0; round < rounds; ++round) {
        double visible = 0, painted, end;
        {
            Process p(floor);
            HWND wnd = nullptr;
            painted = UntilPainted(p, wnd, &visible);
            end = paintEnd(p, wnd);
            Close(p, wnd);
        }
        double idleMinusPaint;
        {
            Process p(floor);
            WaitForInputIdle(p.Info.hProcess, kLaunchTimeoutMs);
            const double idle = NowMs() - p.Start;
            HWND wnd = nullptr;
            UntilPainted(p, wnd);
            idleMinusPaint = idle - paintEnd(p, wnd);
            Close(p, wnd);
        }
        std::printf("%6d %14.1f %14.1f %14.1f %14.1f\n", round + 1, visible, painted, end, idleMinusPaint);
        oursLate.push_back(painted - end);
        idleLate.push_back(idleMinusPaint);
        visibleEarly.push_back(end - visible);
    }
    std::printf("measured minus first paint end: median %.2f ms, min %.2f ms (never negative = never early)\n",
                Median(oursLate), *std::min_element(oursLate.begin(), oursLate.end()));
    std::printf("WaitForInputIdle minus first paint end: median %.2f ms, min %.2f ms\n", Median(idleLate),
                *std::min_element(idleLate.begin(), idleLate.end()));
    std::printf("first paint end minus window visible: median %.2f ms\n", Median(visibleEarly));
    const double minLate = *std::min_element(oursLate.begin(), oursLate.end());
    bench::Row("measurement check: painted minus the floor's paint end", "floor", bench::FormatMs(Median(oursLate)),
               -1, ">= 0 every round", minLate >= 0);
    return 0;
}

// Notepad has no hook inside: its time to open a file is its start with the
// file named on the command line, to its window painted with the text,
// minus its start on an empty file. Prints "VALUE|notepad-KEY|TEXT" lines
// for the open benchmark, TEXT being the milliseconds, ">LIMIT" when the
// first start with the file took longer than the limit (the process is
// killed then), or "~ESTIMATE" when the file was not tried because a
// smaller one of the same shape, scaled by size, would already take longer.
int NotepadOpen(int argc, wchar_t** argv) {
    const int rounds = bench::IntArg(argc, argv, L"--rounds", 7);
    const int rounds10 = bench::IntArg(argc, argv, L"--rounds10", 3);
    const double limitMs = 1000.0 * bench::IntArg(argc, argv, L"--limit-s", 30);
    const std::wstring notepad = Quoted(bench::TextArg(argc, argv, L"--notepad", L"C:\\windows\\system32\\notepad.exe"));
    const std::wstring dir = bench::TextArg(argc, argv, L"--dir", L"");
    bench::WriteOpenFiles(dir);
    const std::wstring emptyStart = notepad + L" " + Quoted(bench::EmptyFile(dir));
    auto marked = [](char mark, double ms) {
        char text[32];
        std::snprintf(text, sizeof text, "%c%.0f", mark, ms);
        return std::string(text);
    };
    // The last time measured per shape, for the estimates: {ms, bytes}.
    std::pair<double, size_t> last[2] = {{-1, 0}, {-1, 0}};
    for (const bench::OpenFile& f : bench::OpenFiles()) {
        const std::wstring start = notepad + L" " + Quoted(bench::PathIn(dir, f));
        auto& basis = last[f.Shape == bench::TextShape::Lines ? 0 : 1];
        std::string value;
        if (basis.first > limitMs) {
            value = marked('>', limitMs);  // a smaller file already took longer
        } else if (basis.first >= 0 && basis.first * static_cast<double>(f.Bytes) / basis.second > limitMs) {
            value = marked('~', basis.first * static_cast<double>(f.Bytes) / basis.second);
        } else {
            // The first start warms the file cache and tells whether the
            // file opens within the limit at all.
            const double first = TimeStart(start, limitMs);
            if (first < 0) {
                value = marked('>', limitMs);
                basis = {limitMs + 1, f.Bytes};
            } else {
                const int n = f.Bytes >= (size_t(10) << 20) ? rounds10 : rounds;
                std::vector<Candidate> c = {{"empty", emptyStart, {}}, {f.Key, start, {}}};
                RunRounds(c, n);
                const double empty = Median(c[0].Samples), full = Median(c[1].Samples);
                std::printf("notepad on an empty file %.1f ms, on %s %.1f ms (%d rounds): open %.1f ms\n", empty,
                            f.Label.c_str(), full, n, full - empty);
                char text[32];
                std::snprintf(text, sizeof text, "%.3f", full - empty);
                value = text;
                basis = {full - empty, f.Bytes};
            }
        }
        std::printf("VALUE|notepad-%s|%s\n", f.Key.c_str(), value.c_str());
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring mode = argc > 1 ? argv[1] : L"";
    if (mode == L"startup") return Startup(argc, argv);
    if (mode == L"check") return Check(argc, argv);
    if (mode == L"notepad-open") return NotepadOpen(argc, argv);
    std::fprintf(stderr, "usage: startup_bench startup|check|notepad-open --name=value...\n");
    return 2;
}
