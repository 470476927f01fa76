// Pemblin's main window at the resolution the process runs at: the window,
// the toolbar's button and image, and the text's font scaled from 96 dpi;
// and a move to a monitor of another resolution and back.
#include <commctrl.h>

#include "tests/DpiReport.h"
#include "tests/PemblinDriver.h"

namespace {

using namespace dpitest;
using namespace pemblintest;

// The resource's sizes at 96 dpi, and the toolbar's own defaults.
constexpr int kFormWidth = 326, kFormHeight = 232;
constexpr int kButtonWidth = 23, kButtonHeight = 22;
constexpr int kImageSize = 16;
constexpr int kFontHeight = -11;

class PemblinDpi : public PemblinWindow {
protected:
    SIZE NativeImageSize() {
        auto list = reinterpret_cast<HIMAGELIST>(SendMessageW(F->ToolBar1->Handle(), TB_GETIMAGELIST, 0, 0));
        int w = 0, h = 0;
        if (list) ImageList_GetIconSize(list, &w, &h);
        return SIZE{w, h};
    }

    void CheckSizes(int ppi, DpiReport* report) {
        auto scale = [ppi](int v) { return ScaleValue(v, ppi); };
        TToolBar* bar = F->ToolBar1;
        EXPECT_EQ(ppi, bar->CurrentPPI());
        EXPECT_EQ(scale(kButtonWidth), bar->ButtonWidth());
        EXPECT_EQ(scale(kButtonHeight), bar->ButtonHeight());
        EXPECT_EQ(scale(kImageSize), F->ImageList1->Width());
        EXPECT_EQ(scale(kImageSize), F->ImageList1->Height());
        const SIZE image = NativeImageSize();
        EXPECT_EQ(scale(kImageSize), image.cx) << "the toolbar draws from the list of the new size";
        EXPECT_EQ(scale(kImageSize), image.cy);
        const RECT button = ButtonRect();
        EXPECT_EQ(scale(kButtonHeight), button.bottom - button.top);
        EXPECT_GE(button.right - button.left, scale(kButtonWidth));
        EXPECT_EQ(button.bottom, bar->Height()) << "the bar is as high as its button";
        EXPECT_EQ(bar->Height(), F->meText->Top());
        EXPECT_EQ(F->ClientHeight(), F->meText->Top() + F->meText->Height());
        EXPECT_EQ(scale(kFontHeight), F->meText->Font().Height());
        if (!report) return;
        report->Row("toolbar button size", Size(bar->ButtonWidth(), bar->ButtonHeight()),
                    Size(scale(kButtonWidth), scale(kButtonHeight)));
        report->Row("toolbar button on screen (with its arrow)",
                    Size(button.right - button.left, button.bottom - button.top),
                    "height " + Num(scale(kButtonHeight)));
        report->Row("toolbar image size", Size(image.cx, image.cy), Size(scale(kImageSize), scale(kImageSize)));
        CheckFont("form and text", F->meText->Font(), kFontHeight, *report);
    }
};

TEST_F(PemblinDpi, EverythingScalesToTheProcessResolution) {
    DpiReport report("pemblin");
    CheckMainWindow(F, kFormWidth, kFormHeight, report);
    CheckSizes(TestPPI(), &report);
}

// A move to a monitor of another resolution (144 dpi from 96, else 96) and
// back: everything follows, and comes back to the sizes it had.
TEST_F(PemblinDpi, FollowsTheWindowToAnotherResolutionAndBack) {
    MoveToAnotherResolutionAndBack(F, [&](int ppi) { CheckSizes(ppi, nullptr); });
    // The toolbar was made again at each move: its button is still there.
    EXPECT_EQ(1, F->ToolBar1->ButtonCount());
}

} // namespace
