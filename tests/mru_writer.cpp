// Helper program of the MRU list tests: a second (third, ...) program working
// on the same registry key at the same time as others.
//
//   mru_writer write KEY PREFIX COUNT MAXCOUNT
//       records PREFIX0, PREFIX1, ... PREFIX<COUNT-1> in that order.
//   mru_writer read KEY READY_EVENT STOP_EVENT
//       reads the list over and over, through GetFileCount and GetFile, until
//       STOP_EVENT is set, then once more. READY_EVENT is set after the
//       first pass. Every file ever recorded stays until trimming, and the
//       writers only add files, so the count must never go down and every
//       index below a count seen must name a file: a list that another
//       program shows empty or half written breaks one of the two.
//   mru_writer hang KEY FILE EVENT
//       records FILE, but sets EVENT and stops for good while writing the
//       second entry of the rewrite, i.e. while holding the list's lock.
//
// Exit code 0 when all went well, 1 when the reader saw a broken list, 2 on
// an error. Findings go to stdout.
#include "MRUFiles/MRUFiles.h"
#include "vcl/Registry.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

namespace {

String Arg(wchar_t** argv, int i) { return FromW(argv[i]); }

int Write(wchar_t** argv) {
    TMRUFiles mru(nullptr);
    mru.SetKeyName(Arg(argv, 2));
    const String prefix = Arg(argv, 3);
    const int count = _wtoi(argv[4]);
    mru.SetMaxCount(_wtoi(argv[5]));
    for (int i = 0; i < count; ++i) mru.AddFile(prefix + IntToStr(i));
    return 0;
}

int Read(wchar_t** argv) {
    TMRUFiles mru(nullptr);
    mru.SetKeyName(Arg(argv, 2));
    HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[3]);
    HANDLE stop = OpenEventW(SYNCHRONIZE, FALSE, argv[4]);
    if (!ready || !stop) {
        std::printf("reader: cannot open the events\n");
        return 2;
    }
    int highest = 0, passes = 0, changes = 0, faults = 0;
    for (bool last = false;;) {
        last = WaitForSingleObject(stop, 0) == WAIT_OBJECT_0;
        const int count = mru.GetFileCount();
        if (count < highest) {
            if (++faults <= 10) std::printf("reader: count %d after %d\n", count, highest);
        }
        if (count != highest) ++changes;
        if (count > highest) highest = count;
        for (int i = 0; i < count; ++i) {
            String file = mru.GetFile(i);
            if (file.empty() || file == u"Error!!!") {
                if (++faults <= 10)
                    std::printf("reader: entry %d of %d reads \"%s\"\n", i, count, StringToUtf8(file).c_str());
            }
        }
        if (++passes == 1) SetEvent(ready);
        if (last) break;
    }
    std::printf("reader: %d passes, %d changes of the count seen, %d faults\n", passes, changes, faults);
    return faults ? 1 : 0;
}

class THangingMRUFiles : public TMRUFiles {
public:
    THangingMRUFiles(HANDLE event) : TMRUFiles(nullptr), FEvent(event) {}

protected:
    void WriteEntry(TRegIniFile& store, int32_t position, const String& fileName) override {
        if (position == 1) {
            SetEvent(FEvent);
            Sleep(INFINITE);
        }
        TMRUFiles::WriteEntry(store, position, fileName);
    }

private:
    HANDLE FEvent;
};

int Hang(wchar_t** argv) {
    HANDLE event = OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[4]);
    if (!event) {
        std::printf("hang: cannot open the event\n");
        return 2;
    }
    THangingMRUFiles mru(event);
    mru.SetKeyName(Arg(argv, 2));
    mru.AddFile(Arg(argv, 3));
    return 0;
}

} // namespace

int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    const std::wstring mode = argc > 1 ? argv[1] : L"";
    try {
        if (mode == L"write" && argc == 6) return Write(argv);
        if (mode == L"read" && argc == 5) return Read(argv);
        if (mode == L"hang" && argc == 5) return Hang(argv);
        std::printf("usage: mru_writer write|read|hang ... (see the source)\n");
        return 2;
    } catch (const std::exception& e) {
        std::printf("%ls: %s\n", mode.c_str(), e.what());
        return 2;
    }
}
