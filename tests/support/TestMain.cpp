// main() of every Wine test program (in place of gtest_main).
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include "tests/support/WinTest.h"

int main(int argc, char** argv) {
    // A crash must fail the test run at once, not open an error box or start
    // a debugger that would sit there until ctest's timeout.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);

    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES | ICC_DATE_CLASSES};
    InitCommonControlsEx(&icc);

    IgnoreRealMouseInput();

    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
