// The MRU file list on the real registry of the test prefix, and the registry
// layer under it. Every test works below its own key, removed before and
// after; the stored form is checked with the registry API itself.
#include "MRUFiles/MRUFiles.h"
#include "vcl/core/FormReader.h"
#include "vcl/Registry.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

const String Missing = u"Error!!!";
const String TestRoot = u"Software\\VeltraTests";

// ------------------------------------------------------------ raw registry

struct RawValue {
    String Name;
    DWORD Type = REG_NONE;
    std::vector<BYTE> Data;
    bool operator==(const RawValue&) const = default;
};

std::vector<BYTE> Utf16Bytes(const String& text, bool withZero = true) {
    std::vector<BYTE> bytes((text.size() + (withZero ? 1 : 0)) * 2, 0);
    std::memcpy(bytes.data(), text.data(), text.size() * 2);
    return bytes;
}

bool RawKeyExists(const String& path) {
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, WStr(path), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

void RawDeleteKey(const String& path) { RegDeleteTreeW(HKEY_CURRENT_USER, WStr(path)); }

// Creates the key (with `options` for the missing levels); null on failure.
HKEY RawCreate(const String& path, DWORD options = REG_OPTION_NON_VOLATILE) {
    HKEY key = nullptr;
    LONG result = RegCreateKeyExW(HKEY_CURRENT_USER, WStr(path), 0, nullptr, options, KEY_ALL_ACCESS, nullptr, &key,
                                  nullptr);
    return result == ERROR_SUCCESS ? key : nullptr;
}

void RawSet(const String& path, const String& name, DWORD type, const std::vector<BYTE>& data) {
    HKEY key = RawCreate(path);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(RegSetValueExW(key, WStr(name), 0, type, data.data(), static_cast<DWORD>(data.size())), ERROR_SUCCESS);
    RegCloseKey(key);
}

// Values of the key in enumeration order, and its number of subkeys.
std::vector<RawValue> RawValues(const String& path, DWORD* subkeys = nullptr) {
    std::vector<RawValue> values;
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, WStr(path), 0, KEY_READ, &key) != ERROR_SUCCESS) return values;
    for (DWORD i = 0;; ++i) {
        wchar_t name[16384];
        DWORD nameLength = 16384, type = 0, size = 0;
        if (RegEnumValueW(key, i, name, &nameLength, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) break;
        RawValue v{FromW(name, nameLength), type, std::vector<BYTE>(size)};
        DWORD got = size;
        EXPECT_EQ(RegQueryValueExW(key, name, nullptr, &type, v.Data.data(), &got), ERROR_SUCCESS);
        values.push_back(v);
    }
    if (subkeys)
        RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, subkeys, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr);
    RegCloseKey(key);
    return values;
}

// A file name longer than MAX_PATH.
String LongPath() {
    String path = u"C:\\";
    for (int i = 0; path.size() < 300; ++i) path += u"folder" + IntToStr(i) + u"\\";
    return path + u"file.txt";
}

// ------------------------------------------------------------ fixture

class MRUFilesTest : public testing::Test {
protected:
    // Own key of the test: Software\VeltraTests\<test name>.
    String Key;

    void SetUp() override {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        Key = TestRoot + u"\\" + AsciiToString(info->name());
        RawDeleteKey(Key);
    }
    void TearDown() override {
        RawDeleteKey(Key);
        for (const String& extra : FExtraKeys) RawDeleteKey(extra);
    }
    // Another key to remove afterwards (outside the test's own key).
    void AlsoRemove(const String& path) {
        RawDeleteKey(path);
        FExtraKeys.push_back(path);
    }

    std::unique_ptr<TMRUFiles> Mru(const String& key, int maxCount = 10) {
        auto mru = std::make_unique<TMRUFiles>(nullptr);
        mru->SetKeyName(key);
        mru->SetMaxCount(maxCount);
        return mru;
    }

    static String Section(const String& key) { return key + u"\\MRU_Files"; }

    // The list as stored and as the component reads it: values "0".."n-1",
    // nothing else, each REG_SZ holding the name and one terminating zero.
    // An empty list has no section at all.
    void ExpectList(const String& key, const std::vector<String>& files) {
        DWORD subkeys = 0;
        std::vector<RawValue> raw = RawValues(Section(key), &subkeys);
        EXPECT_EQ(RawKeyExists(Section(key)), !files.empty());
        EXPECT_EQ(subkeys, 0u);
        ASSERT_EQ(raw.size(), files.size());
        for (size_t i = 0; i < files.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "entry " << i);
            auto it = std::find_if(raw.begin(), raw.end(), [&](const RawValue& v) { return v.Name == IntToStr(i); });
            ASSERT_NE(it, raw.end());
            EXPECT_EQ(it->Type, static_cast<DWORD>(REG_SZ));
            EXPECT_EQ(it->Data, Utf16Bytes(files[i])); // size (length + 1) * 2
        }
        auto mru = Mru(key);
        EXPECT_EQ(mru->GetFileCount(), static_cast<int>(files.size()));
        for (size_t i = 0; i < files.size(); ++i) EXPECT_EQ(mru->GetFile(static_cast<int>(i)), files[i]);
        EXPECT_EQ(mru->GetFile(-1), Missing);
        EXPECT_EQ(mru->GetFile(static_cast<int>(files.size())), Missing);
    }

    // Fills the section with REG_SZ values as given, bypassing the list.
    void Seed(const String& key, const std::vector<std::pair<String, String>>& values) {
        for (auto& [name, text] : values) RawSet(Section(key), name, REG_SZ, Utf16Bytes(text));
    }

private:
    std::vector<String> FExtraKeys;
};

std::vector<String> Numbered(const String& prefix, int from, int to) { // from..to, either direction
    std::vector<String> names;
    for (int i = from;; i += from <= to ? 1 : -1) {
        names.push_back(prefix + IntToStr(i));
        if (i == to) break;
    }
    return names;
}

// ------------------------------------------------------------ properties

TEST_F(MRUFilesTest, DefaultsAndMaxCountIgnoringNegatives) {
    TMRUFiles mru(nullptr);
    EXPECT_EQ(mru.KeyName(), u"My_App_MRU_Files");
    EXPECT_EQ(mru.MaxCount(), 10);
    mru.SetMaxCount(-1);
    EXPECT_EQ(mru.MaxCount(), 10);
    mru.SetMaxCount(0);
    EXPECT_EQ(mru.MaxCount(), 0);
    mru.SetMaxCount(INT32_MIN);
    EXPECT_EQ(mru.MaxCount(), 0);
}

TEST_F(MRUFilesTest, FormResourceCreatesAndConfigures) {
    TComponent root(nullptr);
    ReadComponentFromText(&root, u"object Root: TComponent\n"
                                 u"  object MRU: TMRUFiles\n"
                                 u"    KeyName = 'Software\\Pemblin'\n"
                                 u"    MaxCount = 4\n"
                                 u"  end\n"
                                 u"end\n");
    auto* mru = dynamic_cast<TMRUFiles*>(root.FindComponent(u"MRU"));
    ASSERT_NE(mru, nullptr);
    EXPECT_EQ(mru->KeyName(), u"Software\\Pemblin");
    EXPECT_EQ(mru->MaxCount(), 4);
    EXPECT_FALSE(RawKeyExists(u"Software\\Pemblin")); // loading touches no registry
}

// ------------------------------------------------------------ AddFile

struct AddCase {
    const char* Name;
    std::vector<String> Seed; // recorded first, with MaxCount 300
    int MaxCount;
    std::vector<String> Adds; // then recorded with MaxCount
    std::vector<String> Expected;
};

TEST_F(MRUFilesTest, AddFileRecordsMovesAndTrims) {
    const String longPath = LongPath();
    const std::vector<AddCase> cases = {
        {"A, B, C", {}, 10, {u"A", u"B", u"C"}, {u"C", u"B", u"A"}},
        {"A, B, C, then B again", {}, 10, {u"A", u"B", u"C", u"B"}, {u"B", u"C", u"A"}},
        {"the newest again", {u"A", u"B"}, 10, {u"B"}, {u"B", u"A"}},
        {"ASCII case moves, stored spelling kept",
         {},
         10,
         {u"C:\\Dir\\a.txt", u"b.txt", u"c:\\dIR\\A.TXT"},
         {u"C:\\Dir\\a.txt", u"b.txt"}},
        {"non-ASCII case adds", {}, 10, {u"\u00e9.txt", u"b.txt", u"\u00c9.txt"},
         {u"\u00c9.txt", u"b.txt", u"\u00e9.txt"}},
        {"ten plus one", Numbered(u"f", 0, 9), 10, {u"new"},
         [] { auto v = Numbered(u"f", 9, 1); v.insert(v.begin(), u"new"); return v; }()},
        {"MaxCount 3 with five stored, oldest recorded", Numbered(u"e", 0, 4), 3, {u"e0"}, {u"e0", u"e4", u"e3"}},
        {"MaxCount 0", {u"a", u"b"}, 0, {u"c"}, {}},
        {"MaxCount 15 keeps the order", {}, 15, Numbered(u"f", 0, 15), Numbered(u"f", 15, 1)},
        {"empty name stored", {u"a"}, 10, {u""}, {u"", u"a"}},
        {"empty entry dropped by the next AddFile", {u"a", u""}, 10, {u"b"}, {u"b", u"a"}},
        {"names stored unchanged",
         {},
         10,
         {u"C:\\My Files\\a=b.txt", u" lead and trail ", u"D:\\\u0414\u043e\u043a\u0443\u043c\u0435\u043d\u0442.txt",
          u"C:\\\u6587\u4ef6\\\u6d4b\u8bd5.txt", u"C:\\\U0001F600.txt", longPath},
         {longPath, u"C:\\\U0001F600.txt", u"C:\\\u6587\u4ef6\\\u6d4b\u8bd5.txt",
          u"D:\\\u0414\u043e\u043a\u0443\u043c\u0435\u043d\u0442.txt", u" lead and trail ", u"C:\\My Files\\a=b.txt"}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const AddCase& c = cases[i];
        SCOPED_TRACE(c.Name);
        const String key = Key + u"\\" + IntToStr(i);
        auto mru = Mru(key, 300);
        for (const String& file : c.Seed) mru->AddFile(file);
        mru->SetMaxCount(c.MaxCount);
        for (const String& file : c.Adds) mru->AddFile(file);
        ExpectList(key, c.Expected);
    }
}

TEST_F(MRUFilesTest, LoweringMaxCountTrimsOnlyAtTheNextAddFile) {
    auto mru = Mru(Key);
    for (const String& file : Numbered(u"f", 0, 4)) mru->AddFile(file);
    mru->SetMaxCount(2);
    ExpectList(Key, Numbered(u"f", 4, 0));
    mru->AddFile(u"g");
    ExpectList(Key, {u"g", u"f4"});
}

TEST_F(MRUFilesTest, SectionWithGapsAndForeignNames) {
    // "0" and "2" only: both count, "1" is missing; AddFile renumbers them.
    Seed(Key, {{u"2", u"second"}, {u"0", u"first"}});
    auto mru = Mru(Key);
    EXPECT_EQ(mru->GetFileCount(), 2);
    EXPECT_EQ(mru->GetFile(0), u"first");
    EXPECT_EQ(mru->GetFile(1), Missing);
    EXPECT_EQ(mru->GetFile(2), u"second");
    mru->AddFile(u"new");
    ExpectList(Key, {u"new", u"first", u"second"});

    // Names that are not numbers come after the numbered ones; every value
    // counts, and a subkey of the section goes with the rewrite.
    const String other = Key + u"\\other";
    Seed(other, {{u"x", u"named"}, {u"1", u"one"}, {u"10", u"ten"}, {u"02", u"two"}});
    RawSet(Section(other) + u"\\sub", u"v", REG_SZ, Utf16Bytes(u"t"));
    auto mru2 = Mru(other);
    EXPECT_EQ(mru2->GetFileCount(), 4);
    mru2->AddFile(u"new");
    ExpectList(other, {u"new", u"one", u"two", u"ten", u"named"});
}

// ------------------------------------------------------------ reading

TEST_F(MRUFilesTest, ReadsTextValuesAsStored) {
    struct RawCase {
        const char* Name;
        DWORD Type;
        std::vector<BYTE> Data;
        String Expected;
    };
    std::vector<BYTE> odd = Utf16Bytes(u"ab", false);
    odd.push_back('c');
    const std::vector<RawCase> cases = {
        {"expandable string, not expanded", REG_EXPAND_SZ, Utf16Bytes(u"%TEMP%\\x"), u"%TEMP%\\x"},
        {"cut at the first zero", REG_SZ, Utf16Bytes(String(u"ab\0cd", 5)), u"ab"},
        {"no terminating zero", REG_SZ, Utf16Bytes(u"abc", false), u"abc"},
        {"odd trailing byte", REG_SZ, odd, u"ab"},
        {"no data", REG_SZ, {}, u""},
    };
    auto mru = Mru(Key);
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].Name);
        RawSet(Section(Key), IntToStr(i), cases[i].Type, cases[i].Data);
        EXPECT_EQ(mru->GetFile(static_cast<int>(i)), cases[i].Expected);
    }
    EXPECT_EQ(mru->GetFileCount(), static_cast<int>(cases.size()));
}

TEST_F(MRUFilesTest, ValueOfAnotherTypeRaisesAndChangesNothing) {
    Seed(Key, {{u"0", u"a"}, {u"1", u"b"}});
    const DWORD number = 7;
    RawSet(Section(Key), u"2", REG_DWORD, std::vector<BYTE>(reinterpret_cast<const BYTE*>(&number),
                                                            reinterpret_cast<const BYTE*>(&number) + 4));
    const auto before = RawValues(Section(Key));
    auto mru = Mru(Key);
    EXPECT_EQ(mru->GetFileCount(), 3);
    EXPECT_EQ(mru->GetFile(1), u"b");
    try {
        mru->GetFile(2);
        ADD_FAILURE() << "GetFile did not raise";
    } catch (const ERegistryException& e) {
        EXPECT_NE(e.Message().find(u"'2'"), String::npos) << e.what();
    }
    EXPECT_THROW(mru->AddFile(u"c"), ERegistryException);
    EXPECT_EQ(RawValues(Section(Key)), before);
}

// ------------------------------------------------------------ keys

TEST_F(MRUFilesTest, EveryOperationCreatesTheKeyButNotTheSection) {
    using Op = void (*)(TMRUFiles&);
    const std::vector<std::pair<const char*, Op>> ops = {
        {"GetFileCount", [](TMRUFiles& m) { EXPECT_EQ(m.GetFileCount(), 0); }},
        {"GetFile", [](TMRUFiles& m) { EXPECT_EQ(m.GetFile(0), Missing); }},
        {"ClearFiles", [](TMRUFiles& m) { m.ClearFiles(); }},
    };
    for (size_t i = 0; i < ops.size(); ++i) {
        SCOPED_TRACE(ops[i].first);
        const String key = Key + u"\\" + IntToStr(i) + u"\\deeper";
        ops[i].second(*Mru(key));
        EXPECT_TRUE(RawKeyExists(key));
        EXPECT_FALSE(RawKeyExists(Section(key)));
    }
}

TEST_F(MRUFilesTest, ClearFilesErasesTheSectionOnly) {
    auto mru = Mru(Key);
    mru->AddFile(u"a");
    mru->AddFile(u"b");
    RawSet(Key, u"keep", REG_SZ, Utf16Bytes(u"me"));
    mru->ClearFiles();
    EXPECT_TRUE(RawKeyExists(Key));
    EXPECT_EQ(RawValues(Key).size(), 1u);
    ExpectList(Key, {});
    mru->ClearFiles(); // no section: nothing to do, nothing reported
    mru->AddFile(u"c");
    ExpectList(Key, {u"c"});
}

TEST_F(MRUFilesTest, OneLockPerKeyWhateverItsSpelling) {
    const String name = TMRUFiles::LockName(u"Software\\Caf\u00e9\\List");
    EXPECT_EQ(TMRUFiles::LockName(u"\\software\\CAF\u00c9\\list"), name);
    EXPECT_NE(TMRUFiles::LockName(u"Software\\Cafe\\List"), name);
    // Names of any length stay within the system's limit and apart.
    const String longKey = u"Software\\" + String(400, u'k');
    EXPECT_LT(TMRUFiles::LockName(longKey).size(), static_cast<size_t>(MAX_PATH));
    EXPECT_NE(TMRUFiles::LockName(longKey), TMRUFiles::LockName(longKey + u"2"));
    HANDLE mutex = CreateMutexW(nullptr, FALSE, WStr(TMRUFiles::LockName(longKey)));
    EXPECT_NE(mutex, nullptr);
    CloseHandle(mutex);
}

TEST_F(MRUFilesTest, KeyNamePathForms) {
    // One leading "\" is dropped; an empty name is the root itself.
    auto leading = Mru(u"\\" + Key);
    leading->AddFile(u"a");
    ExpectList(Key, {u"a"});

    AlsoRemove(u"MRU_Files");
    auto root = Mru(u"");
    root->AddFile(u"at the root");
    EXPECT_EQ(RawValues(u"MRU_Files").size(), 1u);
    EXPECT_EQ(root->GetFile(0), u"at the root");
    root->ClearFiles();
    EXPECT_FALSE(RawKeyExists(u"MRU_Files"));

    // Changing KeyName switches the list; the old one stays where it was.
    leading->SetKeyName(Key + u"\\other");
    EXPECT_EQ(leading->GetFileCount(), 0);
    ExpectList(Key, {u"a"});
}

TEST_F(MRUFilesTest, KeyThatCannotBeCreatedRaisesNamingIt) {
    // A volatile key cannot have a non-volatile child.
    const String volatileKey = Key + u"\\volatile";
    RegCloseKey(RawCreate(Key));
    HKEY created = RawCreate(volatileKey, REG_OPTION_VOLATILE);
    ASSERT_NE(created, nullptr);
    RegCloseKey(created);
    AlsoRemove(u"MRU_Files");

    const std::vector<String> keys = {
        volatileKey + u"\\list",
        Key + u"\\" + String(300, u'x'), // key names hold at most 255 characters
        u"\\\\" + Key,                   // only one leading "\" is dropped
    };
    using Op = void (*)(TMRUFiles&);
    const std::vector<std::pair<const char*, Op>> ops = {
        {"AddFile", [](TMRUFiles& m) { m.AddFile(u"a"); }},
        {"GetFileCount", [](TMRUFiles& m) { m.GetFileCount(); }},
        {"GetFile", [](TMRUFiles& m) { m.GetFile(0); }},
        {"ClearFiles", [](TMRUFiles& m) { m.ClearFiles(); }},
    };
    for (const String& key : keys) {
        for (auto& [name, op] : ops) {
            SCOPED_TRACE(testing::Message() << name << " on " << StringToUtf8(key).substr(0, 80));
            auto mru = Mru(key);
            try {
                op(*mru);
                ADD_FAILURE() << "no exception";
            } catch (const ERegistryException& e) {
                const String named = key.front() == u'\\' ? key.substr(1) : key;
                EXPECT_NE(e.Message().find(named), String::npos) << e.what();
            }
        }
    }
    // Nothing went to a section right under the root instead.
    EXPECT_FALSE(RawKeyExists(u"MRU_Files"));
}

// ------------------------------------------------------------ failures

// Fails the Nth write of AddFile's rewrite, as a full disk or a refused
// write would.
class TFailingMRUFiles : public TMRUFiles {
public:
    TFailingMRUFiles(int failAt) : TMRUFiles(nullptr), FFailAt(failAt) {}

protected:
    void WriteEntry(TRegIniFile& store, int32_t position, const String& fileName) override {
        if (++FWrites == FFailAt) throw ERegistryException(u"injected write failure");
        TMRUFiles::WriteEntry(store, position, fileName);
    }

private:
    int FFailAt;
    int FWrites = 0;
};

TEST_F(MRUFilesTest, FailedRewriteRestoresThePreviousList) {
    for (int failAt : {1, 3, 5}) {
        SCOPED_TRACE(testing::Message() << "write " << failAt << " fails");
        const String key = Key + u"\\" + IntToStr(failAt);
        Seed(key, {{u"0", u"d"}, {u"1", u"c"}, {u"2", u"b"}, {u"3", u"a"}});
        const auto before = RawValues(Section(key));
        TFailingMRUFiles mru(failAt);
        mru.SetKeyName(key);
        try {
            mru.AddFile(u"e");
            ADD_FAILURE() << "no exception";
        } catch (const ERegistryException& e) {
            EXPECT_EQ(e.Message(), u"injected write failure");
        }
        EXPECT_EQ(RawValues(Section(key)), before);
        ExpectList(key, {u"d", u"c", u"b", u"a"});
    }
}

// ------------------------------------------------------------ other programs

class OtherPrograms : public MRUFilesTest {
protected:
    static std::wstring Helper() {
        wchar_t path[MAX_PATH];
        DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
        std::wstring self(path, length);
        return self.substr(0, self.find_last_of(L"\\/") + 1) + L"mru_writer.exe";
    }
    static HANDLE Start(const std::wstring& arguments) {
        std::wstring commandLine = L"\"" + Helper() + L"\" " + arguments;
        STARTUPINFOW si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
            ADD_FAILURE() << "cannot start " << StringToUtf8(FromW(commandLine.c_str()));
            return nullptr;
        }
        CloseHandle(pi.hThread);
        return pi.hProcess;
    }
    static DWORD Finish(HANDLE process) {
        if (!process) return 999;
        EXPECT_EQ(WaitForSingleObject(process, 120000), WAIT_OBJECT_0);
        DWORD code = 999;
        GetExitCodeProcess(process, &code);
        CloseHandle(process);
        return code;
    }
    static std::wstring Quoted(const String& s) { return L"\"" + std::wstring(WStr(s)) + L"\""; }
    // The writers' shared log (mru_writer.cpp): a count, then 4096 names.
    static constexpr DWORD LogSize = sizeof(LONG) + 4096 * 16 * sizeof(char16_t);
    // Writer w records "w<w>-0", "w<w>-1", ...
    static String WriterPrefix(int w) {
        String prefix = u"w"; // appended to, not prepended: GCC 12 warns wrongly on that
        return prefix += IntToStr(w) + u"-";
    }
};

// Eight programs record 200 files each into one list at the same time, all
// released together, while a ninth reads the list all along. The writers
// log each file as it is recorded, which gives the order of all recordings;
// the reader checks every snapshot it takes under the list's lock against
// that log (see mru_writer.cpp), and the final list must be the files
// logged last, newest first. In the second run one writer is killed in the
// middle of a rewrite, holding the list, and the others go on. (Every
// AddFile rewrites the whole list, so room for all 1600 files would make a
// run take minutes under Wine.)
TEST_F(OtherPrograms, EightProgramsRecordAtOnceWithoutLossOrBrokenLists) {
    constexpr int Writers = 8, FilesEach = 200, Killed = 5, KilledAt = 120;
    struct Run {
        int MaxCount;
        bool Kill;
    };
    for (const Run run : {Run{50, false}, Run{10, true}}) {
        SCOPED_TRACE(testing::Message() << "MaxCount " << run.MaxCount << (run.Kill ? ", one killed" : ""));
        const String key = Key + u"\\" + IntToStr(run.MaxCount);
        const std::wstring tag = std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(run.MaxCount);
        const std::wstring readyName = L"Local\\MRUTestReady-" + tag, stopName = L"Local\\MRUTestStop-" + tag,
                           goName = L"Local\\MRUTestGo-" + tag, stoppedName = L"Local\\MRUTestStopped-" + tag;
        HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, readyName.c_str());
        HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, stopName.c_str());
        HANDLE go = CreateEventW(nullptr, TRUE, FALSE, goName.c_str());
        HANDLE stopped = CreateEventW(nullptr, TRUE, FALSE, stoppedName.c_str());
        const std::wstring logName = L"Local\\MRUTestLog-" + tag;
        HANDLE logMapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, LogSize,
                                               logName.c_str());
        ASSERT_NE(logMapping, nullptr);
        const auto* log = static_cast<const BYTE*>(MapViewOfFile(logMapping, FILE_MAP_READ, 0, 0, LogSize));
        ASSERT_NE(log, nullptr);

        HANDLE reader = Start(L"read " + Quoted(key) + L" " + std::to_wstring(run.MaxCount) + L" " + readyName +
                              L" " + stopName + L" " + logName);
        ASSERT_EQ(WaitForSingleObject(ready, 60000), WAIT_OBJECT_0);
        std::vector<HANDLE> writers;
        for (int w = 0; w < Writers; ++w) {
            std::wstring args = L"write " + Quoted(key) + L" " + Quoted(WriterPrefix(w)) + L" " +
                                std::to_wstring(FilesEach) + L" " + std::to_wstring(run.MaxCount) + L" " + goName + L" " +
                                logName;
            if (run.Kill && w == Killed) args += L" " + std::to_wstring(KilledAt) + L" 3 " + stoppedName;
            writers.push_back(Start(args));
        }
        SetEvent(go);
        if (run.Kill) {
            EXPECT_EQ(WaitForSingleObject(stopped, 120000), WAIT_OBJECT_0);
            TerminateProcess(writers[Killed], 9);
        }
        for (int w = 0; w < Writers; ++w) EXPECT_EQ(Finish(writers[w]), run.Kill && w == Killed ? 9u : 0u);
        SetEvent(stop);
        EXPECT_EQ(Finish(reader), 0u) << "the reader saw a broken list (see its output)";
        for (HANDLE event : {ready, stop, go, stopped}) CloseHandle(event);

        // Each writer's files that remain are the newest it recorded, newest
        // first; together they fill the list, no file twice. The killed
        // writer recorded its files before the one it was killed on.
        auto mru = Mru(key, run.MaxCount);
        const int recorded = Writers * FilesEach - (run.Kill ? FilesEach - KilledAt : 0);
        const int count = mru->GetFileCount();
        ASSERT_EQ(count, std::min(run.MaxCount, recorded));
        std::vector<String> files;
        for (int i = 0; i < count; ++i) files.push_back(mru->GetFile(i));
        // The log: a count, then the names of 16 characters each.
        const LONG logged = *reinterpret_cast<const volatile LONG*>(log);
        EXPECT_EQ(logged, recorded);
        std::vector<String> lastLogged;
        for (LONG i = logged - 1; i >= 0 && static_cast<int>(lastLogged.size()) < count; --i)
            lastLogged.push_back(String(reinterpret_cast<const char16_t*>(log + sizeof(LONG)) + i * 16));
        EXPECT_EQ(files, lastLogged) << "the list is not the files recorded last, newest first";
        UnmapViewOfFile(log);
        CloseHandle(logMapping);
        std::vector<String> sorted = files;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "a file is listed twice";
        int listed = 0;
        for (int w = 0; w < Writers; ++w) {
            const String prefix = WriterPrefix(w);
            int expectedIndex = (run.Kill && w == Killed ? KilledAt : FilesEach) - 1;
            for (const String& file : files) {
                if (file.compare(0, prefix.size(), prefix) != 0) continue;
                EXPECT_EQ(file, prefix + IntToStr(expectedIndex)) << "writer " << w;
                --expectedIndex;
                ++listed;
            }
            if (run.MaxCount >= recorded) {
                EXPECT_EQ(expectedIndex, -1) << "writer " << w << " lost files";
            }
        }
        EXPECT_EQ(listed, count) << "files of no writer";
        ExpectList(key, files);
    }
}

// A program killed in the middle of a rewrite, after a given number of its
// writes, leaves a list that the next program reads whole: the list before
// the rewrite, except that a file moving to the front may be found at the
// end. The lock it held is given up with it, whether another program holds
// the lock open meanwhile (it is then abandoned) or not (it goes).
TEST_F(OtherPrograms, ProgramKilledInTheMiddleOfARewriteLeavesTheListWhole) {
    struct KillCase {
        const char* Name;
        std::vector<String> Stored;
        int MaxCount;
        String Recorded;
        int Writes; // done before the kill
        bool OtherWaiting;
        std::vector<String> Found;
    };
    const std::vector<KillCase> cases = {
        {"new file, first write", {u"c", u"b", u"a"}, 10, u"new", 1, true, {u"c", u"b", u"a"}},
        {"new file, last write pending", {u"c", u"b", u"a"}, 10, u"new", 3, false, {u"c", u"b", u"a"}},
        {"new file into a full list", {u"c", u"b", u"a"}, 3, u"new", 3, true, {u"c", u"b", u"a"}},
        {"last file to the front", {u"c", u"b", u"a"}, 10, u"a", 2, false, {u"c", u"b", u"a"}},
        {"middle file to the front, before it is moved", {u"d", u"c", u"b", u"a"}, 10, u"b", 2, true,
         {u"d", u"c", u"b", u"a"}},
        {"middle file to the front, while it is moved", {u"d", u"c", u"b", u"a"}, 10, u"b", 3, false,
         {u"d", u"c", u"a", u"b"}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const KillCase& c = cases[i];
        SCOPED_TRACE(c.Name);
        const String key = Key + u"\\" + IntToStr(i);
        std::vector<std::pair<String, String>> seed;
        for (size_t p = 0; p < c.Stored.size(); ++p) seed.push_back({IntToStr(p), c.Stored[p]});
        Seed(key, seed);

        const std::wstring eventName = L"Local\\MRUTestHang-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                       std::to_wstring(i);
        HANDLE inside = CreateEventW(nullptr, TRUE, FALSE, eventName.c_str());
        HANDLE hanging = Start(L"hang " + Quoted(key) + L" " + Quoted(c.Recorded) + L" " +
                               std::to_wstring(c.MaxCount) + L" " + std::to_wstring(c.Writes) + L" " + eventName);
        ASSERT_EQ(WaitForSingleObject(inside, 60000), WAIT_OBJECT_0);
        HANDLE lock = c.OtherWaiting ? OpenMutexW(SYNCHRONIZE, FALSE, WStr(TMRUFiles::LockName(key))) : nullptr;
        EXPECT_EQ(lock != nullptr, c.OtherWaiting);
        TerminateProcess(hanging, 9);
        EXPECT_EQ(Finish(hanging), 9u);
        CloseHandle(inside);

        auto mru = Mru(key, c.MaxCount);
        EXPECT_EQ(mru->GetFileCount(), static_cast<int>(c.Found.size()));
        ExpectList(key, c.Found);
        mru->AddFile(u"next");
        std::vector<String> after = c.Found;
        after.insert(after.begin(), u"next");
        after.resize(std::min(after.size(), static_cast<size_t>(c.MaxCount)));
        ExpectList(key, after);
        if (lock) CloseHandle(lock);
    }
}

// A list left with a file twice is put right by whichever comes first:
// GetFileCount, which readers call first, or AddFile. A value of another
// type is left alone for GetFile and AddFile to report.
TEST_F(MRUFilesTest, FileListedTwiceByACutRewriteIsDroppedByTheNextOperation) {
    const std::vector<std::pair<String, String>> twice = {
        {u"0", u"c"}, {u"1", u"b"}, {u"2", u"b"}, {u"3", u"a"}, {u"4", u"c"}};
    Seed(Key, twice);
    EXPECT_EQ(Mru(Key)->GetFileCount(), 3);
    ExpectList(Key, {u"c", u"b", u"a"});

    const String other = Key + u"\\other";
    Seed(other, twice);
    Mru(other)->AddFile(u"new");
    ExpectList(other, {u"new", u"c", u"b", u"a"});

    const String mixed = Key + u"\\mixed";
    Seed(mixed, twice);
    RawSet(Section(mixed), u"5", REG_BINARY, {1, 2});
    const auto before = RawValues(Section(mixed));
    EXPECT_EQ(Mru(mixed)->GetFileCount(), 6);
    EXPECT_EQ(RawValues(Section(mixed)), before);
}

// ------------------------------------------------------------ TRegIniFile

TEST_F(MRUFilesTest, RegIniFileSections) {
    TRegIniFile ini(Key);
    EXPECT_EQ(ini.CurrentPath(), Key);
    TStringList list;
    list.Add(u"stale");
    ini.ReadSection(u"S", list);
    EXPECT_EQ(list.Count(), 0);

    ini.WriteString(u"S", u"b", u"2");
    ini.WriteString(u"S", u"a", u"x=y");
    ini.WriteString(u"S", u"e", u"");
    ini.ReadSection(u"S", list);
    EXPECT_EQ(list.Count(), 3);
    ini.ReadSectionValues(u"S", list);
    std::vector<String> pairs;
    for (int i = 0; i < list.Count(); ++i) pairs.push_back(list[i]);
    std::sort(pairs.begin(), pairs.end()); // enumeration order is the system's
    EXPECT_EQ(pairs, (std::vector<String>{u"a=x=y", u"b=2"}));

    EXPECT_EQ(ini.ReadString(u"S", u"a", u"d"), u"x=y");
    EXPECT_EQ(ini.ReadString(u"S", u"missing", u"d"), u"d");
    EXPECT_EQ(ini.ReadString(u"Nope", u"a", u"d"), u"d");
    EXPECT_EQ(ini.ReadString(u"S", u"e", u"d"), u"");

    RawSet(Key + u"\\S\\child", u"v", REG_SZ, Utf16Bytes(u"t"));
    ini.EraseSection(u"S");
    EXPECT_FALSE(RawKeyExists(Key + u"\\S"));
    EXPECT_NO_THROW(ini.EraseSection(u"S"));
    EXPECT_TRUE(RawKeyExists(Key));
}

} // namespace
