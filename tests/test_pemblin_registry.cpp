// Pemblin with a broken store behind its MRU list. Each fault shows an error
// box that names the key or value and what is wrong with it, both when the
// drop-down menu is opened and when a file is recorded; the program goes on
// (the file is shown, the next file opens once the store is mended) and the
// stored list is left exactly as it was.
#include "tests/PemblinDriver.h"

#include <cstring>
#include <thread>

namespace {

using namespace pemblintest;

// ------------------------------------------------------------ raw registry

std::vector<BYTE> Utf16Bytes(const String& text) {
    std::vector<BYTE> bytes((text.size() + 1) * 2, 0);
    std::memcpy(bytes.data(), text.data(), text.size() * 2);
    return bytes;
}

void RawSet(const String& path, const String& name, DWORD type, const std::vector<BYTE>& data) {
    EXPECT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, WStr(path), WStr(name), type, data.data(),
                              static_cast<DWORD>(data.size())),
              ERROR_SUCCESS);
}

// What DeniedKey refuses: reading, writing, creating and deleting; or
// only what changes the key.
constexpr DWORD kReadingAndWriting = KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_ENUMERATE_SUB_KEYS |
                                     KEY_NOTIFY | KEY_CREATE_LINK | DELETE;
constexpr DWORD kWriting = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | DELETE;

// The access the current user is refused on a key while an instance lives.
// Changing the key's permissions stays allowed, which is how the key is
// given back.
class DeniedKey {
public:
    explicit DeniedKey(const String& path, DWORD denied = kReadingAndWriting) : FPath(path) {
        HANDLE token = nullptr;
        OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
        DWORD size = 0;
        GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        FUser.resize(size);
        GetTokenInformation(token, TokenUser, FUser.data(), size, &size);
        CloseHandle(token);
        PSID sid = reinterpret_cast<TOKEN_USER*>(FUser.data())->User.Sid;

        std::vector<BYTE> acl(256);
        InitializeAcl(reinterpret_cast<ACL*>(acl.data()), static_cast<DWORD>(acl.size()), ACL_REVISION);
        AddAccessDeniedAce(reinterpret_cast<ACL*>(acl.data()), ACL_REVISION, denied, sid);
        AddAccessAllowedAce(reinterpret_cast<ACL*>(acl.data()), ACL_REVISION, KEY_ALL_ACCESS, sid);
        Set(acl.data());
    }
    ~DeniedKey() { Set(nullptr); } // no list: everyone may do everything
    DeniedKey(const DeniedKey&) = delete;
    DeniedKey& operator=(const DeniedKey&) = delete;

private:
    String FPath;
    std::vector<BYTE> FUser;

    void Set(BYTE* acl) {
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, WStr(FPath), 0, WRITE_DAC, &key), ERROR_SUCCESS);
        SECURITY_DESCRIPTOR sd;
        InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION);
        SetSecurityDescriptorDacl(&sd, TRUE, reinterpret_cast<ACL*>(acl), FALSE);
        EXPECT_EQ(RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, &sd), ERROR_SUCCESS);
        RegCloseKey(key);
    }
};

// The system's own wording of an error code, as the error box shows it.
String Reason(LONG code) {
    const String text = SystemText(static_cast<DWORD>(code), u"\r\n .");
    return (text.empty() ? u"system error" : text) + u" (" + IntToStr(code) + u")";
}

// ------------------------------------------------------------ fixture

class PemblinRegistryTest : public PemblinWindow {
protected:
    static String Full(const String& path) { return u"HKEY_CURRENT_USER\\" + path; }

    // Stores `files` as the list, "0" first, bypassing the component.
    void StoreList(const std::vector<String>& files) {
        RegDeleteTreeW(HKEY_CURRENT_USER, WStr(Section()));
        for (size_t i = 0; i < files.size(); ++i) RawSet(Section(), IntToStr(i), REG_SZ, Utf16Bytes(files[i]));
    }

    // Opening the menu and recording `file` both show `expected` in the error
    // box; the memo shows the file all the same.
    void ExpectErrorBoxes(const String& file, const String& memoText, const String& expected) {
        EXPECT_EQ(DropDownError(), expected) << "opening the menu";
        String error;
        Open(file, &error);
        EXPECT_EQ(error, expected) << "recording a file";
        EXPECT_EQ(MemoText(), memoText);
    }
};

// ------------------------------------------------------------ tests

// Anything but text in the list is named with its type; nothing is skipped
// or rewritten, so the user's data stays for the user to mend. The menu
// still opens, the entry disabled in it, so the user can empty the list.
TEST_F(PemblinRegistryTest, ValueOfAnotherTypeIsReportedAndLeftAlone) {
    const String a = MakeFile("a.txt", "alpha"), b = MakeFile("b.txt", "beta"), c = MakeFile("c.txt", "gamma");
    struct TypeCase {
        DWORD Type;
        std::vector<BYTE> Data;
        const char16_t* Shown;
    };
    const std::vector<TypeCase> cases = {
        {REG_DWORD, {7, 0, 0, 0}, u"REG_DWORD"},
        {REG_BINARY, {0x43, 0x3a, 0x5c, 0}, u"REG_BINARY"},
        {REG_MULTI_SZ, Utf16Bytes(String(u"C:\\x.txt\0C:\\y.txt\0", 18)), u"REG_MULTI_SZ"},
        {REG_QWORD, {1, 0, 0, 0, 0, 0, 0, 0}, u"REG_QWORD"},
        {REG_NONE, {}, u"REG_NONE"},
    };
    for (const TypeCase& t : cases) {
        SCOPED_TRACE(StringToUtf8(t.Shown));
        StoreList({b, a});
        RawSet(Section(), u"2", t.Type, t.Data);
        const auto before = RawValues(Section());
        EXPECT_EQ(DropDown(), (Items{b, a, TMRUPopupMenu::UnreadableEntryCaption(2), u"-", Clear}));
        String error;
        Open(c, &error);
        EXPECT_EQ(error, u"Invalid data type for the registry value '2' in " + Full(Section()) + u": it holds " +
                             t.Shown + u" data, not text")
            << "recording a file";
        EXPECT_EQ(MemoText(), u"gamma");
        EXPECT_EQ(RawValues(Section()), before);
    }
    // The way out from inside the program.
    DropDown(Clear);
    EXPECT_TRUE(RawValues(Section()).empty());
    EXPECT_EQ(DropDown(), (Items{NoFiles}));
    StoreList({b, a});
    RawSet(Section(), u"2", REG_DWORD, {7, 0, 0, 0});

    // Mended, the list works again; the files shown meanwhile were not made
    // current.
    ASSERT_EQ(RegDeleteKeyValueW(HKEY_CURRENT_USER, WStr(Section()), L"2"), ERROR_SUCCESS);
    EXPECT_EQ(DropDown(), (Items{b, a, u"-", Clear}));
    Open(a);
    EXPECT_EQ(MemoText(), u"alpha");
    EXPECT_EQ(DropDown(), (Items{b, u"-", Clear}));
}

// An expandable string is text: listed and kept as it is, not expanded.
TEST_F(PemblinRegistryTest, ExpandableStringIsAFileName) {
    const String a = MakeFile("a.txt", "alpha");
    const String expandable = u"%TEMP%\\notes.txt";
    RawSet(Section(), u"0", REG_EXPAND_SZ, Utf16Bytes(expandable));
    EXPECT_EQ(DropDown(), (Items{expandable, u"-", Clear}));
    Open(a);
    EXPECT_EQ(RawValues(Section()), (std::vector<RawValue>{{u"0", REG_SZ, Utf16Bytes(a)},
                                                           {u"1", REG_SZ, Utf16Bytes(expandable)}}));
}

// A key the user may not read or write, whether the list's key or the
// section in it.
TEST_F(PemblinRegistryTest, UnreadableKeyIsReportedAndLeftAlone) {
    const String a = MakeFile("a.txt", "alpha"), b = MakeFile("b.txt", "beta"), c = MakeFile("c.txt", "gamma");
    StoreList({b, a});
    const auto before = RawValues(Section());
    for (const String& denied : {Key, Section()}) {
        SCOPED_TRACE(StringToUtf8(denied));
        {
            DeniedKey deny(denied);
            HKEY probe = nullptr;
            const LONG refused = RegOpenKeyExW(HKEY_CURRENT_USER, WStr(denied), 0, KEY_READ, &probe);
            ASSERT_EQ(refused, ERROR_ACCESS_DENIED) << "the system does not enforce the key's permissions";
            const String expected = denied == Key
                                        ? u"Failed to open or create the registry key " + Full(Key) + u": " +
                                              Reason(ERROR_ACCESS_DENIED)
                                        : u"Failed to open the registry key " + Full(Section()) + u": " +
                                              Reason(ERROR_ACCESS_DENIED);
            ExpectErrorBoxes(c, u"gamma", expected);
        }
        EXPECT_EQ(RawValues(Section()), before);
    }

    // Given back, the list works again.
    Open(a);
    EXPECT_EQ(DropDown(), (Items{b, u"-", Clear}));
}

// A key the user may read but not change, whether the list's key or the
// section in it: the list shows as stored (a leftover repeat included, which
// only a writer may drop), recording a file says why it cannot be kept, and
// nothing changes.
TEST_F(PemblinRegistryTest, ReadOnlyKeyIsListedAndRecordingIsRefused) {
    const String a = MakeFile("a.txt", "alpha"), b = MakeFile("b.txt", "beta"), c = MakeFile("c.txt", "gamma");
    StoreList({b, a, b});
    const auto before = RawValues(Section());
    for (const String& denied : {Key, Section()}) {
        SCOPED_TRACE(StringToUtf8(denied));
        {
            DeniedKey deny(denied, kWriting);
            HKEY probe = nullptr;
            ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, WStr(denied), 0, KEY_ALL_ACCESS, &probe), ERROR_ACCESS_DENIED)
                << "the system does not enforce the key's permissions";
            EXPECT_EQ(DropDown(), (Items{b, a, b, u"-", Clear}));
            String error;
            Open(c, &error);
            EXPECT_NE(error.find(Full(denied)), String::npos) << StringToUtf8(error);
            EXPECT_NE(error.find(Reason(ERROR_ACCESS_DENIED)), String::npos) << StringToUtf8(error);
            EXPECT_EQ(MemoText(), u"gamma");
        }
        EXPECT_EQ(RawValues(Section()), before);
    }

    // Given back, the next count drops the repeat.
    EXPECT_EQ(DropDown(), (Items{b, a, u"-", Clear}));
}

// A key name the registry refuses to create: the error names the key the
// program asked for, and nothing is written anywhere else instead.
TEST_F(PemblinRegistryTest, KeyNameThatCannotBeCreatedIsReported) {
    const String a = MakeFile("a.txt", "alpha"), b = MakeFile("b.txt", "beta"), c = MakeFile("c.txt", "gamma");
    StoreList({b, a});
    const auto before = RawValues(Section());
    const bool rootSectionExisted = KeyExists(u"MRU_Files");

    // A volatile key cannot have a lasting child.
    HKEY created = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, WStr(Key + u"\\volatile"), 0, nullptr, REG_OPTION_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &created, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(created);
    const std::vector<String> keys = {
        Key + u"\\" + String(300, u'x'), // a key name holds at most 255 characters
        Key + u"\\volatile\\list",
    };
    for (const String& key : keys) {
        SCOPED_TRACE(StringToUtf8(key).substr(0, 80));
        HKEY refusedKey = nullptr;
        const LONG refused = RegCreateKeyExW(HKEY_CURRENT_USER, WStr(key), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                             KEY_ALL_ACCESS, nullptr, &refusedKey, nullptr);
        ASSERT_NE(refused, ERROR_SUCCESS);
        F->MRUFiles1->SetKeyName(key);
        ExpectErrorBoxes(c, u"gamma",
                         u"Failed to open or create the registry key " + Full(key) + u": " + Reason(refused));
    }
    EXPECT_EQ(KeyExists(u"MRU_Files"), rootSectionExisted);

    F->MRUFiles1->SetKeyName(Key);
    EXPECT_EQ(RawValues(Section()), before);
    Open(a);
    EXPECT_EQ(MemoText(), u"alpha");
    EXPECT_EQ(DropDown(), (Items{b, u"-", Clear}));
}

// Another program holds the list's lock while the menu is dropped: until it
// lets go the window goes on painting and answering, then the menu shows.
TEST_F(PemblinRegistryTest, WaitingForAnotherProgramsLockKeepsTheWindowPainting) {
    const String a = MakeFile("a.txt", "alpha");
    StoreList({a});
    const std::wstring ready = L"PemblinLockReady", release = L"PemblinLockRelease";
    HANDLE readyEvent = CreateEventW(nullptr, TRUE, FALSE, ready.c_str());
    HANDLE releaseEvent = CreateEventW(nullptr, TRUE, FALSE, release.c_str());
    wchar_t self[MAX_PATH];
    const std::wstring path(self, GetModuleFileNameW(nullptr, self, MAX_PATH));
    std::wstring commandLine = L"\"" + path.substr(0, path.find_last_of(L"\\/") + 1) + L"mru_writer.exe\" hold \"" +
                               std::wstring(WStr(Key)) + L"\" " + ready + L" " + release;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION holder{};
    ASSERT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &holder));
    ASSERT_EQ(WaitForSingleObject(readyEvent, 20000), WAIT_OBJECT_0);

    // From another thread while this one waits in the drop-down: the window
    // is invalidated and must be painted, and a message sent to it must be
    // answered, both long before the holder lets go.
    const HWND window = F->Handle();
    bool painted = false, answered = false;
    std::thread watcher([&] {
        Sleep(300);
        InvalidateRect(window, nullptr, FALSE);
        for (int i = 0; i < 40 && !painted; ++i) {
            Sleep(50);
            painted = !GetUpdateRect(window, nullptr, FALSE);
        }
        DWORD_PTR result = 0;
        answered = SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 2000, &result) != 0;
        SetEvent(releaseEvent);
    });
    const Items shown = DropDown();
    watcher.join();
    EXPECT_TRUE(painted);
    EXPECT_TRUE(answered);
    EXPECT_EQ(shown, (Items{a, u"-", Clear}));

    EXPECT_EQ(WaitForSingleObject(holder.hProcess, 20000), WAIT_OBJECT_0);
    DWORD code = 999;
    GetExitCodeProcess(holder.hProcess, &code);
    EXPECT_EQ(code, 0u);
    CloseHandle(holder.hThread);
    CloseHandle(holder.hProcess);
    CloseHandle(readyEvent);
    CloseHandle(releaseEvent);
}

} // namespace
