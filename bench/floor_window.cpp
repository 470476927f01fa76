// The floor for start-up: the least a Win32 program does to show one
// painted window (register a class, create and show the window, paint it,
// run the message loop), with the same C++ run time and static linking as
// the programs it is compared with.
//
// Built a second time as floor_window_cc6 (BENCH_FLOOR_COMMON_CONTROLS):
// with the programs' manifest, which asks for the version 6 common
// controls, and the same InitCommonControlsEx call the class library makes
// at start. That is what both programs must load before their first window,
// so the difference between the two floors is not ours to save.
//
// For the launcher's check of its own measurement the window answers
// WM_APP + 1 with the performance counter at the end of its first WM_PAINT
// (0 before that); nothing else about it is instrumented.
#include <windows.h>
#ifdef BENCH_FLOOR_COMMON_CONTROLS
#include <commctrl.h>
#endif

namespace {

LONGLONG firstPaintEnd = 0;

LRESULT CALLBACK WindowProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(wnd, &ps);
        RECT r;
        GetClientRect(wnd, &r);
        FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
        SetBkMode(dc, TRANSPARENT);
        DrawTextW(dc, L"Floor", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        EndPaint(wnd, &ps);
        if (!firstPaintEnd) {
            LARGE_INTEGER now;
            QueryPerformanceCounter(&now);
            firstPaintEnd = now.QuadPart;
        }
        return 0;
    }
    case WM_APP + 1:
        return static_cast<LRESULT>(firstPaintEnd);
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(wnd, message, wParam, lParam);
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
#ifdef BENCH_FLOOR_COMMON_CONTROLS
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&icc);
#endif
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.lpszClassName = L"BenchFloorWindow";
    if (!RegisterClassExW(&wc)) return 1;
    // The size of Pemblin's main window.
    HWND wnd = CreateWindowExW(0, wc.lpszClassName, L"Floor", WS_OVERLAPPEDWINDOW, 448, 300, 326, 232, nullptr,
                               nullptr, instance, nullptr);
    if (!wnd) return 1;
    ShowWindow(wnd, show);
    UpdateWindow(wnd);
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
    return 0;
}
