// Helper program of the MRU list tests: a second (third, ...) program working
// on the same registry key at the same time as others.
//
//   mru_writer write KEY PREFIX COUNT MAXCOUNT GO_EVENT LOG [STOP_AT WRITES EVENT]
//       waits for GO_EVENT ("-": no waiting), then records PREFIX0, PREFIX1,
//       ... PREFIX<COUNT-1> in that order. Each file is appended to the
//       shared log LOG ("-": none) while its AddFile still holds the list,
//       so the log is the order in which the files were recorded by all the
//       writers together. With STOP_AT, recording file number STOP_AT stops
//       for good after WRITES writes of its rewrite (holding the list's
//       lock) and sets EVENT, for the test to kill it.
//   mru_writer hang KEY FILE MAXCOUNT WRITES EVENT
//       the same for one file: records FILE, stopping after WRITES writes.
//   mru_writer hold KEY READY_EVENT RELEASE_EVENT
//       takes the list's lock as a program sharing the list does, sets
//       READY_EVENT, and releases the lock once RELEASE_EVENT is set (after
//       60 s at the latest).
//   mru_writer read KEY MAXCOUNT READY_EVENT STOP_EVENT LOG
//       reads the list over and over until STOP_EVENT is set, then once
//       more; READY_EVENT is set after the first pass. The writers record
//       files never recorded before, so:
//       - every other pass holds the list's lock, as a program sharing the
//         list may, and reads the section as stored: it must be exactly the
//         values "0" to "n-1", plain text, and the files the log names last,
//         newest first, as many as MAXCOUNT keeps: nothing lost, nothing
//         twice, nothing out of order, never empty once a file was recorded;
//       - the other passes read as the popup menu does, GetFileCount and
//         then GetFile for each index, each call locking on its own: the
//         count never goes down and every index below it names a file.
//
// Exit code 0 when all went well, 1 when the reader saw a broken list, 2 on
// an error. Findings go to stdout.
#include "MRUFiles/MRUFiles.h"
#include "vcl/Registry.h"

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

namespace {

String Arg(wchar_t** argv, int i) { return FromW(argv[i]); }

} // namespace

// The shared log of recorded files, in a named section of memory that the
// test creates.
struct TMRUTestLog {
    static constexpr int Capacity = 4096, NameChars = 16;
    volatile LONG Count;
    char16_t Names[Capacity][NameChars];

    static TMRUTestLog* Open(const wchar_t* name) {
        if (std::wstring(name) == L"-") return nullptr;
        HANDLE mapping = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, name);
        void* view = mapping ? MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(TMRUTestLog)) : nullptr;
        if (!view) std::printf("cannot open the log %ls\n", name);
        return static_cast<TMRUTestLog*>(view);
    }
    void Append(const String& file) {
        const LONG at = Count;
        if (at >= Capacity) return;
        std::fill(std::begin(Names[at]), std::end(Names[at]), u'\0');
        file.copy(Names[at], NameChars - 1);
        InterlockedExchange(&Count, at + 1);
    }
    String At(LONG i) const { return String(Names[i]); }
};

namespace {

// Stops for good after `writes` writes of a rewrite once armed; logs each
// file when it is written as entry "0", the last write of a rewrite that
// adds a file.
class TStoppingMRUFiles : public TMRUFiles {
public:
    explicit TStoppingMRUFiles(TMRUTestLog* log = nullptr) : TMRUFiles(nullptr), FLog(log) {}
    void Arm(int writes, HANDLE event) {
        FArmed = true;
        FWritesLeft = writes;
        FEvent = event;
    }

protected:
    void WriteEntry(TRegIniFile& store, int32_t position, const String& fileName) override {
        if (FArmed && FWritesLeft-- == 0) {
            SetEvent(FEvent);
            Sleep(INFINITE);
        }
        TMRUFiles::WriteEntry(store, position, fileName);
        if (FLog && position == 0) FLog->Append(fileName);
    }

private:
    TMRUTestLog* FLog;
    bool FArmed = false;
    int FWritesLeft = 0;
    HANDLE FEvent = nullptr;
};

HANDLE OpenNamedEvent(DWORD access, const wchar_t* name) {
    HANDLE event = OpenEventW(access, FALSE, name);
    if (!event) std::printf("cannot open the event %ls\n", name);
    return event;
}

int Write(int argc, wchar_t** argv) {
    TMRUTestLog* log = TMRUTestLog::Open(argv[7]);
    if (!log && std::wstring(argv[7]) != L"-") return 2;
    TStoppingMRUFiles mru(log);
    mru.SetKeyName(Arg(argv, 2));
    const String prefix = Arg(argv, 3);
    const int count = _wtoi(argv[4]);
    mru.SetMaxCount(_wtoi(argv[5]));
    if (std::wstring(argv[6]) != L"-") {
        HANDLE go = OpenNamedEvent(SYNCHRONIZE, argv[6]);
        if (!go || WaitForSingleObject(go, 120000) != WAIT_OBJECT_0) return 2;
    }
    const int stopAt = argc == 11 ? _wtoi(argv[8]) : -1;
    for (int i = 0; i < count; ++i) {
        if (i == stopAt) {
            HANDLE event = OpenNamedEvent(EVENT_MODIFY_STATE, argv[10]);
            if (!event) return 2;
            mru.Arm(_wtoi(argv[9]), event);
        }
        mru.AddFile(prefix + IntToStr(i));
    }
    return 0;
}

int Hang(wchar_t** argv) {
    HANDLE event = OpenNamedEvent(EVENT_MODIFY_STATE, argv[6]);
    if (!event) return 2;
    TStoppingMRUFiles mru;
    mru.SetKeyName(Arg(argv, 2));
    mru.SetMaxCount(_wtoi(argv[4]));
    mru.Arm(_wtoi(argv[5]), event);
    mru.AddFile(Arg(argv, 3));
    return 0;
}

int Hold(wchar_t** argv) {
    HANDLE ready = OpenNamedEvent(EVENT_MODIFY_STATE, argv[3]);
    HANDLE release = OpenNamedEvent(SYNCHRONIZE, argv[4]);
    if (!ready || !release) return 2;
    HANDLE lock = CreateMutexW(nullptr, FALSE, WStr(TMRUFiles::LockName(Arg(argv, 2))));
    const DWORD waited = lock ? WaitForSingleObject(lock, 30000) : WAIT_FAILED;
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) return 2;
    SetEvent(ready);
    constexpr DWORD kLongestHoldMs = 60000;
    WaitForSingleObject(release, kLongestHoldMs);
    ReleaseMutex(lock);
    return 0;
}

class TReader {
public:
    TReader(const String& key, int maxCount, const TMRUTestLog& log) : FKey(key), FMaxCount(maxCount), FLog(log) {
        FMru.SetKeyName(key);
    }

    // The list as stored, read while holding its lock.
    void LockedPass() {
        HANDLE lock = CreateMutexW(nullptr, FALSE, WStr(TMRUFiles::LockName(FKey)));
        DWORD waited = WaitForSingleObject(lock, 30000);
        if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
            Fault("cannot take the lock");
            CloseHandle(lock);
            return;
        }
        // The count first, as every reader of the list does: it mends what
        // a writer killed in the middle of a rewrite left.
        FMru.GetFileCount();
        std::vector<TRegIniEntry> values;
        {
            TRegIniFile store(FKey);
            store.ReadSectionEntries(u"MRU_Files", values, false);
        }
        const LONG logged = FLog.Count;
        ReleaseMutex(lock);
        CloseHandle(lock);

        std::vector<String> list(values.size());
        for (const TRegIniEntry& value : values) {
            int32_t position = -1;
            if (value.Name.empty() || (value.Name.size() > 1 && value.Name[0] == u'0') ||
                value.Name.find_first_not_of(u"0123456789") != String::npos || !TryStrToInt(value.Name, position))
                position = -1;
            if (position < 0 || position >= static_cast<int>(values.size()) || !list[position].empty() ||
                !value.IsPlainText() || value.Text.empty())
                return Fault("stored: value '" + StringToUtf8(value.Name) + "' out of place, empty or not REG_SZ (" +
                             std::to_string(values.size()) + " values)");
            list[position] = value.Text;
        }
        CheckSnapshot(list, logged);
    }

    // The list as the popup menu reads it.
    void UnlockedPass() {
        const int count = FMru.GetFileCount();
        if (count < FHighestCount)
            Fault("count " + std::to_string(count) + " after " + std::to_string(FHighestCount));
        FHighestCount = std::max(FHighestCount, count);
        for (int i = 0; i < count; ++i) {
            if (count > 50 && i == 25) i = count - 25; // the start and the end of a long list
            String file = FMru.GetFile(i);
            if (file.empty() || file == u"Error!!!")
                Fault("entry " + std::to_string(i) + " of " + std::to_string(count) + " reads \"" +
                      StringToUtf8(file) + "\"");
        }
    }

    int Faults() const { return FFaults; }
    int Snapshots() const { return FSnapshots; }

private:
    String FKey;
    int FMaxCount;
    const TMRUTestLog& FLog;
    TMRUFiles FMru{nullptr};
    int FFaults = 0, FSnapshots = 0, FHighestCount = 0;

    void Fault(const std::string& what) {
        if (++FFaults <= 10) std::printf("reader: %s\n", what.c_str());
    }

    // The list must be the files logged last, newest first.
    void CheckSnapshot(const std::vector<String>& list, LONG logged) {
        ++FSnapshots;
        std::vector<String> expected;
        for (LONG i = logged - 1; i >= 0 && static_cast<int>(expected.size()) < FMaxCount; --i)
            expected.push_back(FLog.At(i));
        if (list == expected) return;
        std::string shown;
        for (size_t i = 0; i < list.size() && i < 12; ++i) shown += " " + StringToUtf8(list[i]);
        std::string wanted;
        for (size_t i = 0; i < expected.size() && i < 12; ++i) wanted += " " + StringToUtf8(expected[i]);
        Fault("after " + std::to_string(logged) + " files recorded the list is" + shown + " (" +
              std::to_string(list.size()) + "), not" + wanted + " (" + std::to_string(expected.size()) + ")");
    }
};

int Read(wchar_t** argv) {
    TMRUTestLog* log = TMRUTestLog::Open(argv[6]);
    if (!log) return 2;
    TReader reader(Arg(argv, 2), _wtoi(argv[3]), *log);
    HANDLE ready = OpenNamedEvent(EVENT_MODIFY_STATE, argv[4]);
    HANDLE stop = OpenNamedEvent(SYNCHRONIZE, argv[5]);
    if (!ready || !stop) return 2;
    int passes = 0;
    for (bool last = false; !last;) {
        last = WaitForSingleObject(stop, 0) == WAIT_OBJECT_0;
        reader.LockedPass();
        reader.UnlockedPass();
        if (++passes == 1) SetEvent(ready);
        Sleep(5); // leave the writers room
    }
    std::printf("reader: %d passes, %d faults\n", passes, reader.Faults());
    return reader.Faults() ? 1 : 0;
}

} // namespace

int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    const std::wstring mode = argc > 1 ? argv[1] : L"";
    try {
        if (mode == L"write" && (argc == 8 || argc == 11)) return Write(argc, argv);
        if (mode == L"hang" && argc == 7) return Hang(argv);
        if (mode == L"hold" && argc == 5) return Hold(argv);
        if (mode == L"read" && argc == 7) return Read(argv);
        std::printf("usage: mru_writer write|hang|hold|read ... (see the source)\n");
        return 2;
    } catch (const std::exception& e) {
        std::printf("%ls: %s\n", mode.c_str(), e.what());
        return 2;
    }
}
