// Pemblin opening text files, from the file chosen to the text shown:
// in-process, on the real main form, the steps the open action runs once the
// dialog has returned (load into the memo, record the file, make it
// current) and then the memo's paint. Files: 1, 10 and 100 MB of lines, 1
// and 50 MB on one line (bench::OpenFiles).
//
// The floor is what no viewer can skip: reading the file's bytes and
// decoding them into the text the memo holds (ReadFileBytes and
// DecodeTextCRLF, as the memo's loader does). Beside it, for the sizes they
// take in reasonable time: the native EDIT control with the memo's very
// styles, size and font taking the same text (what the memo was before it
// became a view of our own) and Wine's notepad opening the file (measured by
// startup_bench notepad-open, passed in). Candidates take turns within each
// round.
//
// Then the keys in the 100 MB text against a 1 KB one, each timed with its
// repaint: Ctrl+End from the top, Page Down from the top, and typing a
// character at the top (the first keystroke apart; the text then needs room
// to grow).
//
// `scripts`: 10 MB of lines mixing Arabic, Hebrew and Latin words against
// the same text in Latin letters (same lines, characters and bytes): opening
// each, against the floor of the mixed file, and paging through each from
// the top, Page Down after Page Down, each with its repaint.
//
// The peak working set is measured by `peak`, in a process of its own that
// only opens one file (or, with --floor, only reads and decodes it), and
// passed in: GetProcessMemoryInfo's peak after the load minus the working
// set just before it.
//
//   open_bench files --dir=DIR                  writes the text files
//   open_bench open --dir=DIR --rounds=N --rounds10=M --rounds100=K [--keys=R]
//                   [--notepad-KEY=TEXT ...] [--peak-floor=BYTES --peak-pemblin=BYTES]
//   open_bench scripts --dir=DIR --rounds10=M [--pages=P]
//   open_bench peak --file=PATH [--floor]       prints VALUE|peak-pemblin|BYTES (peak-floor)
//   open_bench profile --dir=DIR [--mb=4]       where the edit control's time goes
#include <windows.h>
#include <oleacc.h>
#include <psapi.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "BenchCommon.h"
#include "mrudemo/Main.h"
#include "vcl/core/TextBuffer.h"

using bench::Median;
using bench::NowMs;

namespace {

const wchar_t* const kBenchKey = L"Software\\VclBench\\Open";

// The goals.
constexpr double kOpenGoal = 1.5;      // open time, times the floor's
constexpr double kPeakGoal = 3.5;      // peak working set, times the file's size
constexpr double kKeyGoal = 1.2;       // a key in the big text, times in the small one
constexpr double kPageGoal = 2.0;      // a page of mixed scripts, times a page of Latin letters
// The native EDIT control is measured up to this size of lines: 10 MB takes
// it about 12 s, and its time grows with the size.
constexpr size_t kEditPeerMaxBytes = size_t(10) << 20;
// Repetitions of each key per text and round.
constexpr int kKeyReps = 11;
// Page Down presses per text and round, from the top.
constexpr int kPageReps = 25;

// The native multi-line edit control's styles for the memo's settings in
// Pemblin's form (word wrap, vertical scroll bar).
constexpr DWORD kMemoEditStyle =
    WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | ES_LEFT;

// A top-level window holding one bare EDIT control made like `model`: the
// same class styles, extended styles, client size and font.
struct FloorEdit {
    HWND Frame = nullptr;
    HWND Edit = nullptr;

    FloorEdit(HWND model, DWORD style, DWORD exStyle) {
        Frame = CreateWindowExW(0, L"STATIC", L"floor", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 800, 300, 400, 300,
                                nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        RECT w;
        GetWindowRect(model, &w);
        Edit = CreateWindowExW(exStyle, L"EDIT", L"", style, 0, 0, w.right - w.left, w.bottom - w.top, Frame,
                               nullptr, GetModuleHandleW(nullptr), nullptr);
        SendMessageW(Edit, WM_SETFONT, SendMessageW(model, WM_GETFONT, 0, 0), FALSE);
        SendMessageW(Edit, EM_LIMITTEXT, 0, 0);  // room for everything, as the memo makes
        UpdateWindow(Frame);
        bench::Pump();
    }
    ~FloorEdit() { DestroyWindow(Frame); }
    FloorEdit(const FloorEdit&) = delete;
    FloorEdit& operator=(const FloorEdit&) = delete;
    void Clear() {
        SetWindowTextW(Edit, L"");
        UpdateWindow(Edit);
        bench::Pump();
    }
    // Sets and paints the text; returns the milliseconds of both together
    // and, in `setMs`, those of WM_SETTEXT alone.
    double Show(const std::wstring& text, double& setMs) {
        const double t0 = NowMs();
        SendMessageW(Edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        const double t1 = NowMs();
        UpdateWindow(Edit);
        GdiFlush();
        const double t2 = NowMs();
        setMs = t1 - t0;
        return t2 - t0;
    }
};

struct OpenSamples {
    std::vector<double> floor, read, decode, index, total, load, record, paint, edit, editSet;
};

double NumberArg(int argc, wchar_t** argv, const wchar_t* name) {
    std::wstring text = bench::TextArg(argc, argv, name, L"");
    return text.empty() ? -1 : _wtof(text.c_str());
}

const bench::OpenFile& FileNamed(const std::string& key) {
    for (const bench::OpenFile& f : bench::OpenFiles())
        if (f.Key == key) return f;
    std::fprintf(stderr, "no benchmark file %s\n", key.c_str());
    ExitProcess(2);
}

// The text the keys are timed in, against the small file.
const char* const kKeysFile = "100MB";

std::wstring Widen(const std::string& s) { return std::wstring(s.begin(), s.end()); }

std::string Seconds(double ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f s", ms / 1000);
    return text;
}

// Notepad's figure as startup_bench notepad-open passed it: milliseconds,
// ">LIMIT" (stopped) or "~ESTIMATE" (not tried); `ms` is the time when
// measured, else -1.
std::string NotepadCell(const std::wstring& value, double& ms) {
    ms = -1;
    if (value.empty()) return "not run";
    if (value[0] == L'>') return "> " + Seconds(_wtof(value.c_str() + 1)) + " (stopped)";
    if (value[0] == L'~') return "not run (est. " + Seconds(_wtof(value.c_str() + 1)) + ")";
    ms = _wtof(value.c_str());
    return bench::FormatMs(ms);
}

void ClearMemo(TfrmMain* form) {
    form->meText->Lines().Clear();
    UpdateWindow(form->meText->Handle());
    bench::Pump();
}

std::string MB(double bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f MB", bytes / (1 << 20));
    return text;
}

// The open rows of one file.
bool OpenOne(TfrmMain* form, FloorEdit& edit, const std::wstring& dir, const bench::OpenFile& f, int rounds,
             const std::wstring& notepadValue) {
    HWND memo = form->meText->Handle();
    const String name = FromW(bench::PathIn(dir, f).c_str());
    const bool editPeer = f.Shape == bench::TextShape::Lines && f.Bytes <= kEditPeerMaxBytes;
    std::wstring editText;
    if (editPeer) editText = WStr(DecodeTextCRLF(ReadFileBytes(name)));
    OpenSamples s;
    for (int round = -1; round < rounds; ++round) {  // round -1 warms up
        ClearMemo(form);

        // The floor: what the memo's loader cannot do without.
        const double f0 = NowMs();
        size_t length = 0;
        double f1, f2, f3, indexMs;
        {
            std::vector<uint8_t> bytes = ReadFileBytes(name);
            f1 = NowMs();
            String text = DecodeTextCRLF(bytes);
            f2 = NowMs();
            length = text.size();
            { std::vector<uint8_t> drop = std::move(bytes); }  // the loader lets the bytes go too
            f3 = NowMs();
            // Not part of the floor: what indexing the lines costs, for the
            // breakdown of the memo's time.
            TTextBuffer buffer;
            buffer.Assign(std::move(text));
            indexMs = NowMs() - f3;
        }

        // What actOpenFileExecute does after the dialog, then the paint.
        const double start = NowMs();
        form->meText->Lines().LoadFromFile(name);
        const double loaded = NowMs();
        form->MRUFiles1->AddFile(name);
        form->MRUPopupMenu1->SetCurrentFile(name);
        const double recorded = NowMs();
        UpdateWindow(memo);
        GdiFlush();
        const double shown = NowMs();
        bench::Pump();
        if (static_cast<size_t>(GetWindowTextLengthW(memo)) != length) {
            std::fprintf(stderr, "the memo holds %d characters instead of %zu\n", GetWindowTextLengthW(memo), length);
            return false;
        }

        double editMs = -1, editSet = 0;
        if (editPeer) {
            edit.Clear();
            editMs = edit.Show(editText, editSet);
        }
        if (round < 0) continue;
        s.floor.push_back(f3 - f0);
        s.read.push_back(f1 - f0);
        s.decode.push_back(f2 - f1);
        s.index.push_back(indexMs);
        s.total.push_back(shown - start);
        s.load.push_back(loaded - start);
        s.record.push_back(recorded - loaded);
        s.paint.push_back(shown - recorded);
        if (editPeer) s.edit.push_back(editMs), s.editSet.push_back(editSet);
        std::fprintf(stderr, "%s round %d/%d: floor %.0f ms, Pemblin %.0f ms%s\n", f.Label.c_str(), round + 1, rounds,
                     f3 - f0, shown - start,
                     editPeer ? (", native EDIT " + std::to_string(static_cast<int>(editMs)) + " ms").c_str() : "");
    }
    edit.Clear();
    ClearMemo(form);

    const double total = Median(s.total), fl = Median(s.floor), load = Median(s.load);
    std::printf("\nPemblin opening %s (%d rounds, medians): total %.1f ms\n", f.Label.c_str(), rounds, total);
    std::printf("  floor: reading %.1f ms + decoding %.1f ms = %.1f ms\n", Median(s.read), Median(s.decode), fl);
    std::printf("  LoadFromFile            %10.1f ms   (beyond the floor: %.1f ms; indexing the lines alone: %.1f ms)\n",
                load, load - fl, Median(s.index));
    // The list's lock lets pending paints through while it waits, so the
    // memo's paint mostly falls into the recording.
    std::printf("  recording (AddFile) and painting %.1f ms + %.1f ms\n", Median(s.record), Median(s.paint));
    if (editPeer)
        std::printf("native EDIT: %.1f ms (WM_SETTEXT %.1f ms, paint %.1f ms)\n", Median(s.edit), Median(s.editSet),
                    Median(s.edit) - Median(s.editSet));

    const std::string bm = "open " + f.Label + " to text shown (" + std::to_string(rounds) + " rounds)";
    double notepadMs;
    const std::string notepad = NotepadCell(notepadValue, notepadMs);
    bench::Row(bm, "floor (read + decode)", bench::FormatMs(fl), 1.0, "-", -1);
    // Notepad not measured counts as slower only when it was stopped or
    // estimated past the limit, which is far above any time here.
    const bool beatsNotepad = notepadMs >= 0 ? total < notepadMs : !notepadValue.empty();
    bench::Row(bm, "Pemblin", bench::FormatMs(total), total / fl, "<= 1.5, < notepad",
               total / fl <= kOpenGoal && beatsNotepad);
    if (editPeer) {
        bench::Row(bm, "native EDIT, same text", bench::FormatMs(Median(s.edit)), Median(s.edit) / fl, "-", -1);
    } else {
        bench::Row(bm, "native EDIT, same text",
                   f.Shape == bench::TextShape::OneLine ? "not run (one line: time ~ length^2)"
                                                        : "not run (est. > 100 s from 10 MB)",
                   -1, "-", -1);
    }
    bench::Row(bm, "Wine notepad (file start - empty start)", notepad, notepadMs >= 0 ? notepadMs / fl : -1, "-", -1);
    return true;
}

// The milliseconds of one key in the memo, its repaint included.
double TimeKey(HWND memo, WORD vk, bool ctrl) {
    const double t0 = NowMs();
    bench::PressKey(memo, vk, ctrl);
    UpdateWindow(memo);
    GdiFlush();
    return NowMs() - t0;
}

struct KeySamples {
    std::vector<double> end, pageDown, firstChar, typing;
};

// Whether position pos of the memo is shown (its point inside the client
// area).
bool Shown(HWND memo, int pos) {
    const LRESULT p = SendMessageW(memo, EM_POSFROMCHAR, static_cast<WPARAM>(pos), 0);
    if (p == -1) return false;
    RECT r;
    GetClientRect(memo, &r);
    const POINT pt{static_cast<short>(LOWORD(p)), static_cast<short>(HIWORD(p))};
    return PtInRect(&r, pt);
}

// The keys in the text of `file`, kKeyReps times each; false when a key did
// not do what it should (then the times would mean nothing).
bool KeysIn(TfrmMain* form, const String& file, KeySamples& s) {
    HWND memo = form->meText->Handle();
    form->meText->Lines().LoadFromFile(file);
    UpdateWindow(memo);
    bench::Pump();
    SetForegroundWindow(form->Handle());
    form->meText->SetFocus();
    bench::Pump();
    const int length = GetWindowTextLengthW(memo);
    for (int i = 0; i < kKeyReps; ++i) {
        bench::PressKey(memo, VK_HOME, true);
        UpdateWindow(memo);
        s.end.push_back(TimeKey(memo, VK_END, true));
        DWORD from = 0, to = 0;
        SendMessageW(memo, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
        if (from != static_cast<DWORD>(length) || to != from || !Shown(memo, length - 1)) {
            std::fprintf(stderr, "Ctrl+End: caret at %lu..%lu of %d, end shown %d\n", from, to, length,
                         Shown(memo, length - 1));
            return false;
        }
    }
    for (int i = 0; i < kKeyReps; ++i) {
        bench::PressKey(memo, VK_HOME, true);
        UpdateWindow(memo);
        s.pageDown.push_back(TimeKey(memo, VK_NEXT, false));
        if (Shown(memo, 0)) {
            std::fprintf(stderr, "Page Down did not scroll\n");
            return false;
        }
    }
    bench::PressKey(memo, VK_HOME, true);
    UpdateWindow(memo);
    s.firstChar.push_back(TimeKey(memo, 'X', false));
    for (int i = 0; i < kKeyReps; ++i) s.typing.push_back(TimeKey(memo, 'X', false));
    if (GetWindowTextLengthW(memo) != length + kKeyReps + 1) {
        std::fprintf(stderr, "typing: %d characters instead of %d\n", GetWindowTextLengthW(memo),
                     length + kKeyReps + 1);
        return false;
    }
    ClearMemo(form);
    return true;
}

bool Keys(TfrmMain* form, const std::wstring& dir, int rounds) {
    const String small = FromW(bench::SmallFile(dir).c_str());
    const bench::OpenFile& bigFile = FileNamed(kKeysFile);
    const String big = FromW(bench::PathIn(dir, bigFile).c_str());
    KeySamples s[2];
    for (int round = 0; round < rounds; ++round) {
        if (!KeysIn(form, small, s[0]) || !KeysIn(form, big, s[1])) return false;
        std::fprintf(stderr, "keys round %d/%d done\n", round + 1, rounds);
    }
    const std::string reps = std::to_string(rounds) + " x " + std::to_string(kKeyReps);
    struct Op {
        std::string Name;
        std::vector<double> KeySamples::*Samples;
        bool Goal;
    };
    const Op ops[] = {
        {"Ctrl+End from the top, repaint included (" + reps + ")", &KeySamples::end, true},
        {"Page Down from the top, repaint included (" + reps + ")", &KeySamples::pageDown, true},
        {"typing a character, steady state, repaint included (" + reps + ")", &KeySamples::typing, true},
        {"typing the first character after the load (" + std::to_string(rounds) + ")", &KeySamples::firstChar,
         false},
    };
    for (const Op& op : ops) {
        const double a = Median(s[0].*op.Samples), b = Median(s[1].*op.Samples);
        bench::Row(op.Name, "1 KB text", bench::FormatMs(a), 1.0, "-", -1);
        bench::Row(op.Name, bigFile.Label + " text", bench::FormatMs(b), b / a, op.Goal ? "<= 1.2" : "-",
                   op.Goal ? b / a <= kKeyGoal : -1);
    }
    return true;
}

// Opens `name` as the open action does and paints; the milliseconds, or -1
// when the memo does not hold the text's `length` characters afterwards.
double TimeOpen(TfrmMain* form, const String& name, size_t length) {
    HWND memo = form->meText->Handle();
    const double start = NowMs();
    form->meText->Lines().LoadFromFile(name);
    form->MRUFiles1->AddFile(name);
    form->MRUPopupMenu1->SetCurrentFile(name);
    UpdateWindow(memo);
    GdiFlush();
    const double shown = NowMs();
    bench::Pump();
    return static_cast<size_t>(GetWindowTextLengthW(memo)) == length ? shown - start : -1;
}

// The milliseconds of reading and decoding `name`; its length in `length`.
double TimeFloor(const String& name, size_t& length) {
    const double f0 = NowMs();
    std::vector<uint8_t> bytes = ReadFileBytes(name);
    String text = DecodeTextCRLF(bytes);
    { std::vector<uint8_t> drop = std::move(bytes); }
    const double f1 = NowMs();
    length = text.size();
    return f1 - f0;
}

// Page Down kPageReps times from the top of the text loaded, each timed
// with its repaint; false when a press did not move the caret down.
bool Pages(TfrmMain* form, std::vector<double>& samples) {
    HWND memo = form->meText->Handle();
    SetForegroundWindow(form->Handle());
    form->meText->SetFocus();
    bench::PressKey(memo, VK_HOME, true);
    UpdateWindow(memo);
    bench::Pump();
    DWORD before = 0;
    for (int i = 0; i < kPageReps; ++i) {
        samples.push_back(TimeKey(memo, VK_NEXT, false));
        DWORD from = 0, to = 0;
        SendMessageW(memo, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
        if (from <= before) {
            std::fprintf(stderr, "Page Down %d left the caret at %lu\n", i + 1, from);
            return false;
        }
        before = from;
    }
    return true;
}

// Opening and paging through the mixed-script text and its Latin twin, the
// two taking turns in every round.
bool Scripts(TfrmMain* form, const std::wstring& dir, int rounds, int pageRounds) {
    const std::vector<bench::OpenFile>& files = bench::ScriptFiles();
    std::vector<double> floors[2], opens[2], pages[2];
    for (int round = -1; round < rounds; ++round) {  // round -1 warms up
        for (size_t i = 0; i < 2; ++i) {
            const String name = FromW(bench::PathIn(dir, files[i]).c_str());
            ClearMemo(form);
            size_t length = 0;
            const double fl = TimeFloor(name, length);
            const double open = TimeOpen(form, name, length);
            if (open < 0) {
                std::fprintf(stderr, "%s: the memo does not hold the text\n", files[i].Label.c_str());
                return false;
            }
            if (round >= 0) floors[i].push_back(fl), opens[i].push_back(open);
            if (round >= 0 && round < pageRounds && !Pages(form, pages[i])) return false;
            std::fprintf(stderr, "%s round %d/%d: floor %.0f ms, Pemblin %.0f ms\n", files[i].Label.c_str(),
                         round + 1, rounds, fl, open);
        }
    }
    ClearMemo(form);

    const double fl = Median(floors[0]);
    std::printf("\nmixed scripts: floor %.1f ms (Latin twin's %.1f ms), open %.1f ms (Latin twin %.1f ms), "
                "Page Down %.2f ms (Latin twin %.2f ms)\n",
                fl, Median(floors[1]), Median(opens[0]), Median(opens[1]), Median(pages[0]), Median(pages[1]));
    const std::string bm = "open " + files[0].Label + " (" + std::to_string(rounds) + " rounds)";
    bench::Row(bm, "floor (read + decode)", bench::FormatMs(fl), 1.0, "-", -1);
    bench::Row(bm, "Pemblin", bench::FormatMs(Median(opens[0])), Median(opens[0]) / fl, "<= 1.5",
               Median(opens[0]) / fl <= kOpenGoal);
    bench::Row(bm, "Pemblin, " + files[1].Label, bench::FormatMs(Median(opens[1])), Median(opens[1]) / fl, "-", -1);
    const std::string pm = "Page Down through " + files[0].Label + ", repaint included (" +
                           std::to_string(pageRounds) + " x " + std::to_string(kPageReps) + ")";
    const double latin = Median(pages[1]), mixed = Median(pages[0]);
    bench::Row(pm, files[1].Label, bench::FormatMs(latin), 1.0, "-", -1);
    bench::Row(pm, "mixed scripts", bench::FormatMs(mixed), mixed / latin, "<= 2", mixed / latin <= kPageGoal);
    return true;
}

int Open(int argc, wchar_t** argv) {
    const std::wstring dir = bench::TextArg(argc, argv, L"--dir", L"");
    const int rounds1 = bench::IntArg(argc, argv, L"--rounds", 7);
    const int rounds10 = bench::IntArg(argc, argv, L"--rounds10", 5);
    const int rounds100 = bench::IntArg(argc, argv, L"--rounds100", 3);
    const int keyRounds = bench::IntArg(argc, argv, L"--keys", 2);
    bench::WriteOpenFiles(dir);
    RegDeleteTreeW(HKEY_CURRENT_USER, kBenchKey);

    Application->Initialize();
    Application->CreateForm(frmMain);
    TfrmMain* form = frmMain;
    form->MRUFiles1->SetKeyName(FromW(kBenchKey));
    form->Show();
    bench::Pump();
    HWND memo = form->meText->Handle();
    // An assistive tool's connection to the memo, held over every row, as a
    // screen reader holds one: the rows are timed with it in place.
    IAccessible* client = nullptr;
    AccessibleObjectFromWindow(memo, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                               reinterpret_cast<void**>(&client));
    std::printf("accessible client on the memo: %s\n", client ? "connected" : "none");
    int status = 0;
    {
        FloorEdit edit(memo, kMemoEditStyle, static_cast<DWORD>(GetWindowLongPtrW(memo, GWL_EXSTYLE)));
        for (const bench::OpenFile& f : bench::OpenFiles()) {
            const int rounds = f.Bytes >= (size_t(50) << 20) ? rounds100 : f.Bytes >= (size_t(10) << 20) ? rounds10 : rounds1;
            const std::wstring notepad = bench::TextArg(argc, argv, (L"--notepad-" + Widen(f.Key)).c_str(), L"");
            if (!OpenOne(form, edit, dir, f, rounds, notepad)) {
                status = 1;
                break;
            }
        }
    }
    if (status == 0) {
        const bench::OpenFile& big = FileNamed(kKeysFile);
        const double floorPeak = NumberArg(argc, argv, L"--peak-floor");
        const double peak = NumberArg(argc, argv, L"--peak-pemblin");
        const std::string bm = "peak working set opening " + big.Label + " (own process, minus before)";
        auto cell = [&big](double bytes) {
            char text[64];
            std::snprintf(text, sizeof text, "%s = %.2f x file", MB(bytes).c_str(), bytes / static_cast<double>(big.Bytes));
            return std::string(text);
        };
        if (floorPeak > 0) bench::Row(bm, "floor (read + decode)", cell(floorPeak), 1.0, "-", -1);
        if (peak > 0)
            bench::Row(bm, "Pemblin", cell(peak), floorPeak > 0 ? peak / floorPeak : -1, "<= 3.5 x file",
                       peak / static_cast<double>(big.Bytes) <= kPeakGoal);
        if (!Keys(form, dir, keyRounds)) status = 1;
    }

    delete frmMain;
    frmMain = nullptr;
    bench::Pump();
    if (client) client->Release();
    RegDeleteTreeW(HKEY_CURRENT_USER, kBenchKey);
    return status;
}

// The mixed-script rows, in a process of their own (scripts/bench.sh runs
// them after the open rows, or alone for a quick rerun).
int ScriptsOnly(int argc, wchar_t** argv) {
    const std::wstring dir = bench::TextArg(argc, argv, L"--dir", L"");
    bench::WriteOpenFiles(dir);
    RegDeleteTreeW(HKEY_CURRENT_USER, kBenchKey);
    Application->Initialize();
    Application->CreateForm(frmMain);
    frmMain->MRUFiles1->SetKeyName(FromW(kBenchKey));
    frmMain->Show();
    bench::Pump();
    const bool ok = Scripts(frmMain, dir, bench::IntArg(argc, argv, L"--rounds10", 3),
                            bench::IntArg(argc, argv, L"--pages", 2));
    delete frmMain;
    frmMain = nullptr;
    bench::Pump();
    RegDeleteTreeW(HKEY_CURRENT_USER, kBenchKey);
    return ok ? 0 : 1;
}

// Prints VALUE|peak-pemblin|BYTES (peak-floor with --floor): the process's
// peak working set after opening the file minus its working set just
// before. Run in a process of its own, so that nothing else has raised the
// peak.
int Peak(int argc, wchar_t** argv) {
    const String name = FromW(bench::TextArg(argc, argv, L"--file", L"").c_str());
    const bool floorOnly = bench::HasArg(argc, argv, L"--floor");
    auto counters = [] {
        PROCESS_MEMORY_COUNTERS c{};
        c.cb = sizeof c;
        GetProcessMemoryInfo(GetCurrentProcess(), &c, sizeof c);
        return c;
    };
    PROCESS_MEMORY_COUNTERS before{}, after{};
    size_t length = 0;
    if (floorOnly) {
        before = counters();
        std::vector<uint8_t> bytes = ReadFileBytes(name);
        String text = DecodeTextCRLF(bytes);
        bytes = std::vector<uint8_t>();
        after = counters();
        length = text.size();
    } else {
        Application->Initialize();
        Application->CreateForm(frmMain);
        frmMain->Show();
        bench::Pump();
        before = counters();
        frmMain->meText->Lines().LoadFromFile(name);
        UpdateWindow(frmMain->meText->Handle());
        GdiFlush();
        bench::Pump();
        after = counters();
        length = static_cast<size_t>(GetWindowTextLengthW(frmMain->meText->Handle()));
    }
    const double delta = static_cast<double>(after.PeakWorkingSetSize) - static_cast<double>(before.WorkingSetSize);
    std::printf("%s: %zu characters; working set before %s (peak so far %s), peak after %s: %s more\n",
                floorOnly ? "read + decode" : "Pemblin", length, MB(before.WorkingSetSize).c_str(),
                MB(before.PeakWorkingSetSize).c_str(), MB(after.PeakWorkingSetSize).c_str(), MB(delta).c_str());
    std::printf("VALUE|peak-%s|%.0f\n", floorOnly ? "floor" : "pemblin", delta);
    if (!floorOnly) {
        delete frmMain;
        frmMain = nullptr;
    }
    return length > 0 ? 0 : 1;
}

// Where the native control's time goes: the same text set into EDIT
// controls that differ in one setting each, for growing sizes, so that the
// growth (linear or not) and the cost of each setting show.
int Profile(int argc, wchar_t** argv) {
    const std::wstring dir = bench::TextArg(argc, argv, L"--dir", L"");
    const int maxMb = bench::IntArg(argc, argv, L"--mb", 4);
    bench::WriteOpenFiles(dir);
    const DWORD memoStyle = kMemoEditStyle;
    struct Variant {
        const char* Name;
        DWORD Style;
        bool NoRedraw;
    };
    const Variant variants[] = {
        {"memo styles (word wrap)", memoStyle, false},
        {"word wrap, WM_SETREDRAW off", memoStyle, true},
        {"no wrap (ES_AUTOHSCROLL)", memoStyle | ES_AUTOHSCROLL, false},
        {"no wrap + WS_HSCROLL (notepad)", memoStyle | ES_AUTOHSCROLL | WS_HSCROLL, false},
    };
    HWND frame = CreateWindowExW(0, L"STATIC", L"profile", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
    HFONT font = CreateFontW(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"MS Sans Serif");
    std::wstring all = WStr(DecodeText(ReadFileBytes(FromW(bench::PathIn(dir, FileNamed("10MB")).c_str()))));
    std::printf("%-34s %8s %12s %12s %12s\n", "EDIT variant", "MB", "set (ms)", "paint (ms)", "ms per MB");
    for (const Variant& v : variants) {
        for (int mb = 1; mb <= maxMb; mb *= 2) {
            std::wstring text = all.substr(0, static_cast<size_t>(mb) << 20);
            text.resize(text.rfind(L"\r\n") + 2);
            HWND edit = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"", v.Style, 0, 0, 318, 181, frame, nullptr,
                                        GetModuleHandleW(nullptr), nullptr);
            SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
            SendMessageW(edit, EM_LIMITTEXT, 0, 0);
            bench::Pump();
            const double t0 = NowMs();
            if (v.NoRedraw) SendMessageW(edit, WM_SETREDRAW, FALSE, 0);
            SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
            if (v.NoRedraw) {
                SendMessageW(edit, WM_SETREDRAW, TRUE, 0);
                InvalidateRect(edit, nullptr, TRUE);
            }
            const double t1 = NowMs();
            UpdateWindow(edit);
            GdiFlush();
            const double t2 = NowMs();
            std::printf("%-34s %8d %12.1f %12.1f %12.1f\n", v.Name, mb, t1 - t0, t2 - t1, (t2 - t0) / mb);
            std::fflush(stdout);
            DestroyWindow(edit);
            bench::Pump();
        }
    }
    DestroyWindow(frame);
    DeleteObject(font);
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring mode = argc > 1 ? argv[1] : L"";
    if (mode == L"files") {
        bench::WriteOpenFiles(bench::TextArg(argc, argv, L"--dir", L""));
        return 0;
    }
    if (mode == L"open") return Open(argc, argv);
    if (mode == L"peak") return Peak(argc, argv);
    if (mode == L"profile") return Profile(argc, argv);
    if (mode == L"scripts") return ScriptsOnly(argc, argv);
    std::fprintf(stderr, "usage: open_bench files|open|scripts|peak|profile --name=value...\n");
    return 2;
}
