// Pemblin's memo read through its UI Automation text pattern as a screen
// reader reads it line by line: a line range moved a line on and back
// (ITextRangeProvider::Move by TextUnit_Line), the line's text read after
// each move (GetText). The provider is called directly, as the system calls
// it in the program's process.
//
// The big texts are the 1 KB text repeated, so the steps in the middle of
// 100 MB read the very lines they read in the middle of 1 KB: only the
// size differs. The same on one line (its line breaks made blanks): 1 KB,
// and 50 MB, with the caret in the middle (the memo has laid the line out
// up to it) and with the caret and the view at the top, so the rows
// stepped over in the middle were never laid out.
//
//   uia_bench --dir=DIR --rounds=N
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchCommon.h"
#include "mrudemo/Main.h"
#include "vcl/UiaElement.h"
#include "vcl/core/LayoutRows.h"

using bench::Median;
using bench::NowMs;

namespace {

const wchar_t* const kBenchKey = L"Software\\VclBench\\Uia";
constexpr double kGoal = 1.2; // a step in the big text, times in the small one
// Line steps (one on, one back) per round.
constexpr int kSteps = 20000;

template <class I>
I* Query(IUnknown* unknown) {
    I* out = nullptr;
    if (unknown) unknown->QueryInterface(__uuidof(I), reinterpret_cast<void**>(&out));
    return out;
}

// A degenerate range at the caret, from the pattern's selection.
ITextRangeProvider* CaretRange(ITextProvider* text) {
    SAFEARRAY* selection = nullptr;
    if (FAILED(text->GetSelection(&selection)) || !selection) return nullptr;
    LONG first = 0;
    IUnknown* unknown = nullptr;
    SafeArrayGetElement(selection, &first, &unknown);
    SafeArrayDestroy(selection);
    ITextRangeProvider* range = Query<ITextRangeProvider>(unknown);
    if (unknown) unknown->Release();
    return range;
}

// Gives the memo `text` and times `rounds` rounds of line steps from the
// line at `pos`; the microseconds of one step (a move and a read) per
// round. With `caretThere` the caret goes to pos and the view to the caret
// (the memo lays its rows out up to there); else both stay at the top and
// the range is taken there before the rounds, untimed.
bool StepsIn(TfrmMain* form, String&& text, int pos, bool caretThere, int rounds, std::vector<double>& samples) {
    TMemo* memo = form->meText;
    const int length = static_cast<int>(text.size());
    memo->SetText(text);
    text = String();
    UpdateWindow(memo->Handle());
    bench::Pump();
    if (caretThere) {
        memo->SetSel(pos, pos);
        SendMessageW(memo->Handle(), EM_SCROLLCARET, 0, 0);
        UpdateWindow(memo->Handle());
        bench::Pump();
    }

    IUnknown* pattern = nullptr;
    memo->UiaElement()->GetPatternProvider(UIA_TextPatternId, &pattern);
    ITextProvider* provider = Query<ITextProvider>(pattern);
    if (pattern) pattern->Release();
    ITextRangeProvider* line = provider ? CaretRange(provider) : nullptr;
    if (provider) provider->Release();
    if (!line) {
        std::fprintf(stderr, "no text pattern on the memo\n");
        return false;
    }
    int moved = 0;
    if (!caretThere) line->Move(TextUnit_Character, pos, &moved); // the text is ASCII: a unit a character
    line->ExpandToEnclosingUnit(TextUnit_Line);
    bool ok = true;
    size_t read = 0;
    for (int round = 0; round < rounds && ok; ++round) {
        const double t0 = NowMs();
        for (int i = 0; i < kSteps; ++i) {
            BSTR s = nullptr;
            line->Move(TextUnit_Line, (i & 1) ? -1 : 1, &moved);
            line->GetText(-1, &s);
            ok = ok && moved == ((i & 1) ? -1 : 1) && s && SysStringLen(s) > 0;
            read += s ? SysStringLen(s) : 0;
            SysFreeString(s);
        }
        samples.push_back((NowMs() - t0) * 1000.0 / kSteps);
    }
    line->Release();
    if (!ok) std::fprintf(stderr, "a line step did not move one line or read no text\n");
    std::fprintf(stderr, "%d characters, from %d%s: %.3f us a step, %zu characters read\n", length, pos,
                 caretThere ? " (the caret there)" : "", Median(samples), read);
    memo->Lines().Clear();
    bench::Pump();
    return ok;
}

String Repeated(const String& text, size_t bytes) {
    String out;
    out.reserve(bytes);
    while (out.size() + text.size() <= bytes) out += text;
    return out;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring dir = bench::TextArg(argc, argv, L"--dir", L"");
    const int rounds = bench::IntArg(argc, argv, L"--rounds", 5);
    bench::WriteOpenFiles(dir);
    const String small = DecodeTextCRLF(ReadFileBytes(FromW(bench::SmallFile(dir).c_str())));
    String smallLine = small;
    std::replace(smallLine.begin(), smallLine.end(), u'\r', u' ');
    std::replace(smallLine.begin(), smallLine.end(), u'\n', u' ');
    const size_t unit = small.size();
    constexpr size_t MB = size_t(1) << 20;
    RegDeleteTreeW(HKEY_CURRENT_USER, kBenchKey);
    Application->Initialize();
    Application->CreateForm(frmMain);
    frmMain->MRUFiles1->SetKeyName(FromW(kBenchKey));
    frmMain->Show();
    bench::Pump();

    // The caret in the middle of a copy of the small text; on one line, half
    // an anchor's stretch further (the rows there found from an anchor).
    const int middle = static_cast<int>(unit / 2);
    const int bigMiddle = static_cast<int>((100 * MB / unit / 2) * unit) + middle;
    const int lineMiddle = static_cast<int>(((50 * MB / 2 + TLayoutRows::kChunk / 2) / unit) * unit) + middle;
    std::vector<double> a, b, c, d, e;
    const bool ok = StepsIn(frmMain, String(small), middle, true, rounds, a) &&
                    StepsIn(frmMain, Repeated(small, 100 * MB), bigMiddle, true, rounds, b) &&
                    StepsIn(frmMain, String(smallLine), middle, true, rounds, c) &&
                    StepsIn(frmMain, Repeated(smallLine, 50 * MB), lineMiddle, true, rounds, d) &&
                    StepsIn(frmMain, Repeated(smallLine, 50 * MB), lineMiddle, false, rounds, e);
    if (ok) {
        auto us = [](double v) {
            char text[32];
            std::snprintf(text, sizeof text, "%.3f us", v);
            return std::string(text);
        };
        const std::string steps = " (" + std::to_string(rounds) + " x " + std::to_string(kSteps) + ")";
        const std::string lines = "text pattern: a line on or back and its text, lines" + steps;
        const std::string one = "text pattern: a line on or back and its text, one line" + steps;
        const double ma = Median(a), mb = Median(b), mc = Median(c), md = Median(d), me = Median(e);
        bench::Row(lines, "1 KB of lines", us(ma), 1.0, "-", -1);
        bench::Row(lines, "100 MB of the same lines", us(mb), mb / ma, "<= 1.2", mb / ma <= kGoal);
        bench::Row(one, "1 KB on one line", us(mc), 1.0, "-", -1);
        bench::Row(one, "50 MB on one line, the caret there", us(md), md / mc, "<= 1.2", md / mc <= kGoal);
        bench::Row(one, "50 MB on one line, caret and view at the top", us(me), me / mc, "<= 1.2", me / mc <= kGoal);
    }
    delete frmMain;
    frmMain = nullptr;
    bench::Pump();
    RegDeleteTreeW(HKEY_CURRENT_USER, kBenchKey);
    return ok ? 0 : 1;
}
