// Ortavo's main window at the resolution the process runs at: every size of
// the form resource scaled from 96 dpi, the cell editor's button as wide as
// the scroll bars there, the pick list's rows as high as its font; and a
// move to a monitor of another resolution and back.
#include <windows.h>

#include <gtest/gtest.h>

#include "VeltraGrid/VeltraGrid.h"
#include "griddemo/Main.h"
#include "tests/DpiReport.h"
#include "tests/support/WinTest.h"

namespace {

using namespace dpitest;

// The resource's sizes at 96 dpi.
constexpr int kFormWidth = 468, kFormHeight = 330;
constexpr int kGridHeight = 105;
constexpr int kColWidth = 64, kRowHeight = 16;
constexpr int kFontHeight = -11;

class OrtavoDpi : public testing::Test {
protected:
    void SetUp() override {
        form = new TfrmMain(nullptr);
        form->InitializeForm();
        form->Show();
        PumpUntilIdle();
        SetForegroundWindow(form->Handle());
        grid()->SetFocus();
        PumpUntilIdle();
    }
    void TearDown() override {
        delete form;
        PumpUntilIdle();
    }
    TVeltraGrid* grid() const { return form->VeltraGrid; }
    TVeltraGridInplaceEdit* EditorAt(int col, int row) {
        grid()->SetSelection(TGridRect{col, row, col, row});
        PumpUntilIdle();
        return dynamic_cast<TVeltraGridInplaceEdit*>(grid()->InplaceEditor());
    }

    // Everything that scales, at `ppi`, into `report` when given.
    void CheckSizes(int ppi, DpiReport* report) {
        auto scale = [ppi](int v) { return ScaleValue(v, ppi); };
        TVeltraGrid* g = grid();
        EXPECT_EQ(ppi, form->CurrentPPI());
        EXPECT_EQ(ppi, g->CurrentPPI());
        EXPECT_EQ(scale(kColWidth), g->DefaultColWidth());
        EXPECT_EQ(scale(kRowHeight), g->DefaultRowHeight());
        for (int c = 0; c < g->ColCount(); ++c) EXPECT_EQ(scale(kColWidth), g->ColWidths(c)) << "column " << c;
        for (int r = 0; r < g->RowCount(); ++r) EXPECT_EQ(scale(kRowHeight), g->RowHeights(r)) << "row " << r;
        EXPECT_EQ(1, g->GridLineWidth()) << "grid lines stay one pixel wide";
        EXPECT_EQ(scale(kGridHeight), g->Height());
        EXPECT_EQ(form->ClientWidth(), g->Width());
        EXPECT_EQ(g->Height(), form->Memo1->Top());
        EXPECT_EQ(form->ClientHeight(), form->Memo1->Top() + form->Memo1->Height());
        EXPECT_EQ(scale(kFontHeight), form->Font().Height());
        EXPECT_EQ(scale(kFontHeight), g->Font().Height());
        EXPECT_EQ(scale(kFontHeight), form->Memo1->Font().Height());
        if (!report) return;
        report->Row("grid column widths (all 7)", Num(g->ColWidths(0)), Num(scale(kColWidth)));
        report->Row("grid row heights (all 5)", Num(g->RowHeights(0)), Num(scale(kRowHeight)));
        report->Row("grid line width", Num(g->GridLineWidth()), "1");
        report->Row("grid height", Num(g->Height()), Num(scale(kGridHeight)));
        CheckFont("form, grid and note", form->Font(), kFontHeight, *report);
    }

    TfrmMain* form = nullptr;
};

TEST_F(OrtavoDpi, EverythingScalesToTheProcessResolution) {
    const int ppi = TestPPI();
    DpiReport report("ortavo");
    CheckMainWindow(form, kFormWidth, kFormHeight, report);
    CheckSizes(ppi, &report);

    // The ellipsis column's editor: the button is a scroll bar wide.
    TVeltraGridInplaceEdit* editor = EditorAt(1, 1);
    ASSERT_NE(nullptr, editor);
    ASSERT_EQ(esEllipsis, editor->EditStyle());
    const int scrollBar = GetSystemMetricsForPPI(SM_CXVSCROLL, ppi);
    EXPECT_EQ(scrollBar, editor->ButtonWidth());
    report.Row("editor button width", Num(editor->ButtonWidth()), Num(scrollBar) + " (scroll bar width)");

    // The pick list: rows as high as its font's cells, at least as wide as
    // the editor.
    editor = EditorAt(2, 1);
    ASSERT_NE(nullptr, editor);
    ASSERT_EQ(esPickList, editor->EditStyle());
    EXPECT_EQ(scrollBar, editor->ButtonWidth());
    PressKey(editor->Handle(), VK_DOWN, Mod::Alt);
    ASSERT_TRUE(editor->PickListVisible());
    TCustomListBox* list = editor->PickList();
    const int cell = FontPixelHeight(list->Font().Handle());
    EXPECT_EQ(cell, list->ItemHeight());
    EXPECT_GE(list->Width(), editor->Width());
    report.Row("pick list row height", Num(list->ItemHeight()), Num(cell) + " (its font's cell)");
    report.Row("pick list size", Size(list->Width(), list->Height()),
               "at least " + Num(editor->Width()) + " wide (the editor)");
    PressKey(editor->Handle(), VK_ESCAPE);
}

// A move to a monitor of another resolution (144 dpi from 96, else 96) and
// back: everything follows, and comes back to the sizes it had.
TEST_F(OrtavoDpi, FollowsTheWindowToAnotherResolutionAndBack) {
    MoveToAnotherResolutionAndBack(form, [&](int ppi) {
        CheckSizes(ppi, nullptr);
        TVeltraGridInplaceEdit* editor = EditorAt(1, ppi == TestPPI() ? 1 : 2);
        ASSERT_NE(nullptr, editor);
        EXPECT_EQ(GetSystemMetricsForPPI(SM_CXVSCROLL, ppi), editor->ButtonWidth());
        EXPECT_EQ(grid()->ColWidths(1), editor->Width());
    });
}

} // namespace
