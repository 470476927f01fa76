// Pemblin's main window, created from its own form resource and driven like
// a user would: Ctrl+O and the toolbar button, the open dialog answered by
// typing a path, the drop-down menu answered with the keyboard, the error
// box read and closed. Each test keeps its MRU list under a key of its own.
#include "mrudemo/Main.h"

#include <windows.h>
#include <commctrl.h>
#include <dlgs.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/WinTest.h"

namespace {

// ------------------------------------------------------------ modal windows

// The modal windows (open dialog, menu, error box) run loops of their own;
// a thread timer, which those loops dispatch too, answers them. Steps run in
// turn, each until it reports that it has acted. When the time runs out the
// responder cancels what is shown, so that a failing test cannot hang.
class Responder {
public:
    explicit Responder(std::vector<std::function<bool()>> steps) : FSteps(std::move(steps)) {
        s_current = this;
        FStart = GetTickCount();
        FTimer = SetTimer(nullptr, 0, 30, &Responder::Tick);
    }
    ~Responder() {
        KillTimer(nullptr, FTimer);
        s_current = nullptr;
    }
    Responder(const Responder&) = delete;
    Responder& operator=(const Responder&) = delete;
    bool AllDone() const { return FNext == FSteps.size(); }

private:
    static inline Responder* s_current = nullptr;
    std::vector<std::function<bool()>> FSteps;
    size_t FNext = 0;
    DWORD FStart = 0;
    UINT_PTR FTimer = 0;
    bool FBusy = false;

    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        Responder* r = s_current;
        if (!r || r->FBusy || r->AllDone()) return;
        r->FBusy = true;
        if (r->FSteps[r->FNext]()) {
            ++r->FNext;
            r->FStart = GetTickCount();
        } else if (GetTickCount() - r->FStart > 20000) {
            ADD_FAILURE() << "step " << r->FNext << " found nothing to answer";
            r->FNext = r->FSteps.size();
            CancelEverything();
        }
        r->FBusy = false;
    }

    static void CancelEverything();
};

std::wstring ClassOf(HWND h) {
    wchar_t name[64] = {};
    GetClassNameW(h, name, 64);
    return name;
}

String TextOf(HWND h) {
    wchar_t text[1024] = {};
    int n = GetWindowTextW(h, text, 1024);
    return FromW(text, static_cast<size_t>(n > 0 ? n : 0));
}

// Visible top-level windows of this thread of a class, optionally titled.
std::vector<HWND> ThreadWindows(const wchar_t* cls) {
    struct Search {
        const wchar_t* Cls;
        std::vector<HWND> Found;
    } search{cls, {}};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND h, LPARAM p) -> BOOL {
            auto* s = reinterpret_cast<Search*>(p);
            if (IsWindowVisible(h) && ClassOf(h) == s->Cls) s->Found.push_back(h);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.Found;
}

// The file name box of an open dialog.
HWND FileNameEdit(HWND dialog) {
    if (HWND edit = GetDlgItem(dialog, edt1); edit && ClassOf(edit) == L"Edit") return edit;
    HWND combo = GetDlgItem(dialog, cmb13);
    if (!combo) return nullptr;
    if (ClassOf(combo) == WC_COMBOBOXEXW) return reinterpret_cast<HWND>(SendMessageW(combo, CBEM_GETEDITCONTROL, 0, 0));
    return FindWindowExW(combo, nullptr, L"Edit", nullptr);
}

HWND OpenDialog() {
    for (HWND h : ThreadWindows(L"#32770"))
        if (FileNameEdit(h)) return h;
    return nullptr;
}

// A message box: a dialog of the thread that is no open dialog.
HWND MessageBoxWindow() {
    for (HWND h : ThreadWindows(L"#32770"))
        if (!FileNameEdit(h)) return h;
    return nullptr;
}

void PostKey(HWND target, WORD vk) {
    UINT scan = MapVirtualKeyW(vk, MAPVK_VK_TO_VSC);
    LPARAM data = 1 | static_cast<LPARAM>(scan) << 16;
    PostMessageW(target, WM_KEYDOWN, vk, data);
    PostMessageW(target, WM_KEYUP, vk, data | LPARAM(3) << 30);
}

void Responder::CancelEverything() {
    EndMenu();
    for (HWND h : ThreadWindows(L"#32770")) PostMessageW(h, WM_COMMAND, IDCANCEL, 0);
}

// Types `path` over whatever the file name box holds, then Enter.
std::function<bool()> TypeIntoOpenDialog(const String& path) {
    return [path] {
        HWND dialog = OpenDialog();
        if (!dialog) return false;
        HWND edit = FileNameEdit(dialog);
        SendMessageW(edit, EM_SETSEL, 0, -1); // typing replaces the selection
        for (Char c : path) PostMessageW(edit, WM_CHAR, c, 1);
        PostKey(edit, VK_RETURN);
        return true;
    };
}

std::function<bool()> EscapeOpenDialog() {
    return [] {
        HWND dialog = OpenDialog();
        if (!dialog) return false;
        PostKey(FileNameEdit(dialog), VK_ESCAPE);
        return true;
    };
}

// Reads the error box's text into `text` and closes it with Enter.
std::function<bool()> ReadMessageBox(String& text) {
    return [&text] {
        HWND box = MessageBoxWindow();
        if (!box) return false;
        text.clear();
        for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            if (ClassOf(c) == L"Static" && !TextOf(c).empty()) text += TextOf(c);
        PostKey(box, VK_RETURN);
        return true;
    };
}

// ------------------------------------------------------------ fixture

class PemblinTest : public testing::Test {
protected:
    static void SetUpTestSuite() { Application->Initialize(); }

    String Key;      // the test's own MRU key
    String Dir;      // its files
    bool DefaultKeyExisted = false;
    TfrmMain* F = nullptr;

    void SetUp() override {
        const String name = AsciiToString(testing::UnitTest::GetInstance()->current_test_info()->name());
        Key = u"Software\\PemblinTests\\" + name;
        RegDeleteTreeW(HKEY_CURRENT_USER, WStr(Key));
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        Dir = FromW(temp) + u"PemblinTest-" + name + u"\\";
        CreateDirectoryW(WStr(Dir), nullptr);
        DefaultKeyExisted = KeyExists(u"My_App_MRU_Files");

        Application->CreateForm(frmMain);
        F = frmMain;
        ASSERT_TRUE(F && F->MRUFiles1 && F->meText && F->ToolButton1);
        F->MRUFiles1->SetKeyName(Key);
        F->Show();
        SetForegroundWindow(F->Handle());
        F->meText->SetFocus();
        PumpUntilIdle();
    }

    void TearDown() override {
        delete frmMain;
        frmMain = nullptr;
        // The main form going asks the message loop to end; no loop runs here.
        MSG m;
        while (PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
        PumpUntilIdle();
        RegDeleteTreeW(HKEY_CURRENT_USER, WStr(Key));
        for (const String& file : FFiles) DeleteFileW(WStr(file));
        RemoveDirectoryW(WStr(Dir));
    }

    static bool KeyExists(const String& path) {
        HKEY key;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, WStr(path), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
        RegCloseKey(key);
        return true;
    }

    // A file in the test's folder with `text` as its UTF-8 content.
    String MakeFile(const char* name, const std::string& text) {
        String path = Dir + AsciiToString(name);
        HANDLE h = CreateFileW(WStr(path), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_NE(h, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        CloseHandle(h);
        FFiles.push_back(path);
        return path;
    }

    // Ctrl+O in the memo; the dialog is answered by `answer`, then any error
    // box by `errorText` (when given).
    void CtrlO(std::function<bool()> answer, String* errorText = nullptr) {
        std::vector<std::function<bool()>> steps{std::move(answer)};
        if (errorText) steps.push_back(ReadMessageBox(*errorText));
        Responder responder(steps);
        PressKey(F->meText->Handle(), 'O', Mod::Ctrl);
        EXPECT_TRUE(responder.AllDone());
    }
    void Open(const String& path) { CtrlO(TypeIntoOpenDialog(path)); }

    RECT ButtonRect() {
        RECT r{};
        SendMessageW(F->ToolBar1->Handle(), TB_GETRECT, F->ToolButton1->CommandId(), reinterpret_cast<LPARAM>(&r));
        return r;
    }

    // Clicks the button's arrow. While the menu is shown its items are read
    // (separators as "-"); then the item captioned `choose` is chosen with
    // Down and Enter, or the menu is closed with Escape when `choose` is
    // empty. An error box that follows is read into `errorText`.
    std::vector<String> DropDown(const String& choose = {}, String* errorText = nullptr) {
        std::vector<String> shown;
        TPopupMenu* menu = F->MRUPopupMenu1;
        std::vector<std::function<bool()>> steps{[&shown, menu, choose] {
            HMENU h = menu->Handle();
            HWND window = FindWindowW(L"#32768", nullptr);
            if (!h || !window || !IsWindowVisible(window)) return false;
            int downs = 0;
            bool found = false;
            for (int i = 0, n = GetMenuItemCount(h); i < n; ++i) {
                MENUITEMINFOW mii{};
                mii.cbSize = sizeof mii;
                mii.fMask = MIIM_DATA | MIIM_FTYPE;
                GetMenuItemInfoW(h, static_cast<UINT>(i), TRUE, &mii);
                String caption = reinterpret_cast<TMenuItem*>(mii.dwItemData)->Caption();
                shown.push_back(caption);
                if (!found && !(mii.fType & MFT_SEPARATOR)) ++downs;
                if (!choose.empty() && caption == choose) found = true;
            }
            if (found) {
                for (int i = 0; i < downs; ++i) PostKey(window, VK_DOWN);
                PostKey(window, VK_RETURN);
            } else {
                EXPECT_TRUE(choose.empty()) << "no item " << StringToUtf8(choose);
                PostKey(window, VK_ESCAPE);
            }
            return true;
        }};
        if (errorText) steps.push_back(ReadMessageBox(*errorText));
        Responder responder(steps);
        RECT r = ButtonRect();
        ClickAt(F->ToolBar1->Handle(), r.right - 4, (r.top + r.bottom) / 2);
        EXPECT_TRUE(responder.AllDone());
        return shown;
    }

    std::vector<String> Stored() const {
        std::vector<String> files;
        for (int i = 0, n = F->MRUFiles1->GetFileCount(); i < n; ++i) files.push_back(F->MRUFiles1->GetFile(i));
        return files;
    }
    String MemoText() const { return F->meText->Lines().Text(); }

private:
    std::vector<String> FFiles;
};

using Items = std::vector<String>;
const String NoFiles = u"No MRU Files was found";
const String Clear = u"Empty MRU Files";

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
    EXPECT_EQ(error, u"Cannot open file " + a);
    EXPECT_EQ(MemoText(), u"beta");
    EXPECT_EQ(Stored(), (Items{b, a}));
    EXPECT_EQ(DropDown(), (Items{a, u"-", Clear})) << "b is still current, a still listed";

    String missing = Dir + u"missing.txt";
    error.clear();
    CtrlO(TypeIntoOpenDialog(missing), &error);
    EXPECT_EQ(error, u"Cannot open file " + missing);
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
