// How the string grid's costs depend on its number of rows: opening it,
// painting a screenful, moving the current cell and scrolling a page, for
// grids of 5, 1,000 and 100,000 rows of 20 columns. Every grid sits in a
// window of the same size, which shows 4 of the 5-row grid's rows, so that
// every grid has its vertical scroll bar and a screenful is the same 80
// cells with the same texts in each; only the number of rows differs. The
// measurements run in rounds that take the grids in turn, so that a busy
// machine slows them alike; the table gives the median of the rounds.
// scripts/bench.sh runs it (section "grid"); it is not a test.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchCommon.h"
#include "vcl/Forms.h"
#include "vcl/Grids.h"

namespace {

constexpr int kCols = 20;
constexpr int kColWidth = 50;
constexpr int kRounds = 15;
constexpr int kPaints = 10;  // per round
constexpr int kMoves = 20;
constexpr int kScrolls = 10;
const int kSizes[] = {5, 1000, 100000};

double Now() {
    static LARGE_INTEGER freq = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) * 1e6 / static_cast<double>(freq.QuadPart);
}

void Pump() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
}

// Until the grid's painting has reached the display.
void Flush(HWND grid) {
    UpdateWindow(grid);
    GdiFlush();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A window showing one grid: 4 rows (the fixed one and 3) of 20 columns.
struct Bench {
    TForm* form = nullptr;
    TStringGrid* grid = nullptr;
    int rows = 0;

    Bench(int rowCount, int slot) : rows(rowCount) {
        form = new TForm(nullptr);
        form->SetCaption(u"grid_bench");
        form->SetBounds(0, slot * 200, 1100, 200);
        grid = new TStringGrid(form);
        grid->SetParent(form);
        grid->SetDefaultColWidth(kColWidth);
        grid->SetColCount(kCols);
        grid->SetRowCount(rows);
        // Room for 4 rows, a vertical scroll bar and every column.
        grid->SetBounds(0, 0, (kColWidth + 1) * kCols + 40, 4 * 25 + 4);
        Fill();
        form->Show();
        Pump();
        Flush(grid->Handle());
    }
    ~Bench() {
        delete form;
        Pump();
    }
    // Texts in the first and the last rows, more than a screen shows.
    void Fill() {
        const int band = 40;
        for (int r = 0; r < rows; ++r) {
            if (r >= band && r < rows - band) r = rows - band;
            for (int c = 0; c < kCols; ++c)
                grid->SetCells(c, r, AsciiToString("R" + std::to_string(r) + "C" + std::to_string(c)));
        }
    }
    HWND Wnd() { return grid->Handle(); }
};

struct Samples {
    std::vector<double> open, paint, move, scroll;
    int stored = 0, shownRows = 0, shownCols = 0;
};

} // namespace

int main() {
    Application->Initialize();
    std::vector<Samples> samples(std::size(kSizes));

    {
        Bench warmUp(5, 0);  // fonts, window classes, the display connection
    }
    for (int round = 0; round < kRounds; ++round) {
        for (size_t i = 0; i < std::size(kSizes); ++i) {
            const int rows = kSizes[i];
            Samples& s = samples[i];
            const double t0 = Now();
            Bench b(rows, static_cast<int>(i));
            s.open.push_back((Now() - t0) / 1000.0);
            s.stored = b.grid->StoredCellCount();
            s.shownRows = b.grid->VisibleRowCount();
            s.shownCols = b.grid->VisibleColCount();
            HWND g = b.Wnd();
            SetForegroundWindow(b.form->Handle());
            SetFocus(g);
            Pump();

            double t = Now();
            for (int k = 0; k < kPaints; ++k) {
                InvalidateRect(g, nullptr, FALSE);
                Flush(g);
            }
            s.paint.push_back((Now() - t) / kPaints);

            // Near the end of the grid, through the key handling, each move
            // painted; both rows stay in view.
            b.grid->SetRow(rows - 2);
            Flush(g);
            t = Now();
            for (int k = 0; k < kMoves; ++k) {
                SendMessageW(g, WM_KEYDOWN, (k & 1) ? VK_DOWN : VK_UP, 0);
                Flush(g);
            }
            s.move.push_back((Now() - t) / kMoves);

            if (rows > 2 * b.grid->VisibleRowCount() + 1) {
                b.grid->SetTopRow(rows / 2);
                Flush(g);
                t = Now();
                for (int k = 0; k < kScrolls; ++k) {
                    SendMessageW(g, WM_VSCROLL, (k & 1) ? SB_PAGEUP : SB_PAGEDOWN, 0);
                    Flush(g);
                }
                s.scroll.push_back((Now() - t) / kScrolls);
            }
        }
    }

    std::printf("String grid, %d columns of %d px; %d rounds, each %d paints, %d moves, %d page scrolls per grid;\n"
                "medians over the rounds\n\n",
                kCols, kColWidth, kRounds, kPaints, kMoves, kScrolls);
    std::printf("%8s %10s %19s %16s %18s %13s %12s\n", "rows", "open (ms)", "paint screen (us)", "move cell (us)",
                "scroll page (us)", "stored cells", "cells shown");
    for (size_t i = 0; i < std::size(kSizes); ++i) {
        const Samples& s = samples[i];
        char scroll[32] = "-";
        if (!s.scroll.empty()) std::snprintf(scroll, sizeof scroll, "%.0f", Median(s.scroll));
        std::printf("%8d %10.1f %19.0f %16.0f %18s %13d %9dx%d\n", kSizes[i], Median(s.open), Median(s.paint),
                    Median(s.move), scroll, s.stored, s.shownCols + 1, s.shownRows + 1);
    }
    const Samples& small = samples[0];
    const Samples& mid = samples[1];
    const Samples& big = samples[2];
    std::printf("\nratio 100000 / 5 rows:    open %.2f, paint %.2f, move %.2f\n",
                Median(big.open) / Median(small.open), Median(big.paint) / Median(small.paint),
                Median(big.move) / Median(small.move));
    std::printf("ratio 100000 / 1000 rows: open %.2f, paint %.2f, move %.2f, scroll %.2f\n",
                Median(big.open) / Median(mid.open), Median(big.paint) / Median(mid.paint),
                Median(big.move) / Median(mid.move), Median(big.scroll) / Median(mid.scroll));

    // The summary rows: the large grid against the small one (against 1,000
    // rows for scrolling, which needs more than a page).
    const std::string rounds = " (" + std::to_string(kRounds) + " rounds)";
    struct Measure {
        const char* Name;
        double Small, Big;
        const char* SmallName;
    };
    for (const Measure& m : {Measure{"grid: paint a screenful", Median(small.paint), Median(big.paint), "5 rows"},
                             Measure{"grid: move the current cell", Median(small.move), Median(big.move), "5 rows"},
                             Measure{"grid: scroll a page", Median(mid.scroll), Median(big.scroll), "1,000 rows"}}) {
        bench::Row(m.Name + rounds, std::string(m.SmallName) + " x 20 (floor)", bench::FormatMs(m.Small / 1000), 1.0,
                   "-", -1);
        bench::Row(m.Name + rounds, "100,000 rows x 20", bench::FormatMs(m.Big / 1000), m.Big / m.Small, "<= 1.1",
                   m.Big / m.Small <= 1.1);
    }
    return 0;
}
