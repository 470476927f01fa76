// Pemblin's main window, created from its own form resource and driven like
// a user would: Ctrl+O and the toolbar button, the open dialog answered by
// typing a path, the drop-down menu answered with the keyboard, the error
// box read and closed. Each test keeps its MRU list under a key of its own.
#include "tests/PemblinDriver.h"

namespace {

using namespace pemblintest;

class PemblinTest : public PemblinWindow {
protected:
    bool DefaultKeyExisted = false; // the component's default key, before the window was made

    void SetUp() override {
        DefaultKeyExisted = KeyExists(u"My_App_MRU_Files");
        PemblinWindow::SetUp();
    }
};

// ------------------------------------------------------------ tests

TEST_F(PemblinTest, StartsAsTheResourceSays) {
    EXPECT_EQ(F->Caption(), u"MRU related components test application");
    EXPECT_EQ(F->Left(), 448);
    EXPECT_EQ(F->Top(), 300);
    EXPECT_EQ(F->Width(), 326);
    EXPECT_EQ(F->Height(), 232);
    EXPECT_EQ(Application->MainForm(), F);
    // Toolbar: at the top, as high as its one button, no edges, images only.
    EXPECT_EQ(F->ToolBar1->Align(), TAlign::alTop);
    EXPECT_EQ(F->ToolBar1->EdgeBorders(), 0u);
    EXPECT_FALSE(F->ToolBar1->ShowCaptions());
    EXPECT_EQ(F->ToolBar1->Images(), F->ImageList1);
    ASSERT_EQ(F->ToolBar1->ButtonCount(), 1);
    EXPECT_EQ(F->ToolBar1->Height(), ButtonRect().bottom);
    EXPECT_EQ(F->ToolButton1->Action(), F->actOpenFile);
    EXPECT_EQ(F->ToolButton1->DropdownMenu(), F->MRUPopupMenu1);
    EXPECT_EQ(F->ToolButton1->Style(), TToolButtonStyle::tbsDropDown);
    EXPECT_EQ(F->ToolButton1->ImageIndex(), 0);
    EXPECT_EQ(F->ToolButton1->Caption(), u"Open File...");
    // The memo fills the rest, empty.
    EXPECT_EQ(F->meText->Align(), TAlign::alClient);
    EXPECT_EQ(F->meText->Top(), F->ToolBar1->Height());
    EXPECT_EQ(F->meText->Top() + F->meText->Height(), F->ClientHeight());
    EXPECT_EQ(F->meText->ScrollBars(), TScrollStyle::ssVertical);
    EXPECT_EQ(MemoText(), u"");
    // The components and their links.
    EXPECT_EQ(F->MRUPopupMenu1->MRUFiles(), F->MRUFiles1);
    EXPECT_TRUE(F->MRUPopupMenu1->OwnerDraw());
    EXPECT_TRUE(F->MRUPopupMenu1->AllowEmptyMRUFiles());
    EXPECT_EQ(F->MRUFiles1->MaxCount(), 10);
    EXPECT_EQ(F->ImageList1->Count(), 1);
    EXPECT_EQ(F->ImageList1->Width(), 16);
    EXPECT_EQ(F->actOpenFile->ActionList(), F->ActionList1);
    EXPECT_EQ(F->ActionList1->Images(), F->ImageList1);
    EXPECT_EQ(F->actOpenFile->ShortCut(), 16463);
    EXPECT_EQ(F->actOpenFile->Hint(), u"Open File...");
    EXPECT_EQ(F->OpenDialog1->FileName(), u"");
    // Creating and showing the window touched no registry key.
    EXPECT_EQ(KeyExists(u"My_App_MRU_Files"), DefaultKeyExisted);
    EXPECT_FALSE(KeyExists(Key));
    SaveClientImage(F->Handle(), L"pemblin-start");
}

// The folder is drawn with its mask: the corner shows what is behind it.
TEST_F(PemblinTest, FolderImageIsTransparentAndShownOnTheButton) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bmp = CreateCompatibleBitmap(screen, 16, 16);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bmp);
    HBRUSH magenta = CreateSolidBrush(RGB(255, 0, 255));
    RECT all{0, 0, 16, 16};
    FillRect(dc, &all, magenta);
    DeleteObject(magenta);
    TCanvas canvas;
    canvas.SetHandle(dc);
    F->ImageList1->Draw(canvas, 0, 0, 0);
    canvas.SetHandle(nullptr);
    int transparent = 0, yellow = 0, black = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            COLORREF c = GetPixel(dc, x, y);
            transparent += c == RGB(255, 0, 255);
            yellow += c == RGB(255, 255, 0);
            black += c == RGB(0, 0, 0);
        }
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 255));
    EXPECT_EQ(GetPixel(dc, 15, 15), RGB(255, 0, 255));
    EXPECT_GT(transparent, 40);
    EXPECT_GT(yellow, 10);
    EXPECT_GT(black, 40);
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);

    RECT r = ButtonRect();
    int onButton = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) onButton += ReadPixel(F->ToolBar1->Handle(), x, y) == RGB(255, 255, 0);
    EXPECT_EQ(onButton, yellow);
}

TEST_F(PemblinTest, CancelledDialogChangesNothing) {
    String a = MakeFile("a.txt", "alpha\r\n");
    Open(a);
    ASSERT_EQ(MemoText(), u"alpha\r\n");

    CtrlO(EscapeOpenDialog());
    // The same through a click on the main part of the button.
    {
        Responder responder({EscapeOpenDialog()});
        RECT r = ButtonRect();
        ClickAt(F->ToolBar1->Handle(), r.left + 6, (r.top + r.bottom) / 2);
        EXPECT_TRUE(responder.AllDone());
    }
    EXPECT_EQ(MemoText(), u"alpha\r\n");
    EXPECT_EQ(Stored(), Items{a});
    EXPECT_EQ(DropDown(), (Items{u"-", Clear})) << "a is still the current file";
}

// Opening records the file first and makes it current; the same file twice
// in a row leaves one entry.
TEST_F(PemblinTest, OpeningRecordsAndMakesCurrent) {
    String a = MakeFile("a.txt", "alpha"), b = MakeFile("b.txt", "beta\nline two\n");
    EXPECT_EQ(DropDown(), Items{NoFiles});
    EXPECT_EQ(DropDown(NoFiles), Items{NoFiles}) << "choosing it does nothing";
    EXPECT_EQ(Stored(), Items{});
    EXPECT_EQ(MemoText(), u"");

    Open(a);
    EXPECT_EQ(MemoText(), u"alpha");
    EXPECT_EQ(Stored(), Items{a});
    EXPECT_EQ(DropDown(), (Items{u"-", Clear}));

    Open(b);
    EXPECT_EQ(MemoText(), u"beta\r\nline two\r\n");
    EXPECT_EQ(F->OpenDialog1->FileName(), b);
    EXPECT_EQ(Stored(), (Items{b, a}));
    EXPECT_EQ(DropDown(), (Items{a, u"-", Clear}));

    Open(a);
    Open(a);
    EXPECT_EQ(Stored(), (Items{a, b}));
    EXPECT_EQ(DropDown(), (Items{b, u"-", Clear}));
}

// Reopening from the menu loads the file and makes it current, and leaves
// the stored order alone.
TEST_F(PemblinTest, ReopeningFromTheMenuKeepsTheOrder) {
    String a = MakeFile("a.txt", "alpha"), b = MakeFile("b.txt", "beta"), c = MakeFile("c.txt", "gamma");
    Open(a);
    Open(b);
    Open(c);
    ASSERT_EQ(Stored(), (Items{c, b, a}));

    EXPECT_EQ(DropDown(a), (Items{b, a, u"-", Clear}));
    EXPECT_EQ(MemoText(), u"alpha");
    EXPECT_EQ(Stored(), (Items{c, b, a}));
    EXPECT_EQ(DropDown(), (Items{c, b, u"-", Clear}));
}

// The clear item empties the stored list; the current file stays set, as
// entries another program records afterwards show.
TEST_F(PemblinTest, ClearingEmptiesTheListAndKeepsTheCurrentFile) {
    String a = MakeFile("a.txt", "alpha"), b = MakeFile("b.txt", "beta");
    Open(a);
    Open(b);
    EXPECT_EQ(DropDown(Clear), (Items{a, u"-", Clear}));
    EXPECT_EQ(Stored(), Items{});
    EXPECT_EQ(MemoText(), u"beta");
    EXPECT_EQ(DropDown(), Items{NoFiles});

    TMRUFiles other(nullptr);
    other.SetKeyName(Key);
    other.AddFile(b);
    other.AddFile(a);
    EXPECT_EQ(DropDown(), (Items{a, u"-", Clear}));
}

TEST_F(PemblinTest, EmptyFileGivesAnEmptyMemoAndIsRecorded) {
    String a = MakeFile("a.txt", "alpha"), empty = MakeFile("empty.txt", "");
    Open(a);
    Open(empty);
    EXPECT_EQ(MemoText(), u"");
    EXPECT_EQ(F->meText->Lines().Count(), 0);
    EXPECT_EQ(Stored(), (Items{empty, a}));
}

// A file that no longer opens shows the error box; the memo, the stored
// list and the current file stay as they were, from the menu and from the
// dialog alike.
TEST_F(PemblinTest, FileThatNoLongerOpensShowsTheErrorAndChangesNothing) {
    String a = MakeFile("a.txt", "alpha"), b = MakeFile("b.txt", "beta");
    Open(a);
    Open(b);
    ASSERT_TRUE(DeleteFileW(WStr(a)));

    String error;
    EXPECT_EQ(DropDown(a, &error), (Items{a, u"-", Clear}));
    EXPECT_EQ(error.substr(0, a.size() + 18), u"Cannot open file " + a + u"\n") << "names the file, then why";
    EXPECT_EQ(MemoText(), u"beta");
    EXPECT_EQ(Stored(), (Items{b, a}));
    EXPECT_EQ(DropDown(), (Items{a, u"-", Clear})) << "b is still current, a still listed";

    String missing = Dir + u"missing.txt";
    error.clear();
    CtrlO(TypeIntoOpenDialog(missing), &error);
    EXPECT_EQ(error.substr(0, missing.size() + 18), u"Cannot open file " + missing + u"\n");
    EXPECT_EQ(MemoText(), u"beta");
    EXPECT_EQ(Stored(), (Items{b, a}));
    EXPECT_EQ(DropDown(), (Items{a, u"-", Clear}));
}

// A registry error of AddFile ends the handler after the loading: the memo
// shows the file, which is neither recorded nor made current.
TEST_F(PemblinTest, RegistryErrorAfterLoadingLeavesTheFileNotCurrent) {
    String a = MakeFile("a.txt", "alpha");
    const DWORD notText = 1;
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, WStr(Key + u"\\MRU_Files"), L"0", REG_DWORD, &notText, sizeof notText),
              ERROR_SUCCESS);
    String error;
    CtrlO(TypeIntoOpenDialog(a), &error);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(MemoText(), u"alpha");

    RegDeleteTreeW(HKEY_CURRENT_USER, WStr(Key));
    TMRUFiles other(nullptr);
    other.SetKeyName(Key);
    other.AddFile(a);
    EXPECT_EQ(DropDown(), (Items{a, u"-", Clear})) << "a is not the current file";
}

} // namespace
