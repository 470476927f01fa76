// The grid's in-place editor on real windows: when it is created, loaded,
// moved and committed, and what its keys and mouse presses do.
#include "tests/test_grid_fixture.h"

namespace {

using namespace gridtest;
using Log = std::vector<std::string>;

class GridEditor : public GridForm {
protected:
    // The base SetUp has to run first, since it provides the grid. The options are set before a
    // test calls Show, so showing the form already opens the editor; tests that want it closed at
    // first replace them.
    void SetUp() override {
        GridForm::SetUp();
        grid->SetOptions(kDefaultGridOptions | goEditing | goAlwaysShowEditor);
    }
};

TEST_F(GridEditor, ALoadRunsMaskTextMoveThenBoundsChangedAndLeavingCommitsFirst) {
    grid->SetCells(1, 1, u"abc");
    grid->SetCells(1, 2, u"def");
    Show();
    // Take returns the entries logged since the last Take. The mask is asked for before the text,
    // because the text is loaded under it. The editor is placed last, at 65,25: the fixed column
    // and row of 64 and 24 pixels plus their lines.
    EXPECT_EQ(grid->Take(), (Log{"CreateEditor", "UpdateContents", "GetEditMask 1,1", "GetEditText 1,1",
                                 "loaded 'abc'", "BoundsChanged 65,25"}));
    ASSERT_TRUE(grid->Editor()->Visible());
    EXPECT_EQ(GetParent(EditWnd()), GridWnd());
    const LONG_PTR style = GetWindowLongPtrW(EditWnd(), GWL_STYLE);
    EXPECT_EQ(style & (WS_BORDER | ES_MULTILINE | ES_AUTOHSCROLL), ES_MULTILINE | ES_AUTOHSCROLL)
        << "borderless, multi-line, scrolling instead of wrapping";
    EXPECT_FALSE(GetWindowLongPtrW(EditWnd(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    EXPECT_EQ(GetFocus(), EditWnd()) << "the grid hands the focus to its editor";
    EXPECT_EQ(grid->Editor()->SelLength(), 3) << "a loaded cell's whole text is selected";

    const int losses = grid->Editor()->FocusLosses;
    PressKey(EditWnd(), VK_DOWN);
    // The commit names cell 1,1 and comes before anything is read for 1,2, so the old text cannot
    // end up in the new cell. There is no second CreateEditor: the one editor moves to y 50, which
    // is 25 + 24 + 1.
    EXPECT_EQ(grid->Take(), (Log{"SetEditText 1,1 'abc'", "UpdateContents", "GetEditMask 1,2", "GetEditText 1,2",
                                 "loaded 'def'", "BoundsChanged 65,50"}));
    EXPECT_EQ(grid->Row(), 2);
    EXPECT_EQ(grid->EditorsCreated, 1);
    EXPECT_EQ(grid->Editor()->FocusLosses, losses + 1) << "the editor left its cell hidden, losing the focus";
    EXPECT_EQ(GetFocus(), EditWnd()) << "and has it again over the new cell";
}

TEST_F(GridEditor, EveryChangeCommitsAndSoDoLeavingAndHidingWithTheLoadedCell) {
    grid->SetCells(1, 1, u"abc");
    Show();
    grid->Take();
    TypeText(EditWnd(), u"xy");
    // The loaded 'abc' was selected as a whole, so the first character replaces it and the second
    // is added to that.
    EXPECT_EQ(grid->Take(), (Log{"SetEditText 1,1 'x'", "SetEditText 1,1 'xy'"}))
        << "committed at each change, the editor not reloaded";
    EXPECT_EQ(grid->Cells(1, 1), u"xy");

    PressKey(EditWnd(), VK_RIGHT);  // caret at the end: to the next cell
    Log moved = grid->Take();
    ASSERT_FALSE(moved.empty());
    // The text was committed already while typing, yet leaving commits it once more, still under
    // the cell it was loaded from.
    EXPECT_EQ(moved.front(), "SetEditText 1,1 'xy'");
    EXPECT_EQ(grid->Col(), 2);

    TypeText(EditWnd(), u"q");
    grid->Take();
    grid->HideEditor();
    // Hiding commits too, again with the unchanged text and the loaded cell 2,1.
    EXPECT_EQ(grid->Take(), (Log{"SetEditText 2,1 'q'"}));
    EXPECT_EQ(GetFocus(), GridWnd()) << "hiding the focused editor gives the focus to the grid";
    grid->ShowEditor();
    PumpUntilIdle();
    EXPECT_EQ(grid->Take(), (Log{"UpdateContents", "GetEditMask 2,1", "GetEditText 2,1", "loaded 'q'",
                                 "BoundsChanged 130,25"}))
        << "showing loads again";
    EXPECT_EQ(grid->EditorsCreated, 1);
}

TEST_F(GridEditor, SettingTheCurrentCellsTextReloadsTheEditorAlsoFromAHandler) {
    Show();
    grid->Take();
    grid->SetCells(2, 2, u"elsewhere");
    EXPECT_TRUE(grid->Take().empty()) << "another cell does not touch the editor";
    grid->SetCells(1, 1, u"new");
    EXPECT_EQ(grid->Take(), (Log{"UpdateContents", "GetEditMask 1,1", "GetEditText 1,1", "loaded 'new'",
                                 "BoundsChanged 65,25"}));

    // A handler of the commit rewrites the cell: the editor shows it at once.
    grid->SetOnSetEditText([this](TObject*, int c, int r, const String& v) {
        if (v == u"up") grid->SetCells(c, r, u"UP");
    });
    TypeText(EditWnd(), u"up");
    EXPECT_EQ(grid->Editor()->Text(), u"UP");
    EXPECT_EQ(grid->Cells(1, 1), u"UP");
}

TEST_F(GridEditor, EscapeTabAndLineBreaksReachTheGridButNotTheText) {
    grid->LogKeys = true;
    Show();
    TypeText(EditWnd(), u"a");
    struct Case {
        Char key;
        const char* what;
    };
    // The editor is a multi-line control, which could take a tab or a line break as text. Each key
    // must appear once as the grid's KeyPress, with no SetEditText after it; the Take at the start
    // of each round drops earlier entries, such as the commit of 'a'.
    const Case cases[] = {{27, "escape"}, {9, "tab"}, {13, "return"}, {10, "line feed"}};
    for (const Case& c : cases) {
        grid->Take();
        PostChar(c.key);
        EXPECT_EQ(grid->Take(), (Log{"grid KeyPress " + std::to_string(c.key)})) << c.what << ": no commit";
        EXPECT_EQ(grid->Editor()->Text(), u"a") << c.what;
    }
    PressKey(EditWnd(), VK_ESCAPE);
    EXPECT_EQ(grid->Editor()->Text(), u"a");
    EXPECT_TRUE(grid->Editor()->Visible()) << "with goAlwaysShowEditor the editor stays";
}

TEST_F(GridEditor, ReturnTogglesTheEditorWithoutAlwaysShow) {
    grid->SetOptions(kDefaultGridOptions | goEditing);
    grid->LogKeys = true;
    Show();
    EXPECT_EQ(grid->EditorsCreated, 0) << "no editor until one is asked for";
    PressKey(GridWnd(), VK_RETURN);
    // InplaceEditor is checked first because it is null until an editor has been created.
    ASSERT_TRUE(grid->InplaceEditor() && grid->Editor()->Visible());
    EXPECT_EQ(GetFocus(), EditWnd());
    // The grid sees the key before the editor exists, so its KeyPress leads the log. A character
    // typed into the grid gives the opposite order: the editor is loaded first.
    EXPECT_EQ(grid->Take(), (Log{"grid KeyPress 13", "CreateEditor", "UpdateContents", "GetEditMask 1,1",
                                 "GetEditText 1,1", "loaded ''", "BoundsChanged 65,25"}));
    TypeText(EditWnd(), u"q");
    grid->Take();
    PressKey(EditWnd(), VK_RETURN);
    // The closing Return passes through the grid's KeyPress, then the editor commits and hides.
    EXPECT_EQ(grid->Take(), (Log{"grid KeyPress 13", "SetEditText 1,1 'q'"}));
    EXPECT_FALSE(grid->Editor()->Visible());
    EXPECT_EQ(GetFocus(), GridWnd());
    EXPECT_EQ(grid->Cells(1, 1), u"q") << "no line break went into the cell";

    // Moving without goAlwaysShowEditor closes the editor after the commit.
    PressKey(GridWnd(), VK_RETURN);
    TypeText(EditWnd(), u"w");
    grid->Take();
    PressKey(EditWnd(), VK_DOWN);
    // Down makes no character, so no KeyPress is logged, and the new cell is not loaded because
    // the editor closes instead of moving.
    EXPECT_EQ(grid->Take(), (Log{"SetEditText 1,1 'w'"}));
    EXPECT_FALSE(grid->Editor()->Visible());
    EXPECT_EQ(grid->Row(), 2);
}

TEST_F(GridEditor, ACharacterTypedIntoTheGridOpensTheEditorWithIt) {
    grid->SetOptions(kDefaultGridOptions | goEditing);
    grid->SetCells(1, 1, u"old");
    grid->SetCells(2, 1, u"abc");
    grid->LogKeys = true;
    Show();
    TypeText(GridWnd(), u"z");
    // The editor is opened and loaded before the character is handled, so 'z' (122) meets a fully
    // selected 'old' and replaces it.
    EXPECT_EQ(grid->Take(), (Log{"CreateEditor", "UpdateContents", "GetEditMask 1,1", "GetEditText 1,1",
                                 "loaded 'old'", "BoundsChanged 65,25", "grid KeyPress 122", "SetEditText 1,1 'z'"}))
        << "the character took the editor's way: the grid's KeyPress, then the text";
    EXPECT_EQ(GetFocus(), EditWnd());

    PressKey(EditWnd(), VK_RETURN);  // closes
    PressKey(GridWnd(), VK_RIGHT);
    PressKey(GridWnd(), VK_BACK);
    EXPECT_TRUE(grid->Editor()->Visible());
    EXPECT_EQ(grid->Cells(2, 1), u"") << "backspace opened the editor and cleared the selected text";
}

TEST_F(GridEditor, NavigationKeysLeaveTheEditorAtItsEdges) {
    grid->SetColCount(6);
    grid->SetRowCount(20);
    grid->SetOptions(grid->Options() | goTabs);
    Show();
    struct Case {
        const char* what;
        int selStart, selLength;  // in the text "ab" of the cell (2, 2)
        WORD key;
        unsigned mods;
        int col, row;
    };
    // The table is built after Show because the page-down row needs the visible row count. A caret
    // of 1 is inside "ab", 0 at its start and 2 at its end. Left, Right, Home and End move the
    // cell only from the matching edge; a full selection counts as the end for Right. Home goes to
    // column 1, the first that is not fixed, and End to column 5, the last of 6.
    const Case cases[] = {
        {"down", 1, 0, VK_DOWN, Mod::None, 2, 3},
        {"up", 1, 0, VK_UP, Mod::None, 2, 1},
        {"page down", 1, 0, VK_NEXT, Mod::None, 2, 2 + grid->VisibleRowCount()},
        {"right in the text", 1, 0, VK_RIGHT, Mod::None, 2, 2},
        {"right at the end", 2, 0, VK_RIGHT, Mod::None, 3, 2},
        {"right, all selected", 0, 2, VK_RIGHT, Mod::None, 3, 2},
        {"left in the text", 1, 0, VK_LEFT, Mod::None, 2, 2},
        {"left at the start", 0, 0, VK_LEFT, Mod::None, 1, 2},
        {"home in the text", 1, 0, VK_HOME, Mod::None, 2, 2},
        {"home at the start", 0, 0, VK_HOME, Mod::None, 1, 2},
        {"end at the end", 2, 0, VK_END, Mod::None, 5, 2},
        {"tab", 1, 0, VK_TAB, Mod::None, 3, 2},
        {"shift+tab", 1, 0, VK_TAB, Mod::Shift, 1, 2},
    };
    for (const Case& c : cases) {
        grid->SetCol(2);
        grid->SetRow(2);
        grid->SetCells(2, 2, u"ab");
        // The selection is set after SetCells, because writing the current cell reloads the editor
        // and selects the whole text again.
        grid->Editor()->SetSel(c.selStart, c.selStart + c.selLength);
        PressKey(EditWnd(), c.key, c.mods);
        EXPECT_EQ(grid->Col(), c.col) << c.what;
        EXPECT_EQ(grid->Row(), c.row) << c.what;
        // The rectangle is taken after the key, since Page Down may scroll the view.
        RECT cell = grid->CellRect(c.col, c.row);
        EXPECT_EQ(grid->Editor()->Left(), cell.left) << c.what << ": the editor went along";
        EXPECT_EQ(grid->Editor()->Top(), cell.top) << c.what;
        EXPECT_EQ(GetFocus(), EditWnd()) << c.what;
    }
}

TEST_F(GridEditor, APressSoonAfterOneOnTheGridIsADoubleClick) {
    int dblClicks = 0;
    grid->OnDblClick = [&](TObject*) { ++dblClicks; };
    Show();
    Click(2, 1);  // the grid moves its editor there
    ASSERT_EQ(grid->Col(), 2);
    grid->Take();
    // The two presses land on different windows, first the grid and then the editor now lying over
    // the cell, yet they have to count as one double click. The editor reports it first, then the
    // grid, whose handler runs once.
    Click(2, 1);  // now on the editor
    EXPECT_EQ(grid->Take(), (Log{"editor DblClick", "grid DblClick"}));
    EXPECT_EQ(dblClicks, 1);

    Click(3, 1);
    // Waiting longer than the system's double-click time makes the next press a single one. Column
    // 3 is used so that the first press falls on the grid again and not on the editor over column
    // 2.
    Sleep(GetDoubleClickTime() + 100);
    grid->Take();
    Click(3, 1);
    EXPECT_TRUE(grid->Take().empty()) << "a slow second press is a press";
    EXPECT_EQ(dblClicks, 1);
}

TEST_F(GridEditor, ADateMaskTypedDigitByDigitHandsBackEachStep) {
    grid->Mask = u"!99/99/0000;1;_";
    Show();
    EXPECT_EQ(grid->Editor()->EditText(), u"__/__/____");
    grid->Take();
    TypeText(EditWnd(), u"12312020");
    // Eight digits give eight commits, each with all 10 characters: the slashes are part of the
    // value and an empty place is a space, while the editor itself shows '_'. The caret skips the
    // slashes, so the third digit gives '12/3 /    '.
    EXPECT_EQ(grid->Take(), (Log{"SetEditText 1,1 '1 /  /    '", "SetEditText 1,1 '12/  /    '",
                                 "SetEditText 1,1 '12/3 /    '", "SetEditText 1,1 '12/31/    '",
                                 "SetEditText 1,1 '12/31/2   '", "SetEditText 1,1 '12/31/20  '",
                                 "SetEditText 1,1 '12/31/202 '", "SetEditText 1,1 '12/31/2020'"}));
    EXPECT_EQ(grid->Editor()->EditText(), u"12/31/2020");
    SaveClientImage(GridWnd(), L"grid_editor_date");
    TypeText(EditWnd(), u"x");  // rejected by the mask
    EXPECT_TRUE(grid->Take().empty());

    PressKey(EditWnd(), VK_BACK);
    EXPECT_EQ(grid->Take(), (Log{"SetEditText 1,1 '12/31/202 '"}));
    PressKey(EditWnd(), VK_DOWN);
    // The cell keeps the unfinished year with its trailing space, just as the last commit gave it.
    EXPECT_EQ(grid->Cells(1, 1), u"12/31/202 ");
    EXPECT_EQ(grid->Editor()->EditText(), u"__/__/____") << "the next cell, empty, under the mask";
}

TEST_F(GridEditor, AKeyTheGridTurnsIntoEscapeNeverReachesTheMask) {
    grid->Mask = u"99;1;_";
    grid->OnKeyPress = [](TObject*, Char& key) {
        // The grid's handler runs before the mask sees the key and changes it by reference. '1'
        // fills the first place; '7' arrives as escape, so the second stays blank.
        if (key == u'7') key = 27;  // a key filter's rejection
    };
    Show();
    TypeText(EditWnd(), u"17");
    EXPECT_EQ(grid->Editor()->EditText(), u"1_");
}

TEST_F(GridEditor, ALengthLimitOfMinusOneRefusesEveryEdit) {
    grid->EditLimit = -1;
    grid->SetCells(1, 1, u"fixed");
    Show();
    grid->Take();
    TypeText(EditWnd(), u"ab");
    // The loaded text is selected as a whole, so without the limit Backspace or Delete would empty
    // the cell.
    PressKey(EditWnd(), VK_BACK);
    PressKey(EditWnd(), VK_DELETE);
    EXPECT_EQ(grid->Editor()->Text(), u"fixed");
    EXPECT_TRUE(grid->Take().empty());
}

TEST_F(GridEditor, CancelModeForTheGridReachesItsEditor) {
    auto* other = new TCustomControl(form);  // takes no focus when pressed
    other->SetParent(form);
    other->SetBounds(8, 220, 100, 24);
    Show();
    // The form's active control is the grid even though the focus is in the editor, so the editor
    // learns of the press on the other control only if the grid passes it on.
    ASSERT_EQ(form->ActiveControl(), grid) << "the grid is active while its editor has the focus";
    ClickAt(other->Handle(), 5, 5);
    // The list must hold an entry before front may be called on it.
    ASSERT_FALSE(grid->Editor()->CancelSenders.empty());
    EXPECT_EQ(grid->Editor()->CancelSenders.front(), other);
}

} // namespace
