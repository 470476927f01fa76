// Pemblin opening a 1 MB and a 10 MB text file, from the file chosen to the
// text shown: in-process, on the real main form, the steps the open action
// runs once the dialog has returned (load into the memo, record the file,
// make it current) and then the memo's paint. Compared with the floor, a
// bare EDIT control with the memo's very styles, size and font taking the
// same decoded text with WM_SETTEXT and painting it, and with Wine's
// notepad opening the same file (measured by startup_bench notepad-open and
// passed in). Pemblin and the floor take turns within each round.
//
//   open_bench files --dir=DIR                  writes the text files
//   open_bench open --dir=DIR --rounds=N --rounds10=M [--notepad-1MB=ms --notepad-10MB=ms]
//   open_bench profile --dir=DIR [--mb=4]       where the edit control's time goes
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "BenchCommon.h"
#include "mrudemo/Main.h"

using bench::Median;
using bench::NowMs;

namespace {

const wchar_t* const kBenchKey = L"Software\\VclBench\\Open";

std::wstring FileOf(const std::wstring& dir, int mb) { return dir + L"\\text" + std::to_wstring(mb) + L"mb.txt"; }

void WriteFiles(const std::wstring& dir) {
    CreateDirectoryW(dir.c_str(), nullptr);
    bench::WriteTextFile(dir + L"\\empty.txt", 0);
    bench::WriteTextFile(FileOf(dir, 1), 1 << 20);
    bench::WriteTextFile(FileOf(dir, 10), 10 << 20);
}

// A top-level window holding one bare EDIT control made like `model`: the
// same class styles, extended styles, client size and font.
struct FloorEdit {
    HWND Frame = nullptr;
    HWND Edit = nullptr;

    FloorEdit(HWND model, DWORD style, DWORD exStyle) {
        RECT r;
        GetClientRect(model, &r);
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
    std::vector<double> total, read, decode, load, record, paint, floor, floorSet;
};

double NumberArg(int argc, wchar_t** argv, const wchar_t* name) {
    std::wstring text = bench::TextArg(argc, argv, name, L"");
    return text.empty() ? -1 : _wtof(text.c_str());
}

int Open(int argc, wchar_t** argv) {
    const std::wstring dir = bench::TextArg(argc, argv, L"--dir", L"");
    const int rounds1 = bench::IntArg(argc, argv, L"--rounds", 7);
    const int rounds10 = bench::IntArg(argc, argv, L"--rounds10", 3);
    WriteFiles(dir);
    RegDeleteTreeW(HKEY_CURRENT_USER, kBenchKey);

    Application->Initialize();
    Application->CreateForm(frmMain);
    TfrmMain* form = frmMain;
    form->MRUFiles1->SetKeyName(FromW(kBenchKey));
    form->Show();
    bench::Pump();
    HWND memo = form->meText->Handle();
    FloorEdit floor(memo, static_cast<DWORD>(GetWindowLongPtrW(memo, GWL_STYLE)),
                    static_cast<DWORD>(GetWindowLongPtrW(memo, GWL_EXSTYLE)));

    struct Size {
        int Mb;
        int Rounds;
        double Notepad;
    };
    for (const Size& size : {Size{1, rounds1, NumberArg(argc, argv, L"--notepad-1MB")},
                             Size{10, rounds10, NumberArg(argc, argv, L"--notepad-10MB")}}) {
        const String name = FromW(FileOf(dir, size.Mb).c_str());
        const std::wstring decoded = WStr(DecodeText(ReadFileBytes(name)));
        OpenSamples s;
        for (int round = -1; round < size.Rounds; ++round) {  // round -1 warms up
            form->meText->Lines().Clear();
            UpdateWindow(memo);
            bench::Pump();

            double t0 = NowMs();
            std::vector<uint8_t> bytes = ReadFileBytes(name);
            double t1 = NowMs();
            String text = DecodeText(bytes);
            double t2 = NowMs();
            bytes.clear();
            bytes.shrink_to_fit();
            text.clear();
            text.shrink_to_fit();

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
            if (form->meText->Text().size() != decoded.size()) {
                std::fprintf(stderr, "the memo holds %zu characters instead of %zu\n", form->meText->Text().size(),
                             decoded.size());
                return 1;
            }

            floor.Clear();
            double floorSet = 0;
            const double floorMs = floor.Show(decoded, floorSet);
            if (round < 0) continue;
            s.read.push_back(t1 - t0);
            s.decode.push_back(t2 - t1);
            s.total.push_back(shown - start);
            s.load.push_back(loaded - start);
            s.record.push_back(recorded - loaded);
            s.paint.push_back(shown - recorded);
            s.floor.push_back(floorMs);
            s.floorSet.push_back(floorSet);
            std::fprintf(stderr, "%d MB round %d/%d: Pemblin %.0f ms, floor %.0f ms\n", size.Mb, round + 1,
                         size.Rounds, shown - start, floorMs);
        }
        const double total = Median(s.total), fl = Median(s.floor);
        const double read = Median(s.read), decode = Median(s.decode), load = Median(s.load);
        std::printf("\nPemblin opening %d MB (%d rounds, medians): total %.1f ms\n", size.Mb, size.Rounds, total);
        std::printf("  reading the bytes       %10.1f ms\n", read);
        std::printf("  decoding                %10.1f ms\n", decode);
        std::printf("  the memo (load - above) %10.1f ms   (LoadFromFile %.1f ms)\n", load - read - decode, load);
        std::printf("  recording (AddFile)     %10.1f ms\n", Median(s.record));
        std::printf("  painting                %10.1f ms\n", Median(s.paint));
        std::printf("floor, bare EDIT: %.1f ms (WM_SETTEXT %.1f ms, paint %.1f ms)\n", fl, Median(s.floorSet),
                    fl - Median(s.floorSet));
        const std::string bm = "open " + std::to_string(size.Mb) + " MB file to text shown (" +
                               std::to_string(size.Rounds) + " rounds)";
        bench::Row(bm, "floor (bare EDIT, same text)", bench::FormatMs(fl), 1.0, "-", -1);
        const bool beatsNotepad = size.Notepad < 0 || total < size.Notepad;
        bench::Row(bm, "Pemblin", bench::FormatMs(total), total / fl, "<= 1.2, < notepad",
                   total / fl <= 1.2 && beatsNotepad);
        if (size.Notepad >= 0)
            bench::Row(bm, "Wine notepad (file start - empty start)", bench::FormatMs(size.Notepad),
                       size.Notepad / fl, "-", -1);
    }
    delete frmMain;
    frmMain = nullptr;
    bench::Pump();
    RegDeleteTreeW(HKEY_CURRENT_USER, kBenchKey);
    return 0;
}

// Where the native control's time goes: the same text set into EDIT
// controls that differ in one setting each, for growing sizes, so that the
// growth (linear or not) and the cost of each setting show.
int Profile(int argc, wchar_t** argv) {
    const std::wstring dir = bench::TextArg(argc, argv, L"--dir", L"");
    const int maxMb = bench::IntArg(argc, argv, L"--mb", 4);
    WriteFiles(dir);
    const DWORD memoStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL |
                            ES_WANTRETURN | ES_LEFT;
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
    std::wstring all = WStr(DecodeText(ReadFileBytes(FromW(FileOf(dir, 10).c_str()))));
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
        WriteFiles(bench::TextArg(argc, argv, L"--dir", L""));
        return 0;
    }
    if (mode == L"open") return Open(argc, argv);
    if (mode == L"profile") return Profile(argc, argv);
    std::fprintf(stderr, "usage: open_bench files|open|profile --name=value...\n");
    return 2;
}
