// A form holding a string grid that records the calls of the editor
// protocol, for the grid tests.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/FormTest.h"
#include "tests/support/WinTest.h"
#include "vcl/Forms.h"
#include "vcl/Grids.h"

namespace gridtest {

inline std::string U8(const String& s) { return StringToUtf8(s); }
inline std::string At(const char* what, int col, int row) {
    return std::string(what) + " " + std::to_string(col) + "," + std::to_string(row);
}

// An editor that logs its load, its moves and what reaches it.
class TRecEdit : public TInplaceEdit {
public:
    TRecEdit(TComponent* owner, std::vector<std::string>& log) : TInplaceEdit(owner), Log(log) {}
    std::vector<std::string>& Log;
    std::vector<TControl*> CancelSenders;
    int FocusLosses = 0;

protected:
    void WMKillFocus(TMessage& m) override {
        ++FocusLosses;
        TInplaceEdit::WMKillFocus(m);
    }
    void UpdateContents() override {
        Log.push_back("UpdateContents");
        TInplaceEdit::UpdateContents();
        Log.push_back("loaded '" + U8(EditText()) + "'");
    }
    void BoundsChanged() override {
        Log.push_back("BoundsChanged " + std::to_string(Left()) + "," + std::to_string(Top()));
        TInplaceEdit::BoundsChanged();
    }
    void DblClick() override {
        Log.push_back("editor DblClick");
        TInplaceEdit::DblClick();
    }
    void CMCancelMode(TMessage& m) override {
        CancelSenders.push_back(msg::CancelModeSender(m.LParam));
        TInplaceEdit::CMCancelMode(m);
    }
};

// A string grid that logs the overridable operations the editor protocol
// calls, with their cells and texts.
class TRecGrid : public TStringGrid {
public:
    explicit TRecGrid(TComponent* owner) : TStringGrid(owner) {}
    std::vector<std::string> Log;
    int EditorsCreated = 0;
    String Mask;         // GetEditMask's answer when OnGetEditMask gives none
    int EditLimit = 0;   // GetEditLimit's answer
    bool LogKeys = false;

    TRecEdit* Editor() const { return static_cast<TRecEdit*>(InplaceEditor()); }
    std::vector<std::string> Take() { return std::exchange(Log, {}); }
    // The texts SetEditText received, in order, from the log.
    std::vector<std::string> Commits() const {
        std::vector<std::string> out;
        for (const std::string& s : Log)
            if (s.rfind("SetEditText", 0) == 0) out.push_back(s);
        return out;
    }

protected:
    TInplaceEdit* CreateEditor() override {
        ++EditorsCreated;
        Log.push_back("CreateEditor");
        return new TRecEdit(this, Log);
    }
    String GetEditMask(int c, int r) override {
        Log.push_back(At("GetEditMask", c, r));
        String m = TStringGrid::GetEditMask(c, r);
        return m.empty() ? Mask : m;
    }
    String GetEditText(int c, int r) override {
        Log.push_back(At("GetEditText", c, r));
        return TStringGrid::GetEditText(c, r);
    }
    void SetEditText(int c, int r, const String& v) override {
        Log.push_back(At("SetEditText", c, r) + " '" + U8(v) + "'");
        TStringGrid::SetEditText(c, r, v);
    }
    int GetEditLimit() override { return EditLimit; }
    void DblClick() override {
        Log.push_back("grid DblClick");
        TStringGrid::DblClick();
    }
    void KeyPress(Char& key) override {
        if (LogKeys) Log.push_back("grid KeyPress " + std::to_string(static_cast<int>(key)));
        TStringGrid::KeyPress(key);
    }
};

// A shown form with the recording grid at (8, 8), 400 x 200 (client 396 x
// 196: cells (1, 1) at 65,25 .. 129,49).
class GridForm : public FormTest {
protected:
    void SetUp() override {
        MakeForm(60, 60, 480, 320, u"Grid test");
        grid = new TRecGrid(form);
        grid->SetParent(form);
        grid->SetBounds(8, 8, 400, 200);
    }
    void Show() { ShowFocused(grid); }
    HWND GridWnd() { return grid->Handle(); }
    HWND EditWnd() { return grid->InplaceEditor()->Handle(); }
    POINT Center(int col, int row) {
        RECT r = grid->CellRect(col, row);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    void Click(int col, int row, unsigned mods = Mod::None) {
        POINT p = Center(col, row);
        ClickAt(GridWnd(), p.x, p.y, MouseButton::Left, mods);
    }
    // A character as a lone WM_CHAR to the focused window.
    static void PostChar(Char c) {
        PostMessageW(GetFocus(), WM_CHAR, c, 1);
        PumpUntilIdle();
    }

    TRecGrid* grid = nullptr;
};

} // namespace gridtest
