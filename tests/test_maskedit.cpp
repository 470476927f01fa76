// The masked edit on a real window: typing, caret keys, deleting, pasting
// and text set from outside, all kept in the mask's layout.
#include <windows.h>

#include <gtest/gtest.h>

#include "tests/support/WinTest.h"
#include "vcl/Forms.h"
#include "vcl/Mask.h"

namespace {

// Drives a masked edit through its window with typed characters, caret keys, a paste and text set
// from outside, and checks what it displays, where the caret stands and what value it reports.
// EditText is the display with its blanks, Text the value, and the two differ by the mask's
// settings. OnChange adds the value to a list whose length shows how many changes were reported.
// Show empties that list last, so tests count only the changes they cause.
class MaskEdit : public testing::Test {
protected:
    void SetUp() override {
        // These settings are global; resetting them keeps one test's formats from reaching the
        // next.
        FormatSettings = DefaultFormatSettings();
        form = new TForm(nullptr);
        form->SetBounds(60, 60, 300, 120);
        form->SetCaption(u"Mask edit test");
        edit = new TMaskEdit(form);
        edit->SetParent(form);
        edit->SetBounds(10, 10, 200, 24);
        edit->OnChange = [this](TObject*) { changes.push_back(edit->Text()); };
    }
    void TearDown() override {
        delete form;
        PumpUntilIdle();
    }
    void Show() {
        form->Show();
        PumpUntilIdle();
        SetForegroundWindow(form->Handle());
        edit->SetFocus();
        PumpUntilIdle();
        changes.clear();
    }
    HWND Wnd() { return edit->Handle(); }

    TForm* form = nullptr;
    TMaskEdit* edit = nullptr;
    std::vector<String> changes;
};

TEST_F(MaskEdit, TypingFillsEditablePositionsAndSkipsLiterals) {
    // The semicolons split the mask into three parts: the layout, whether literals are kept in the
    // value (1) or left out (0), and the character that shows a blank.
    edit->SetEditMask(u"!99/99/0000;1;_");
    Show();
    EXPECT_EQ(edit->EditText(), u"__/__/____");
    edit->SetSel(0, 0);
    struct Step {
        Char key;
        const char16_t* display;
        int caret;
    };
    // Each step builds on the one before. The 2 fills position 1 and the caret jumps from 2 over
    // the slash to 3, where a typed slash changes nothing.
    const Step steps[] = {
        {u'1', u"1_/__/____", 1},  {u'2', u"12/__/____", 3}, {u'x', u"12/__/____", 3},  // rejected
        {u'/', u"12/__/____", 3},  {u'3', u"12/3_/____", 4}, {u'1', u"12/31/____", 6},
        {u'2', u"12/31/2___", 7},
    };
    for (const Step& s : steps) {
        TypeText(Wnd(), String(1, s.key));
        EXPECT_EQ(edit->EditText(), s.display) << "after " << static_cast<char>(s.key);
        EXPECT_EQ(edit->SelStart(), s.caret) << "after " << static_cast<char>(s.key);
    }
    EXPECT_EQ(edit->Text(), u"12/31/2   ") << "unfilled positions as spaces";
    // Seven keys less the rejected x and the slash.
    EXPECT_EQ(changes.size(), 5u) << "each accepted key reports one change";
}

TEST_F(MaskEdit, CaretKeysStayOnEditablePositionsAndDeletingBlanks) {
    edit->SetEditMask(u"99/99;1;_");
    edit->SetText(u"12/34");
    Show();
    struct Step {
        WORD key;
        const char16_t* display;
        int caret;
    };
    // Deleting blanks a position and never pulls later text left, so 34 stays put when the 2 goes.
    // The last Backspace moves from 3 over the slash to 1, which is already blank.
    const Step steps[] = {
        {VK_HOME, u"12/34", 0},  {VK_RIGHT, u"12/34", 1}, {VK_RIGHT, u"12/34", 3},  // over the literal
        {VK_LEFT, u"12/34", 1},  {VK_DELETE, u"1_/34", 1}, {VK_END, u"1_/34", 5},
        {VK_BACK, u"1_/3_", 4},  {VK_BACK, u"1_/__", 3},  {VK_BACK, u"1_/__", 1},   // back over the literal
    };
    for (const Step& s : steps) {
        PressKey(Wnd(), s.key);
        EXPECT_EQ(edit->EditText(), s.display) << "key " << s.key;
        EXPECT_EQ(edit->SelStart(), s.caret) << "key " << s.key;
    }
}

TEST_F(MaskEdit, TextFromOutsideIsFittedToTheMask) {
    edit->SetEditMask(u"!99/99/0000;1;_");
    Show();
    struct Case {
        const char16_t* given;
        const char16_t* display;
        const char16_t* text;
    };
    // A slash in the given text ends its group, and a short group is pushed right: 3 becomes _3.
    // Each row must display something other than the row before, or the count of one change would
    // fail.
    const Case cases[] = {
        {u"3/4/2021", u"_3/_4/2021", u" 3/ 4/2021"},
        {u"12/31/2020", u"12/31/2020", u"12/31/2020"},
        {u"", u"__/__/____", u"  /  /    "},
    };
    for (const Case& c : cases) {
        changes.clear();
        edit->SetText(c.given);
        EXPECT_EQ(edit->EditText(), c.display) << "SetText";
        edit->SetText(c.display);
        EXPECT_EQ(changes.size(), 1u) << "the same display again is no change";
        EXPECT_EQ(edit->Text(), c.text);
        // Goes past SetText straight to the window, which must fit the raw text to the mask just
        // the same.
        SetWindowTextW(Wnd(), reinterpret_cast<const wchar_t*>(c.given));
        EXPECT_EQ(edit->EditText(), c.display) << "WM_SETTEXT";
    }

    edit->SetText(String());
    edit->SetSel(0, 0);
    // 1231 fills positions 0, 1, 3 and 4, x is refused at 6, and 2020 fills the rest.
    ASSERT_TRUE(SetClipboardText(nullptr, L"1231x2020"));
    SendMessageW(Wnd(), WM_PASTE, 0, 0);
    EXPECT_EQ(edit->EditText(), u"12/31/2020") << "pasted characters typed one by one, rejected ones skipped";
    TypeText(Wnd(), String(1, Char(22)));  // Ctrl+V's character: pasted at the end, nothing fits
    EXPECT_EQ(edit->EditText(), u"12/31/2020");
}

TEST_F(MaskEdit, OnKeyPressComesFirstAndANullKeyReachesNothing) {
    edit->SetEditMask(u"000;1;_");
    edit->OnKeyPress = [](TObject*, Char& key) {
        if (key == u'a') key = u'5';
        if (key == u'9') key = 0;
    };
    Show();
    // The mask takes digits only, so each a shows up as 5 only if the handler ran before the
    // mask's check. The 9 is set to null and leaves no trace, giving 55_.
    TypeText(Wnd(), u"a9a");
    EXPECT_EQ(edit->EditText(), u"55_");
}

TEST_F(MaskEdit, ChangingTheMaskKeepsTheValue) {
    Show();
    TypeText(Wnd(), u"1234");
    EXPECT_EQ(edit->Text(), u"1234") << "no mask: a plain edit";
    edit->SetEditMask(u"00-00;1;_");
    EXPECT_EQ(edit->EditText(), u"12-34");
    // Only the value loses the dash; the display keeps it.
    edit->SetEditMask(u"00-00;0;*");
    EXPECT_EQ(edit->Text(), u"1234") << "literals left out of the value";
    EXPECT_EQ(edit->EditText(), u"12-34");
    edit->SetEditMask(String());
    EXPECT_EQ(edit->Text(), u"1234");
}

} // namespace
