// Holds the Wine desktop open for a whole test run (scripts/test.sh starts
// it before the first Wine test and ends it with the wineserver).
//
// Wine starts its helper processes (services, the desktop window's process)
// from whichever program needs them first, and they inherit that program's
// stdout and stderr. Were that a test, ctest would wait for the pipes to
// close: for as long as the persistent wineserver lives, or for the desktop
// to be closed again after each test program. Started here instead, with the
// script's output, they stay up for the run, and every test starts warm.
//
// Usage: DesktopKeeper.exe READY_FILE   (created once the desktop is up)
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
    GetDesktopWindow(); // returns once the desktop process has created it
    if (argc > 1) {
        HANDLE ready = CreateFileW(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (ready != INVALID_HANDLE_VALUE) CloseHandle(ready);
    }
    Sleep(INFINITE);
    return 0;
}
