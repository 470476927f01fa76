// A form holding a TVeltraGrid on real windows, for the grid component's
// tests: per-column answers to the grid's questions, a log of the events,
// and an editor that records its painting.
//
// The grid has 7 columns and 5 rows (row 0 fixed, no fixed column), every
// cell editable, the editor always shown. Column answers default to plain,
// editable, fkNone cells without list items; a test sets Style, ReadOnly,
// Kind and Items before it loads a cell.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VeltraGrid/VeltraGrid.h"
#include "tests/support/FormTest.h"
#include "tests/support/WinTest.h"
#include "vcl/Forms.h"

namespace veltratest {

// The editor, recording every WM_PAINT's update rectangle (read before the
// painting validates it) and every background erase. It shows no context
// menu: the edit control's own would run a modal loop on a right click.
class TProbeEdit : public TVeltraGridInplaceEdit {
public:
    using TVeltraGridInplaceEdit::TVeltraGridInplaceEdit;
    std::vector<RECT> PaintRects;
    int Erases = 0;

protected:
    void WndProc(TMessage& m) override {
        if (m.Msg == WM_ERASEBKGND) ++Erases;
        if (m.Msg == WM_CONTEXTMENU) return;
        TVeltraGridInplaceEdit::WndProc(m);
    }
    void WMPaint(TMessage& m) override {
        RECT r{};
        if (HandleAllocated() && GetUpdateRect(Handle(), &r, FALSE)) PaintRects.push_back(r);
        TVeltraGridInplaceEdit::WMPaint(m);
    }
};

// The hooks made public, so that tests can call them as the editor does.
class TTestGrid : public TVeltraGrid {
public:
    using TVeltraGrid::TVeltraGrid;
    using TVeltraGrid::DoCloseUp;
    using TVeltraGrid::DoEditButtonClick;
    using TVeltraGrid::DoGetDropDownList;
    using TVeltraGrid::DoGetEditStyle;

protected:
    TInplaceEdit* CreateEditor() override { return new TProbeEdit(this); }
};

// A rectangle as "(left,top,right,bottom)", for comparisons in tests.
inline std::string RectText(const RECT& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

class GridFixture : public FormTest {
protected:
    static constexpr int kCols = 7;

    void SetUp() override {
        savedSettings = FormatSettings;
        FormatSettings = DefaultFormatSettings();
        MakeForm(80, 80, 520, 260, u"Grid test");
        grid = new TTestGrid(form);
        grid->SetParent(form);
        grid->SetBounds(0, 0, 500, 200);
        grid->SetColCount(kCols);
        grid->SetFixedCols(0);
        grid->SetDefaultColWidth(64);
        grid->SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect | goEditing |
                         goAlwaysShowEditor);
        grid->SetOnGetEditStyle([this](TObject* sender, int col, int row, TEditStyle& value, bool& readOnly) {
            Record("style", sender, col, row);
            value = Style[col];
            readOnly = ReadOnly[col];
        });
        grid->SetOnGetDropDownList([this](TObject* sender, int col, int row, TStrings* value) {
            Record("list", sender, col, row, " n=" + std::to_string(value->Count()));
            for (const String& s : Items[col]) value->Add(s);
        });
        grid->SetOnGetFormatKind([this](TObject* sender, int col, int row, TFormatKind& value) {
            Record("kind", sender, col, row);
            value = Kind[col];
        });
        grid->SetOnEditButtonClick([this](TObject* sender) { Record("click", sender); });
        grid->SetOnCloseUp([this](TObject* sender) {
            Record("closeup", sender, grid->Col(), grid->Row(), " " + Utf8(grid->Cells(grid->Col(), grid->Row())));
        });
        grid->SetOnChangeInplaceEditor([this](TObject* sender) { Record("change", sender); });
        Application->OnException = [this](TObject*, const std::exception& e) { Errors.push_back(e.what()); };
    }

    void TearDown() override {
        FormTest::TearDown();
        FormatSettings = savedSettings;
    }

    // Shows the form and gives the grid the focus, which shows the editor
    // over the current cell.
    void Show() {
        ShowFocused(grid);
        ASSERT_NE(nullptr, Editor());
        ASSERT_EQ(Editor()->Handle(), GetFocus());
    }

    // Moves the current cell as one step (the editor loads once).
    void Go(int col, int row) {
        grid->SetSelection(TGridRect{col, row, col, row});
        PumpUntilIdle();
    }

    TProbeEdit* Editor() const { return dynamic_cast<TProbeEdit*>(grid->InplaceEditor()); }
    HWND EditWnd() const { return Editor()->Handle(); }
    String EditText() const { return Editor()->EditText(); }
    // The button's rectangle as the editor lays it out: its width along the
    // right edge (the left one in a right-to-left grid), the whole height.
    RECT ButtonRect() const {
        const int w = Editor()->ButtonWidth(), width = Editor()->Width(), height = Editor()->Height();
        return grid->UseRightToLeftAlignment() ? RECT{0, 0, w, height} : RECT{width - w, 0, width, height};
    }
    POINT ButtonCentre() const {
        const RECT r = ButtonRect();
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }

    // Log entries since the last call, and a count of one kind of entry.
    std::vector<std::string> TakeLog() { return std::exchange(Log, {}); }
    int Count(const std::string& prefix) const {
        int n = 0;
        for (const std::string& s : Log)
            if (s.rfind(prefix, 0) == 0) ++n;
        return n;
    }

    static std::string Utf8(const String& s) { return StringToUtf8(s); }

    TTestGrid* grid = nullptr;
    TEditStyle Style[kCols] = {};
    bool ReadOnly[kCols] = {};
    TFormatKind Kind[kCols] = {};
    std::vector<String> Items[kCols];
    std::vector<std::string> Log;
    std::vector<TObject*> Senders; // of every logged event, in order
    std::vector<std::string> Errors;

private:
    TFormatSettings savedSettings;

    void Record(const std::string& what, TObject* sender, int col = -1, int row = -1, const std::string& extra = "") {
        std::string entry = what;
        if (col >= 0) entry += " " + std::to_string(col) + "," + std::to_string(row);
        Log.push_back(entry + extra);
        Senders.push_back(sender);
    }
};

} // namespace veltratest
