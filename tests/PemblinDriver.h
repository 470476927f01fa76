// Driving Pemblin's main window in-process as a user would: Ctrl+O with the
// open dialog answered by typing a path, the toolbar button's drop-down menu
// answered with the keyboard, the error box read and closed; and reading the
// registry behind the component's back, to see what it stored.
//
// The modal windows (open dialog, menu, error box) run loops of their own; a
// thread timer, which those loops dispatch too, answers them. Steps run in
// turn, each until it reports that it has acted. When the time runs out the
// responder cancels what is shown, so that a failing test cannot hang.
#pragma once

#include "mrudemo/Main.h"

#include <windows.h>
#include <commctrl.h>
#include <dlgs.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/WinTest.h"

namespace pemblintest {

using Step = std::function<bool()>;

inline std::wstring ClassOf(HWND h) {
    wchar_t name[64] = {};
    GetClassNameW(h, name, 64);
    return name;
}

inline String TextOf(HWND h) {
    wchar_t text[2048] = {};
    int n = GetWindowTextW(h, text, 2048);
    return FromW(text, static_cast<size_t>(n > 0 ? n : 0));
}

// Visible top-level windows of this thread of a class.
inline std::vector<HWND> ThreadWindows(const wchar_t* cls) {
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
inline HWND FileNameEdit(HWND dialog) {
    if (HWND edit = GetDlgItem(dialog, edt1); edit && ClassOf(edit) == L"Edit") return edit;
    HWND combo = GetDlgItem(dialog, cmb13);
    if (!combo) return nullptr;
    if (ClassOf(combo) == WC_COMBOBOXEXW) return reinterpret_cast<HWND>(SendMessageW(combo, CBEM_GETEDITCONTROL, 0, 0));
    return FindWindowExW(combo, nullptr, L"Edit", nullptr);
}

inline HWND OpenDialog() {
    for (HWND h : ThreadWindows(L"#32770"))
        if (FileNameEdit(h)) return h;
    return nullptr;
}

// A message box: a dialog of the thread that is no open dialog.
inline HWND MessageBoxWindow() {
    for (HWND h : ThreadWindows(L"#32770"))
        if (!FileNameEdit(h)) return h;
    return nullptr;
}

inline HWND MenuWindow() {
    HWND window = FindWindowW(L"#32768", nullptr);
    return window && IsWindowVisible(window) ? window : nullptr;
}

inline void PostKey(HWND target, WORD vk) {
    UINT scan = MapVirtualKeyW(vk, MAPVK_VK_TO_VSC);
    LPARAM data = 1 | static_cast<LPARAM>(scan) << 16;
    PostMessageW(target, WM_KEYDOWN, vk, data);
    PostMessageW(target, WM_KEYUP, vk, data | LPARAM(3) << 30);
}

class Responder {
public:
    explicit Responder(std::vector<Step> steps) : FSteps(std::move(steps)) {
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
    std::vector<Step> FSteps;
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
            EndMenu();
            for (HWND h : ThreadWindows(L"#32770")) PostMessageW(h, WM_COMMAND, IDCANCEL, 0);
        }
        r->FBusy = false;
    }
};

// Types `path` over whatever the file name box holds, then Enter.
inline Step TypeIntoOpenDialog(const String& path) {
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

// Closes the open dialog with Escape, as a user cancels it.
inline Step EscapeOpenDialog() {
    return [] {
        HWND dialog = OpenDialog();
        if (!dialog) return false;
        PostKey(FileNameEdit(dialog), VK_ESCAPE);
        return true;
    };
}

// Reads the error box's text into `text` and closes it with Enter. A menu
// shown at that moment is noted in `menuShown` when given.
inline Step ReadMessageBox(String& text, bool* menuShown = nullptr) {
    return [&text, menuShown] {
        HWND box = MessageBoxWindow();
        if (!box) return false;
        if (menuShown) *menuShown = MenuWindow() != nullptr;
        text.clear();
        for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            if (ClassOf(c) == L"Static" && !TextOf(c).empty()) text += TextOf(c);
        PostKey(box, VK_RETURN);
        return true;
    };
}

// ------------------------------------------------------------ registry

struct RawValue {
    String Name;
    DWORD Type = REG_NONE;
    std::vector<BYTE> Data;
    bool operator==(const RawValue&) const = default;
};

// The key's values (under HKEY_CURRENT_USER) in enumeration order, each with
// its type and raw data; none when the key cannot be read.
inline std::vector<RawValue> RawValues(const String& path) {
    std::vector<RawValue> values;
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, WStr(path), 0, KEY_READ, &key) != ERROR_SUCCESS) return values;
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        BYTE data[4096];
        DWORD nameLength = 256, type = 0, size = sizeof data;
        if (RegEnumValueW(key, i, name, &nameLength, nullptr, &type, data, &size) != ERROR_SUCCESS) break;
        values.push_back({FromW(name, nameLength), type, std::vector<BYTE>(data, data + size)});
    }
    RegCloseKey(key);
    return values;
}

inline bool KeyExists(const String& path) {
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, WStr(path), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

// The system's wording of an error code without the characters of `trim` at
// its end ("" for a code it has no words for).
inline String SystemText(DWORD code, std::u16string_view trim = u"\r\n ") {
    wchar_t* buffer = nullptr;
    DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                      FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    String text = buffer ? FromW(buffer, length) : String();
    if (buffer) LocalFree(buffer);
    while (!text.empty() && trim.find(text.back()) != std::u16string_view::npos) text.pop_back();
    return text;
}

// ------------------------------------------------------------ the window

using Items = std::vector<String>;
inline const String NoFiles = u"No MRU Files was found"; // the menu's item for an empty list
inline const String Clear = u"Empty MRU Files";          // the item that empties the list

// Pemblin's main window from its own form resource, its MRU list under a key
// of the test's own (Software\<suite>\<test>), removed before and after.
class PemblinWindow : public testing::Test {
protected:
    static void SetUpTestSuite() { Application->Initialize(); }

    String Key; // the test's own MRU key
    String Dir; // its files
    TfrmMain* F = nullptr;

    void SetUp() override {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        const String name = AsciiToString(info->name());
        Key = u"Software\\" + AsciiToString(info->test_suite_name()) + u"\\" + name;
        RegDeleteTreeW(HKEY_CURRENT_USER, WStr(Key));
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        Dir = FromW(temp) + AsciiToString(info->test_suite_name()) + u"-" + name + u"\\";
        CreateDirectoryW(WStr(Dir), nullptr);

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

    // A file in the test's folder with `text` as its content.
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
    // box is read into `errorText` (when given).
    void CtrlO(Step answer, String* errorText = nullptr) {
        std::vector<Step> steps{std::move(answer)};
        if (errorText) steps.push_back(ReadMessageBox(*errorText));
        Responder responder(steps);
        PressKey(F->meText->Handle(), 'O', Mod::Ctrl);
        EXPECT_TRUE(responder.AllDone());
    }
    // The same with `path` typed into the dialog.
    void Open(const String& path, String* errorText = nullptr) { CtrlO(TypeIntoOpenDialog(path), errorText); }

    RECT ButtonRect() {
        RECT r{};
        SendMessageW(F->ToolBar1->Handle(), TB_GETRECT, F->ToolButton1->CommandId(), reinterpret_cast<LPARAM>(&r));
        return r;
    }
    void ClickArrow() {
        RECT r = ButtonRect();
        ClickAt(F->ToolBar1->Handle(), r.right - 4, (r.top + r.bottom) / 2);
    }

    // Clicks the button's arrow. While the menu is shown its items are read
    // (separators as "-"); then the item captioned `choose` is chosen with
    // Down and Enter, or the menu is closed with Escape when `choose` is
    // empty. An error box that follows is read into `errorText`.
    Items DropDown(const String& choose = {}, String* errorText = nullptr) {
        Items shown;
        TPopupMenu* menu = F->MRUPopupMenu1;
        std::vector<Step> steps{[&shown, menu, choose] {
            HMENU h = menu->Handle();
            HWND window = MenuWindow();
            if (!h || !window) return false;
            int downs = 0;
            bool found = false;
            for (int i = 0, n = GetMenuItemCount(h); i < n; ++i) {
                MENUITEMINFOW mii{};
                mii.cbSize = sizeof mii;
                mii.fMask = MIIM_DATA | MIIM_FTYPE;
                GetMenuItemInfoW(h, static_cast<UINT>(i), TRUE, &mii);
                String caption = ShownMenuItem(mii.dwItemData)->Caption();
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
        ClickArrow();
        EXPECT_TRUE(responder.AllDone());
        return shown;
    }

    // Clicks the button's arrow expecting an error box instead of the menu;
    // returns the box's text. The menu must not be shown.
    String DropDownError() {
        String text;
        bool menuShown = false;
        Responder responder({ReadMessageBox(text, &menuShown)});
        ClickArrow();
        EXPECT_TRUE(responder.AllDone());
        EXPECT_FALSE(menuShown);
        EXPECT_EQ(MenuWindow(), nullptr);
        return text;
    }

    // The list as the component reads it, and the key it keeps it in.
    Items Stored() const {
        Items files;
        for (int i = 0, n = F->MRUFiles1->GetFileCount(); i < n; ++i) files.push_back(F->MRUFiles1->GetFile(i));
        return files;
    }
    String Section() const { return Key + u"\\MRU_Files"; }
    String MemoText() const { return F->meText->Lines().Text(); }

private:
    std::vector<String> FFiles;
};

} // namespace pemblintest
