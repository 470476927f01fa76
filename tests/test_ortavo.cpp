// Ortavo's main window: its form resource read into the real TfrmMain, with
// every stored setting checked on the windows, and the form's handlers.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VeltraGrid/VeltraGrid.h"
#include "griddemo/Main.h"
#include "tests/OrtavoForm.h"
#include "tests/support/WinTest.h"
#include "vcl/Forms.h"

namespace {

// The buffer is sized from the reported length plus a terminator, but the result is cut to the
// count really copied. The reported length may be larger than the text, and a copy that yields
// nothing gives an empty string.
String WindowText(HWND h) {
    const int n = GetWindowTextLengthW(h);
    std::wstring buf(static_cast<size_t>(n) + 1, L'\0');
    const int got = GetWindowTextW(h, buf.data(), n + 1);
    return FromW(buf.c_str(), static_cast<size_t>(got > 0 ? got : 0));
}

// The note, line by line: the blanks that open it and the rest.
const struct {
    // Number of spaces put before `rest` when the expected text is built.
    int blanks;
    const char16_t* rest;
} kNote[] = {
    {0, u"Useful Events:"},
    {2, u"OnGetEditStyle - occurs before cell becomes editable."},
    {19, u"Changing Value: TEditStyle - you can tune its look."},
    {20, u"esSimple - simple input field;"},
    {20, u"esEllipsis - input field with button;"},
    {20, u"esPickList - input field with ComboBox;"},
    {2, u"OnEditButtonClick - occurs when Cell Ellipsis Button was pressed;"},
    {2, u"OnGetDropDownList - values from ComboBox's list sets into variable Value: TStrings;"},
    {2, u"OnGetFormatKind - gets cell type:"},
    {21, u"fkNone - do nothing;"},
    {21, u"fkInteger  ]"},
    {21, u"fkFloat    \\ checks input"},
    {21, u"fkCurrency / "},
    {21, u"fkDate     ]"},
};

// Answers the next message box of this thread from inside its modal loop:
// a thread timer finds the box and acts on it (a button's id to click, or
// IDCLOSE for the close box, or VK_ESCAPE to press Escape).
struct BoxAnswer {
    // Static because a timer callback gets no pointer of its own: `Next` leaves the action here
    // for `Tick`, and `Tick` leaves the texts of the box it answered for the test to read.
    static inline int action = 0;
    static inline String text, caption;
    // Runs on the test's own thread, dispatched by the message box's modal loop, so the shared
    // fields need no lock. Until a box is visible it returns early and the timer keeps ticking.
    static void CALLBACK Tick(HWND, UINT, UINT_PTR id, DWORD) {
        HWND box = nullptr;
        // Returning FALSE stops the enumeration at the first match. The lambda captures nothing,
        // as a Windows callback requires, so the found handle travels out through the LPARAM.
        EnumThreadWindows(
            GetCurrentThreadId(),
            [](HWND h, LPARAM out) -> BOOL {
                wchar_t cls[16] = {};
                GetClassNameW(h, cls, 16);
                // "#32770" is the system's dialog window class, which message boxes use. A longer
                // class name is cut to 15 characters and still cannot compare equal.
                if (wcscmp(cls, L"#32770") != 0 || !IsWindowVisible(h)) return TRUE;
                *reinterpret_cast<HWND*>(out) = h;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&box));
        if (!box) return;
        // Stopped before the box is answered, so that a later tick cannot act a second time. The
        // id is the one the system chose, since the timer belongs to no window.
        KillTimer(nullptr, id);
        // Both texts are read before the answer, because the box is destroyed once it is answered.
        caption = WindowText(box);
        // 0xFFFF is the control id of the message text in a system message box.
        text = WindowText(GetDlgItem(box, 0xFFFF));
        if (action == VK_ESCAPE) {
            // Posted rather than sent, because the box's modal loop turns Escape into Cancel only
            // for messages it takes from the queue. In the LPARAM, 0x00010001 is repeat count 1
            // with scan code 1; the release adds bits 30 and 31, giving 0xC0010001.
            PostMessageW(GetFocus(), WM_KEYDOWN, VK_ESCAPE, 0x00010001);
            PostMessageW(GetFocus(), WM_KEYUP, VK_ESCAPE, 0xC0010001);
        } else if (action == IDCLOSE) {
            PostMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0);
        } else {
            SendMessageW(GetDlgItem(box, action), BM_CLICK, 0, 0);
        }
    }
    // Call this before the code that opens the box, since that call does not return until the box
    // is answered. Clearing the texts keeps an earlier box's words from passing for those of the
    // next.
    static void Next(int a) {
        action = a;
        text.clear();
        caption.clear();
        SetTimer(nullptr, 0, 20, Tick);
    }
};

class Ortavo : public OrtavoForm {
protected:
    void Show() {
        form->Show();
        PumpUntilIdle();
    }
};

TEST_F(Ortavo, TheFormIsReadWithEveryStoredSetting) {
    ASSERT_NE(nullptr, form->VeltraGrid);
    ASSERT_NE(nullptr, form->Memo1);
    Show();
    HWND h = form->Handle();
    EXPECT_EQ(u"TVeltraGrid Test Application", WindowText(h));
    RECT r;
    GetWindowRect(h, &r);
    EXPECT_EQ(468, r.right - r.left);
    EXPECT_EQ(330, r.bottom - r.top);
    // On a screen 1024 wide, for example, the left edge is (1024 - 468) / 2 = 278.
    EXPECT_EQ((Screen->Width() - 468) / 2, r.left) << "centred, not at the stored 353";
    EXPECT_EQ((Screen->Height() - 330) / 2, r.top);
    EXPECT_EQ(clBtnFace, form->Color());
    const TFont& font = form->Font();
    EXPECT_EQ(u"MS Sans Serif", font.Name());
    // A negative height measures the characters without the internal leading: 8 points at 96 dpi
    // is 8 * 96 / 72, rounded to 11.
    EXPECT_EQ(-11, font.Height());
    EXPECT_EQ(clWindowText, font.Color());
    EXPECT_EQ(DEFAULT_CHARSET, font.Charset());
    EXPECT_EQ(0u, font.Style());
    EXPECT_EQ(form, form->VeltraGrid->Owner());
    EXPECT_EQ(form, form->Memo1->Owner());
    EXPECT_EQ(form->VeltraGrid, form->Components(0)) << "the grid is created first";
    EXPECT_EQ(form->Memo1, form->Components(1));
}

// The file dialog's library, and the shell and printing libraries it
// brings, cost a good part of the start-up under Wine; a program gets them
// only when it shows a file dialog, which this one never does.
TEST_F(Ortavo, ShowingTheWindowLoadsNoFileDialogLibrary) {
    Show();
    // GetModuleHandleW only finds a module already loaded and never loads one, so the check cannot
    // disturb its own result. It looks at the whole process, not just at this form.
    EXPECT_EQ(nullptr, GetModuleHandleW(L"comdlg32.dll"));
}

TEST_F(Ortavo, TheGridHasItsStoredSettingsAndDefaults) {
    Show();
    TVeltraGrid* g = form->VeltraGrid;
    RECT client;
    GetClientRect(form->Handle(), &client);
    EXPECT_EQ(TAlign::alTop, g->Align());
    EXPECT_EQ(0, g->Left());
    EXPECT_EQ(0, g->Top());
    EXPECT_EQ(client.right, g->Width());
    EXPECT_EQ(105, g->Height());
    EXPECT_EQ(7, g->ColCount());
    EXPECT_EQ(0, g->FixedCols());
    EXPECT_EQ(5, g->RowCount());
    EXPECT_EQ(1, g->FixedRows());
    EXPECT_EQ(16, g->DefaultRowHeight());
    EXPECT_EQ(64, g->DefaultColWidth());
    EXPECT_EQ(10, g->DropDownCount());
    // Compared as a whole set, so an extra option fails as surely as a missing one.
    EXPECT_EQ(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect | goEditing |
                  goAlwaysShowEditor,
              g->Options());
    EXPECT_EQ(0, g->TabOrder());
    for (bool bound : {static_cast<bool>(g->OnGetFormatKind()), static_cast<bool>(g->OnEditButtonClick()),
                       static_cast<bool>(g->OnGetDropDownList()), static_cast<bool>(g->OnGetEditStyle())})
        EXPECT_TRUE(bound);
    // The handler is bound to the form instance itself, not merely to some function.
    EXPECT_EQ(form, g->OnGetEditStyle().Data());
    EXPECT_FALSE(static_cast<bool>(g->OnCloseUp()));
    EXPECT_FALSE(static_cast<bool>(g->OnChangeInplaceEditor()));
    EXPECT_FALSE(static_cast<bool>(g->OnHideEditor()));
    const char16_t* headers[] = {u"esSimple", u"esEllipsis", u"esPickList", u"fkDate",
                                 u"fkInteger", u"fkFloat",   u"fkCurrency"};
    // Row 0 is the single fixed row. The column order here is the one the handlers' table in
    // TheHandlersAnswerByColumn relies on.
    for (int col = 0; col < 7; ++col) EXPECT_EQ(headers[col], g->Cells(col, 0));
    g->SetFocus();
    PumpUntilIdle();
    EXPECT_NE(nullptr, dynamic_cast<TVeltraGridInplaceEdit*>(g->InplaceEditor())) << "the grid's own editor";
}

TEST_F(Ortavo, TheNoteShowsItsFourteenLinesAndCannotBeEdited) {
    Show();
    TMemo* memo = form->Memo1;
    EXPECT_EQ(TAlign::alClient, memo->Align());
    EXPECT_EQ(105, memo->Top());
    EXPECT_EQ(0, memo->Left());
    EXPECT_EQ(form->ClientWidth(), memo->Width());
    EXPECT_EQ(form->ClientHeight() - 105, memo->Height());
    EXPECT_TRUE(memo->ReadOnly());
    EXPECT_EQ(1, memo->TabOrder());
    HWND h = memo->Handle();
    const LONG_PTR style = GetWindowLongPtrW(h, GWL_STYLE);
    EXPECT_TRUE(style & ES_READONLY);
    EXPECT_FALSE(style & (WS_HSCROLL | WS_VSCROLL)) << "no scroll bars";
    // A multiline edit control without ES_AUTOHSCROLL wraps its text at the window's width.
    EXPECT_FALSE(style & ES_AUTOHSCROLL) << "long lines wrap";

    String expected;
    for (const auto& line : kNote) expected += String(static_cast<size_t>(line.blanks), u' ') + line.rest + u"\r\n";
    const String before = WindowText(h);
    String shown = before;
    // Only a difference of exactly two characters, one "\r\n", is made up here; any other
    // difference still fails the comparison below.
    if (shown.size() + 2 == expected.size()) shown += u"\r\n"; // a last break may be left out
    EXPECT_EQ(StringToUtf8(expected), StringToUtf8(shown));
    EXPECT_EQ(14, memo->Lines().Count());

    memo->SetFocus();
    PumpUntilIdle();
    // Typing would add a character and the two keys after it would remove some, so an unchanged
    // text shows that all three were refused.
    TypeText(h, u"x");
    PressKey(h, VK_BACK);
    PressKey(h, VK_DELETE);
    EXPECT_EQ(before, WindowText(h));
    PressKey(h, VK_TAB, Mod::Shift);
    EXPECT_EQ(form->VeltraGrid, form->ActiveControl()) << "the grid comes before the note in tab order";
}

// The handlers by column; the row never matters.
TEST_F(Ortavo, TheHandlersAnswerByColumn) {
    TVeltraGrid* g = form->VeltraGrid;
    struct Column {
        TEditStyle style;
        bool readOnly; // when the grid hands over False
        TFormatKind kind; // when the grid hands over fkNone
        int listItems;
    } columns[] = {
        {esSimple, false, fkNone, 0},    {esEllipsis, true, fkNone, 0}, {esPickList, true, fkNone, 12},
        {esSimple, false, fkDate, 0},    {esSimple, false, fkInteger, 0}, {esSimple, false, fkFloat, 0},
        {esSimple, false, fkCurrency, 0},
    };
    for (int col = 0; col < 7; ++col) {
        for (int row = 0; row < 5; ++row) {
            SCOPED_TRACE(std::to_string(col) + "," + std::to_string(row));
            const Column& c = columns[col];
            // Starting from esPickList proves that the handler assigns the style in every column
            // but 2, where the expected value is the same.
            TEditStyle style = esPickList;
            bool readOnly = false;
            g->OnGetEditStyle()(g, col, row, style, readOnly);
            EXPECT_EQ(c.style, style);
            EXPECT_EQ(c.readOnly, readOnly);
            readOnly = true; // "unchanged" leaves the value that came in
            g->OnGetEditStyle()(g, col, row, style, readOnly);
            EXPECT_TRUE(readOnly);

            TFormatKind kind = fkNone;
            g->OnGetFormatKind()(g, col, row, kind);
            EXPECT_EQ(c.kind, kind);
            // A second starting value tells "left alone" from "set to fkNone": columns 0 to 2 must
            // keep fkFloat, while column 3 must still turn it into fkDate.
            kind = fkFloat;
            g->OnGetFormatKind()(g, col, row, kind);
            EXPECT_EQ(c.kind == fkNone ? fkFloat : c.kind, kind);

            TStringList items;
            g->OnGetDropDownList()(g, col, row, &items);
            ASSERT_EQ(c.listItems, items.Count());
            // The expected names come from the current format settings, so the check holds in any
            // language. Only column 2 has items to compare, the twelve months.
            for (int i = 0; i < items.Count(); ++i) EXPECT_EQ(FormatSettings.LongMonthNames[i], items[i]);
        }
    }
}

// The handler blocks inside a real message box, so each answer is armed first and given by the
// timer. Escape and the close box both count as Cancel, as is usual for a box with a Cancel
// button.
TEST_F(Ortavo, TheButtonsMessageBoxWritesItsAnswerIntoTheCurrentCell) {
    struct Case {
        const char* what;
        int action;
        const char16_t* cell;
    } cases[] = {
        {"OK", IDOK, u"OK"},
        {"Cancel", IDCANCEL, u"Cancel"},
        {"Escape", VK_ESCAPE, u"Cancel"},
        {"close box", IDCLOSE, u"Cancel"},
    };
    Show();
    TVeltraGrid* g = form->VeltraGrid;
    g->SetFocus();
    PumpUntilIdle();
    // A selection of one cell, column 1 and row 3. Column 1 is the one whose edit style is
    // esEllipsis, which the editor check below depends on.
    g->SetSelection(TGridRect{1, 3, 1, 3});
    auto* editor = dynamic_cast<TVeltraGridInplaceEdit*>(g->InplaceEditor());
    ASSERT_NE(nullptr, editor);
    EXPECT_EQ(esEllipsis, editor->EditStyle());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Reset for each case: three cases in a row expect "Cancel", and a value left by the one
        // before would hide a handler that wrote nothing.
        g->SetCells(1, 3, u"before");
        BoxAnswer::Next(c.action);
        g->OnEditButtonClick()(g);
        EXPECT_EQ(c.cell, g->Cells(1, 3));
        EXPECT_EQ(c.cell, editor->EditText()) << "the editor shows it at once";
        EXPECT_EQ(u"Push Ok Or Cancel Button!", BoxAnswer::text);
        EXPECT_EQ(u"Information", BoxAnswer::caption);
    }
}

} // namespace
