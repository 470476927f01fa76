// The grid component's format kinds and edit-style events on real windows:
// what the grid asks at each load of its editor, the key filters seen
// through the real editor, the texts that reach the cells, the hooks and
// their events, and the published interface read from a form resource.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VeltraGrid/VeltraGrid.h"
#include "tests/VeltraGridFixture.h"
#include "tests/support/WinTest.h"
#include "vcl/Forms.h"

using namespace veltratest;

namespace {

// A comma locale with the day first, as a German user has it.
TFormatSettings CommaLocale() {
    // Starts from the default settings, so the fields not set below keep their default values.
    // With these three, 25 December 2024 is written 25.12.2024 and one and a half 1,5.
    TFormatSettings fs = DefaultFormatSettings();
    fs.DecimalSeparator = u',';
    fs.DateSeparator = u'.';
    fs.ShortDateFormat = u"d.M.yyyy";
    return fs;
}

// '.' in a case text stands for the locale's decimal separator.
String WithSeparator(const char16_t* text, Char ds) {
    // With ds = ',' the text "1.5" becomes "1,5"; with ds = '.' it comes back unchanged. Every
    // point is replaced, a full stop in plain text too, so an input and its expected result must
    // both go through here to stay comparable.
    String s = text;
    for (Char& c : s)
        if (c == u'.') c = ds;
    return s;
}

// Replaces the editor's whole text as a paste through the edit control's
// own menu would: unfiltered, and reported as a change, which commits it.
void PasteWhole(HWND edit, const String& text) {
    // The range 0 to -1 selects the whole text, so the replacement leaves nothing of the old one.
    // No character message is sent, which is how the text gets past the key filters.
    SendMessageW(edit, EM_SETSEL, 0, -1);
    SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(WStr(text)));
    PumpUntilIdle();
}

// Adds nothing to the fixture; it gives the tests below their suite name.
class VeltraGrid : public GridFixture {};

TEST_F(VeltraGrid, WithoutAKindHandlerEveryCellTakesAnyKeyAndStoresItsTextAsTyped) {
    // Without the handler nothing names a kind, so the cell must load as fkNone. The typed text
    // mixes a sign, a point, a blank, letters and a comma, so a filter for numbers would visibly
    // shorten it.
    grid->SetOnGetFormatKind(nullptr);
    Show();
    Go(1, 1);
    EXPECT_EQ(fkNone, grid->FormatKind());
    TypeText(EditWnd(), u"-1.5 x,y");
    EXPECT_EQ(u"-1.5 x,y", EditText());
    // The editor is still on the cell here: the text was stored by the typing itself, not by
    // leaving the cell.
    EXPECT_EQ(u"-1.5 x,y", grid->Cells(1, 1));
}

TEST_F(VeltraGrid, TheKindIsAskedAtEveryLoadOfTheEditor) {
    Kind[4] = fkInteger;
    // The questions only: a load of a cell with a text also reports changes.
    auto questions = [this] {
        // TakeLog hands over what was logged since it was last called, so each check below sees
        // just the questions of the steps before it.
        std::vector<std::string> q;
        for (const std::string& e : TakeLog())
            if (e != "change") q.push_back(e);
        return q;
    };
    Show();
    // The cell selected at the start is read from the grid, so the test does not depend on which
    // one it is.
    const std::string first = std::to_string(grid->Col()) + "," + std::to_string(grid->Row());
    EXPECT_EQ((std::vector<std::string>{"style " + first, "kind " + first}), questions())
        << "first load: style, then kind";
    Go(4, 2);
    EXPECT_EQ(fkInteger, grid->FormatKind());
    Go(0, 2);
    EXPECT_EQ(fkNone, grid->FormatKind());
    Go(4, 2);
    grid->SetCells(4, 2, u"17"); // from outside: the editor is loaded again
    EXPECT_EQ(u"17", EditText());
    // One pair for each step: Go to 4,2, Go to 0,2, Go back to 4,2, and then the reload caused by
    // SetCells on the cell being edited. Style comes before kind in every pair.
    EXPECT_EQ((std::vector<std::string>{"style 4,2", "kind 4,2", "style 0,2", "kind 0,2", "style 4,2", "kind 4,2",
                                        "style 4,2", "kind 4,2"}),
              questions());
    grid->HideEditor();
    EXPECT_EQ(fkInteger, grid->FormatKind()) << "hiding the editor keeps the kind of the last cell";
    // The single pair expected below also shows that hiding the editor asked nothing.
    grid->ShowEditor();
    EXPECT_EQ((std::vector<std::string>{"style 4,2", "kind 4,2"}), questions()) << "shown again: asked again";
}

TEST_F(VeltraGrid, DateCellsGetTheDateMaskWhateverOnGetEditMaskSays) {
    // A mask of three digits, clearly different from the date mask, so the editor's mask tells
    // which of the two sources won.
    const String otherMask = u"000;1;_";
    grid->SetOnGetEditMask([&](TObject*, int, int, String& value) { value = otherMask; });
    const TFormatKind kinds[] = {fkNone, fkInteger, fkFloat, fkCurrency, fkDate};
    // The kinds are set before the form is shown and the cells are visited, because a kind is
    // picked up when the editor loads a cell.
    for (int col = 0; col < 5; ++col) Kind[col] = kinds[col];
    Show();
    for (int col = 0; col < 5; ++col) {
        SCOPED_TRACE(col);
        Go(col, 1);
        EXPECT_EQ(kinds[col] == fkDate ? String(u"!99/99/0000;1;_") : otherMask, Editor()->EditMask());
    }
    Go(4, 1);
    // An empty date cell shows the mask with its two, two and four digit places as underscores and
    // the locale's separators between them.
    EXPECT_EQ(u"__/__/____", EditText());
}

// Keys typed into the real editor, with the text and caret they meet.
TEST_F(VeltraGrid, TypedKeysAreFilteredByTheCellsKindAtTheCaret) {
    // The shown and the stored text are kept apart because a commit normalises the cell but not
    // the editor: typing 5 into an empty currency cell shows "5" while the cell holds "5.00". The
    // starting text and the caret matter as much as the key: in "1.23" a digit at position 0 is
    // taken and gives "11.23", but at position 2 or 4 it would make a third decimal and is
    // refused.
    struct Case {
        const char* what;
        TFormatKind kind;
        const char16_t* cell;
        int selStart, selEnd; // -1: as loaded (all selected)
        const char16_t* typed;
        const char16_t* shown;  // the editor's text afterwards
        const char16_t* stored; // the cell's once the editor has left it
    } cases[] = {
        {"integer: digits only", fkInteger, u"", -1, -1, u"12a.5", u"125", u"125"},
        {"integer: signs, blanks, letters", fkInteger, u"7", 1, 1, u"-+ e", u"7", u"7"},
        {"float: as typed", fkFloat, u"", -1, -1, u"3.14159", u"3.14159", u"3.14159"},
        {"float: second separator", fkFloat, u"1.5", 3, 3, u".", u"1.5", u"1.5"},
        {"float: separator over the selected one", fkFloat, u"1.5", 1, 2, u".", u"1.5", u"1.5"},
        {"float: minus and exponent", fkFloat, u"2", 1, 1, u"-e1", u"21", u"21"},
        {"currency: third decimal", fkCurrency, u"1.23", 4, 4, u"4", u"1.23", u"1.23"},
        {"currency: digit right after the separator", fkCurrency, u"1.23", 2, 2, u"9", u"1.23", u"1.23"},
        {"currency: digit at the start", fkCurrency, u"1.23", 0, 0, u"1", u"11.23", u"11.23"},
        {"currency: second decimal", fkCurrency, u"1.2", 3, 3, u"5", u"1.25", u"1.25"},
        {"currency: whole amount", fkCurrency, u"", -1, -1, u"5", u"5", u"5.00"},
        {"currency: second separator", fkCurrency, u"1.2", 3, 3, u".", u"1.2", u"1.20"},
    };
    Show();
    int row = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The kind has to be set before Go, which loads the editor and asks for it.
        Kind[4] = c.kind;
        // Starting from 1 this gives rows 2, 3, 4, 1, 2 and so on, so two cases in a row do not
        // share a cell.
        row = row % 4 + 1; // a fresh cell each time: the cell's own text is loaded
        grid->SetCells(4, row, c.cell);
        Go(4, row);
        // The caret is placed after Go, since loading the cell sets a selection of its own.
        if (c.selStart >= 0) Editor()->SetSel(c.selStart, c.selEnd);
        TypeText(EditWnd(), c.typed);
        EXPECT_EQ(c.shown, EditText());
        // A key taken changes the text, which commits it at once.
        if (String(c.shown) != c.cell) EXPECT_EQ(c.stored, grid->Cells(4, row));
        // Matters where no key was taken. With "1.2" and a refused second separator nothing has
        // changed, so the check above is skipped, and it is leaving the cell that turns the text
        // into "1.20".
        Go(0, row); // leaving commits the text once more
        EXPECT_EQ(c.stored, grid->Cells(4, row));
    }
}

// The clipboard shortcuts arrive as control characters, which the number
// kinds reject: the edit control never sees them.
TEST_F(VeltraGrid, ClipboardShortcutsDoNothingInNumberCells) {
    const String clip = u"42";
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // The clipboard needs a movable block, and CF_UNICODETEXT a closing null: "42" takes three
    // characters, six bytes.
    HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, (clip.size() + 1) * sizeof(wchar_t));
    memcpy(GlobalLock(data), clip.c_str(), (clip.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(data);
    // Once this succeeds the system owns the block, so the test must not free it.
    SetClipboardData(CF_UNICODETEXT, data);
    // The edit control can't open the clipboard to paste while the test still holds it open.
    CloseClipboard();
    Kind[4] = fkInteger;
    Kind[5] = fkCurrency;
    grid->SetCells(4, 1, u"7");
    grid->SetCells(5, 1, u"7");
    Show();
    for (int col : {4, 5}) {
        Go(col, 1);
        // Ctrl+V would bring 42 in. Ctrl+X would take the 7 out, as a freshly loaded text is
        // selected, and would put it on the clipboard in place of the 42 that the plain cell
        // pastes below.
        for (WORD key : {WORD('V'), WORD('X')}) PressKey(EditWnd(), key, Mod::Ctrl);
        EXPECT_EQ(u"7", EditText()) << col;
    }
    Go(0, 1);
    // The counter-check: the same key in a cell without a kind pastes, so the clipboard was filled
    // and the key does reach the editor.
    PressKey(EditWnd(), 'V', Mod::Ctrl);
    EXPECT_EQ(u"42", EditText()) << "a plain cell pastes";
    EXPECT_EQ(u"42", grid->Cells(0, 1));
}

// What a commit stores, for texts that reach the editor unfiltered (paste).
TEST_F(VeltraGrid, CommittedTextsAreCheckedAndNormalisedUnderEitherSeparator) {
    // A valid integer or float is stored as typed, even "007" or "12."; an invalid one becomes "0"
    // or "0.00". 2147483647 is the largest signed 32-bit integer, so 2147483648 falls back to "0".
    // Currency is rewritten with two decimals, a half going to the even digit: 0.125 gives 0.12
    // and 0.135 gives 0.14. Its upper limit lies where the amount times 10000 no longer fits a
    // signed 64-bit integer: 922337203685477 still fits, 922337203685478 does not.
    struct Case {
        TFormatKind kind;
        const char16_t* text;
        const char16_t* stored;
    } cases[] = {
        {fkNone, u"any -thing.", u"any -thing."},
        {fkInteger, u"007", u"007"},
        {fkInteger, u"2147483647", u"2147483647"},
        {fkInteger, u"2147483648", u"0"},
        {fkInteger, u"", u"0"},
        {fkInteger, u"1.5", u"0"},
        {fkFloat, u"12.", u"12."},
        {fkFloat, u".5", u".5"},
        {fkFloat, u".", u"."},
        {fkFloat, u"", u"0.00"},
        {fkFloat, u"1e400000", u"0.00"},
        {fkCurrency, u"123", u"123.00"},
        {fkCurrency, u".", u"0.00"},
        {fkCurrency, u"", u"0.00"},
        {fkCurrency, u".5", u"0.50"},
        {fkCurrency, u"0.125", u"0.12"},
        {fkCurrency, u"0.135", u"0.14"},
        {fkCurrency, u"922337203685477", u"922337203685477.00"},
        {fkCurrency, u"922337203685478", u"0.00"},
        {fkCurrency, u"abc", u"0.00"},
    };
    for (bool comma : {false, true}) {
        // Checking and normalising follow the global FormatSettings, so the locale is switched
        // before any text of this round is loaded or pasted.
        FormatSettings = comma ? CommaLocale() : DefaultFormatSettings();
        const Char ds = FormatSettings.DecimalSeparator;
        // The form is shown in the first round and stays open for the second, which thus also
        // covers a change of separator under a living editor.
        if (!grid->InplaceEditor()) Show();
        for (const Case& c : cases) {
            const String text = WithSeparator(c.text, ds);
            SCOPED_TRACE((comma ? "comma: " : "point: ") + StringToUtf8(text));
            Kind[5] = c.kind;
            // No case stores "9", so a commit that did not happen can't pass for a result left by
            // the case before.
            grid->SetCells(5, 1, u"9");
            Go(5, 1);
            PasteWhole(EditWnd(), text);
            EXPECT_EQ(WithSeparator(c.stored, ds), grid->Cells(5, 1));
            // For "123" the cell has "123.00" while the editor keeps "123". A commit must
            // therefore not reload the editor the way SetCells from outside does, or the text
            // would change under the user's caret.
            EXPECT_EQ(text, EditText()) << "the editor goes on showing what it holds";
            // Moving away makes the next Go(5, 1) a real load, which asks for the kind of the next
            // case.
            Go(0, 1);
        }
    }
}

// Each typed digit commits. While the text so far is no date the cell holds
// today; from the first year digit on it converts (a short year is a year).
TEST_F(VeltraGrid, ADateTypedDigitByDigitLeavesTodayInTheCellUntilItConverts) {
    // The same Christmas date in both orders. The caret steps over the separators by itself, so
    // eight digits are enough: the third digit turns "12/__/____" into "12/2_/____".
    struct Locale {
        TFormatSettings fs;
        const char16_t* digits;
        const char16_t* steps[8]; // the editor's text after each digit; the
                                  // cell holds it from step 5 on
    } locales[] = {
        {DefaultFormatSettings(),
         u"12252024",
         {u"1_/__/____", u"12/__/____", u"12/2_/____", u"12/25/____", u"12/25/2___", u"12/25/20__", u"12/25/202_",
          u"12/25/2024"}},
        {CommaLocale(),
         u"25122024",
         {u"2_.__.____", u"25.__.____", u"25.1_.____", u"25.12.____", u"25.12.2___", u"25.12.20__", u"25.12.202_",
          u"25.12.2024"}},
    };
    Kind[3] = fkDate;
    Show();
    for (const Locale& l : locales) {
        FormatSettings = l.fs;
        // Taken after the locale is set, because DateToStr writes in the current format and the
        // cell is compared as text.
        const String today = DateToStr(Date());
        SCOPED_TRACE(StringToUtf8(l.steps[7]));
        // The first locale's date is still in this cell; emptied, the second round starts from a
        // blank mask again.
        grid->SetCells(3, 2, u"");
        Go(3, 2);
        const String digits = l.digits;
        for (size_t i = 0; i < digits.size(); ++i) {
            SCOPED_TRACE(i + 1);
            // Typed singly, so that the commit after each digit can be looked at before the next
            // one.
            TypeText(EditWnd(), digits.substr(i, 1));
            const String shown = l.steps[i];
            EXPECT_EQ(shown, EditText());
            String value = shown; // the committed text: blanks for the unfilled places
            // The editor shows "12/25/2___" after five digits, but the text it commits has blanks
            // there: "12/25/2" followed by three blanks.
            for (Char& c : value)
                if (c == u'_') c = u' ';
            // With i from 0 to 3 there is no year digit yet, so today is stored. At i = 4 the text
            // has a year of one digit and is kept as it stands.
            EXPECT_EQ(i < 4 ? today : value, grid->Cells(3, 2));
        }
        Go(0, 2);
        EXPECT_EQ(l.steps[7], grid->Cells(3, 2));
    }
}

// A field left with a blank, the caret moved on by the arrow key, still
// gives the date typed: the blank after a number is no reason for today.
TEST_F(VeltraGrid, ADateWhoseFieldsWereLeftByTheCaretKeepsItsNumbers) {
    // The same keys mean different dates: 1, then 5, is 5 January with the month first and 1 May
    // with the day first.
    struct Locale {
        TFormatSettings fs;
        const char16_t* shown;
        int year, month, day;
    } locales[] = {
        {DefaultFormatSettings(), u"1_/5_/2026", 2026, 1, 5},
        {CommaLocale(), u"1_.5_.2026", 2026, 5, 1},
    };
    Kind[3] = fkDate;
    Show();
    for (const Locale& l : locales) {
        FormatSettings = l.fs;
        SCOPED_TRACE(StringToUtf8(l.shown));
        grid->SetCells(3, 2, u"");
        Go(3, 2);
        TypeText(EditWnd(), u"1");
        // Steps over the second place of the field and leaves it blank; the next digit then goes
        // into the following field.
        PressKey(EditWnd(), VK_RIGHT);
        TypeText(EditWnd(), u"5");
        PressKey(EditWnd(), VK_RIGHT);
        TypeText(EditWnd(), u"2026");
        EXPECT_EQ(l.shown, EditText());
        Go(0, 2);
        // The cell is converted back and compared by year, month and day, so the test does not
        // prescribe how the blanks are stored. The conversion needs the same FormatSettings the
        // text was entered under.
        TDateTime stored = 0;
        ASSERT_TRUE(TryStrToDate(grid->Cells(3, 2), stored)) << StringToUtf8(grid->Cells(3, 2));
        int year = 0, month = 0, day = 0;
        DecodeDate(stored, year, month, day);
        EXPECT_EQ(l.year, year);
        EXPECT_EQ(l.month, month);
        EXPECT_EQ(l.day, day);
    }
}

TEST_F(VeltraGrid, OnHideEditorIsNeverFired) {
    int fired = 0;
    grid->SetOnHideEditor([&](TObject*) { ++fired; });
    Show();
    // From here on the editor is typed into, moved to another cell, hidden, shown again and
    // switched off through EditorMode, so hiding is reached by more than one way.
    TypeText(EditWnd(), u"ab");
    Go(2, 3);
    grid->HideEditor();
    grid->ShowEditor();
    grid->SetEditorMode(false);
    // The handler is still attached, so the count of zero means the event was not fired and not
    // that its handler was lost.
    EXPECT_TRUE(static_cast<bool>(grid->OnHideEditor()));
    EXPECT_EQ(0, fired);
}

TEST_F(VeltraGrid, DropDownCountKeepsAnyValue) {
    EXPECT_EQ(10, grid->DropDownCount());
    // Zero and a negative count are stored as given, without clamping. The closing 10 shows that
    // the starting value can be set again.
    for (int v : {0, -3, 1, 250, 10}) {
        grid->SetDropDownCount(v);
        EXPECT_EQ(v, grid->DropDownCount());
    }
}

TEST_F(VeltraGrid, WithoutStyleHandlersCellsArePlainAndEditable) {
    grid->SetOnGetEditStyle(nullptr);
    Show();
    EXPECT_EQ(esSimple, Editor()->EditStyle());
    EXPECT_FALSE(Editor()->ReadOnly());
    // The hook leaves the caller's values alone without a handler ...
    TEditStyle style = esPickList;
    bool readOnly = true;
    grid->DoGetEditStyle(1, 1, style, readOnly);
    EXPECT_EQ(esPickList, style);
    EXPECT_TRUE(readOnly);
    // ... and so does a handler that does not touch them.
    grid->SetOnGetEditStyle([](TObject*, int, int, TEditStyle&, bool&) {});
    // The new handler is asked when a cell is loaded, hence the move to another cell before the
    // style is checked.
    Go(3, 3);
    EXPECT_EQ(esSimple, Editor()->EditStyle());
    EXPECT_FALSE(Editor()->ReadOnly());
    TypeText(EditWnd(), u"ok");
    EXPECT_EQ(u"ok", grid->Cells(3, 3));
}

TEST_F(VeltraGrid, TheListIsAskedForOnlyInPickListCellsAndHandedOverEmptyEachTime) {
    // Column 2 is the one with a pick list; the visit to column 3 between its cells must not ask
    // for a list.
    Style[2] = esPickList;
    Items[2] = {u"one", u"two"};
    Show();
    Go(2, 1);
    Go(3, 1);
    Go(2, 2);
    grid->SetCells(2, 2, u"two"); // reload
    Go(0, 2);
    std::vector<std::string> lists;
    for (const std::string& e : TakeLog())
        if (e.rfind("list", 0) == 0) lists.push_back(e);
    // Three loads of a pick list cell, the last one caused by SetCells. n is the number of items
    // the list had when it was handed over.
    EXPECT_EQ((std::vector<std::string>{"list 2,1 n=0", "list 2,2 n=0", "list 2,2 n=0"}), lists);
    ASSERT_NE(nullptr, Editor()->PickList());
    // Filled three times with two items, the list holds 2 and not 6, because it was emptied before
    // each question.
    EXPECT_EQ(2, Editor()->PickList()->Items().Count());

    grid->SetOnGetDropDownList(nullptr);
    // The two items from the cell before must be gone even though no handler fills the list anew.
    Go(2, 3);
    EXPECT_EQ(0, Editor()->PickList()->Items().Count()) << "without a handler the list stays empty";
}

TEST_F(VeltraGrid, EventsNameTheGridAsSenderAndTheEditorForItsChanges) {
    Style[2] = esPickList;
    // Loading a cell that has a text reports a change, which gives the test events sent by the
    // editor.
    grid->SetCells(2, 1, u"text");
    Show();
    Go(2, 1);
    // The click and close-up hooks are called directly, so their events can be checked without
    // operating the button or the list.
    grid->DoEditButtonClick();
    grid->DoCloseUp();
    // Both vectors are walked with one index below, so a difference in length has to stop the test
    // here.
    ASSERT_EQ(Log.size(), Senders.size());
    int changes = 0;
    for (size_t i = 0; i < Log.size(); ++i) {
        SCOPED_TRACE(Log[i]);
        const bool change = Log[i] == "change";
        changes += change;
        EXPECT_EQ(change ? static_cast<TObject*>(Editor()) : static_cast<TObject*>(grid), Senders[i]);
    }
    // Without this the loop could pass with no change event at all, and the editor as sender would
    // go unchecked.
    EXPECT_GT(changes, 0);
    for (const char* e : {"style", "list", "kind", "click", "closeup"}) EXPECT_GT(Count(e), 0) << e;
}

// A subclass that answers through the hooks without calling the inherited
// ones silences the matching events.
class TQuietGrid : public TVeltraGrid {
public:
    using TVeltraGrid::TVeltraGrid;
    int Clicks = 0;

protected:
    // The inherited hook is what fires the event. Leaving it out keeps the event silent, while the
    // values set here still reach the editor.
    void DoGetEditStyle(int, int, TEditStyle& Value, bool& ReadOnly) override {
        Value = esEllipsis;
        ReadOnly = true;
    }
    void DoEditButtonClick() override { ++Clicks; }
};

TEST_F(VeltraGrid, ASubclassOverridingAHookSilencesItsEvent) {
    // The form becomes the owner and frees the grid, so the test does not delete it.
    auto* quiet = new TQuietGrid(form);
    quiet->SetParent(form);
    quiet->SetBounds(0, 0, 400, 150);
    // With goAlwaysShowEditor the editor is there as soon as the grid has the focus, without a key
    // to open it.
    quiet->SetOptions(goEditing | goAlwaysShowEditor);
    int events = 0;
    quiet->SetOnGetEditStyle([&](TObject*, int, int, TEditStyle&, bool&) { ++events; });
    quiet->SetOnEditButtonClick([&](TObject*) { ++events; });
    form->Show();
    quiet->SetFocus();
    PumpUntilIdle();
    auto* editor = dynamic_cast<TVeltraGridInplaceEdit*>(quiet->InplaceEditor());
    ASSERT_NE(nullptr, editor);
    EXPECT_EQ(esEllipsis, editor->EditStyle());
    EXPECT_TRUE(editor->ReadOnly());
    // The button sits at the right edge of the editor, and this hits its middle: with a width of
    // 64 and a button of 16, x is 56.
    ClickAt(editor->Handle(), editor->Width() - editor->ButtonWidth() / 2, editor->Height() / 2);
    EXPECT_EQ(1, quiet->Clicks);
    // Both events have handlers, and both hooks have run by now: the style is the subclass's and
    // the click was counted.
    EXPECT_EQ(0, events);
}

// ---------------------------------------------------------------- form resources

class TfrmGrids : public TForm {
    VCL_CLASS_INFO
public:
    explicit TfrmGrids(TComponent* owner) : TForm(owner) {}
    // Both pointers are set by the form reader through the field table of StaticClass, under the
    // names the resource gives the components.
    TVeltraGrid* Grid = nullptr;
    TFormatedStringGrid* Plain = nullptr;
    std::vector<std::string> Calls;

    // Writes a value as well as a log entry, so the test can see that the reference reaches the
    // caller's variable.
    void GridGetFormatKind(TObject*, int, int, TFormatKind& v) {
        Calls.push_back("kind");
        v = fkCurrency;
    }
    void GridHideEditor(TObject*) { Calls.push_back("hide"); }
    void GridEditButtonClick(TObject*) { Calls.push_back("click"); }
    void GridGetDropDownList(TObject*, int, int, TStrings*) { Calls.push_back("list"); }
    void GridGetEditStyle(TObject*, int, int, TEditStyle&, bool&) { Calls.push_back("style"); }
    void GridCloseUp(TObject*) { Calls.push_back("closeup"); }
    void GridChangeInplaceEditor(TObject*) { Calls.push_back("change"); }
};

// Connects the names in the resource text with members: the first table fills the component
// pointers, the second turns a handler name into an event bound to this form. A name has to be
// spelled the same in both places. No factory is given; the tests construct the form themselves.
const TClassInfo TfrmGrids::StaticClass{
    u"TfrmGrids",
    &TForm::StaticClass,
    {},
    nullptr,
    {{u"Grid", SetField<&TfrmGrids::Grid>}, {u"Plain", SetField<&TfrmGrids::Plain>}},
    {
        {u"GridGetFormatKind", BindMethod<TGetFormatKindEvent, &TfrmGrids::GridGetFormatKind>},
        {u"GridHideEditor", BindMethod<TNotifyEvent, &TfrmGrids::GridHideEditor>},
        {u"GridEditButtonClick", BindMethod<TNotifyEvent, &TfrmGrids::GridEditButtonClick>},
        {u"GridGetDropDownList", BindMethod<TGetDropDownListEvent, &TfrmGrids::GridGetDropDownList>},
        {u"GridGetEditStyle", BindMethod<TGetEditStyleEvent, &TfrmGrids::GridGetEditStyle>},
        {u"GridCloseUp", BindMethod<TNotifyEvent, &TfrmGrids::GridCloseUp>},
        {u"GridChangeInplaceEditor", BindMethod<TNotifyEvent, &TfrmGrids::GridChangeInplaceEditor>},
    }};

// The DropDownCount of 3 differs from the default of 10, so the test can tell a value that was
// read from one left alone. Plain shares two handlers with Grid, which shows that one method can
// serve several components.
const char16_t* const kGridsResource = u"object frmGrids: TfrmGrids\r\n"
                                       u"  Caption = 'Grids'\r\n"
                                       u"  object Grid: TVeltraGrid\r\n"
                                       u"    Left = 0\r\n"
                                       u"    Top = 0\r\n"
                                       u"    Width = 300\r\n"
                                       u"    Height = 100\r\n"
                                       u"    ColCount = 3\r\n"
                                       u"    DropDownCount = 3\r\n"
                                       u"    OnGetFormatKind = GridGetFormatKind\r\n"
                                       u"    OnHideEditor = GridHideEditor\r\n"
                                       u"    OnEditButtonClick = GridEditButtonClick\r\n"
                                       u"    OnGetDropDownList = GridGetDropDownList\r\n"
                                       u"    OnGetEditStyle = GridGetEditStyle\r\n"
                                       u"    OnCloseUp = GridCloseUp\r\n"
                                       u"    OnChangeInplaceEditor = GridChangeInplaceEditor\r\n"
                                       u"  end\r\n"
                                       u"  object Plain: TFormatedStringGrid\r\n"
                                       u"    Top = 100\r\n"
                                       u"    OnGetFormatKind = GridGetFormatKind\r\n"
                                       u"    OnHideEditor = GridHideEditor\r\n"
                                       u"  end\r\n"
                                       u"end\r\n";

TEST(VeltraGridResource, EveryPublishedPropertyAndEventIsReadFromAFormResource) {
    TfrmGrids form(nullptr);
    form.InitializeFormFromText(kGridsResource);
    ASSERT_NE(nullptr, form.Grid);
    ASSERT_NE(nullptr, form.Plain);
    EXPECT_EQ(&form, form.Grid->Owner());
    EXPECT_EQ(3, form.Grid->DropDownCount());
    EXPECT_EQ(3, form.Grid->ColCount());

    TObject* sender = form.Grid;
    TFormatKind kind = fkNone;
    TEditStyle style = esSimple;
    bool readOnly = false;
    TStringList items;
    // The events are called through their properties and without showing the form, so Calls holds
    // just these nine entries in this order: seven through Grid and two through Plain.
    form.Grid->OnGetFormatKind()(sender, 0, 0, kind);
    form.Grid->OnHideEditor()(sender);
    form.Grid->OnEditButtonClick()(sender);
    form.Grid->OnGetDropDownList()(sender, 0, 0, &items);
    form.Grid->OnGetEditStyle()(sender, 0, 0, style, readOnly);
    form.Grid->OnCloseUp()(sender);
    form.Grid->OnChangeInplaceEditor()(sender);
    form.Plain->OnGetFormatKind()(form.Plain, 0, 0, kind);
    form.Plain->OnHideEditor()(form.Plain);
    EXPECT_EQ(fkCurrency, kind);
    EXPECT_EQ((std::vector<std::string>{"kind", "hide", "click", "list", "style", "closeup", "change", "kind", "hide"}),
              form.Calls);
    // Data gives the object the event is bound to, here the form that was being read.
    EXPECT_EQ(&form, form.Grid->OnGetEditStyle().Data()) << "bound to the form's own handler";
}

TEST(VeltraGridResource, AResourceWithoutDropDownCountLeavesTen) {
    TfrmGrids form(nullptr);
    form.InitializeFormFromText(u"object frmGrids: TfrmGrids\r\n"
                                u"  object Grid: TVeltraGrid\r\n"
                                u"    ColCount = 2\r\n"
                                u"  end\r\n"
                                u"end\r\n");
    ASSERT_NE(nullptr, form.Grid);
    // The property is missing from the text, so the value the grid was created with stays.
    EXPECT_EQ(10, form.Grid->DropDownCount());
    // An event the resource does not mention stays unassigned and converts to false.
    EXPECT_FALSE(static_cast<bool>(form.Grid->OnGetEditStyle()));
}

} // namespace
