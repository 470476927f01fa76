// The client side of the UI Automation node functions Wine answers
// (UiaNodeFromHandle, UiaGetPropertyValue, UiaNodeRelease), looked up in
// uiautomationcore.dll: MinGW's headers declare none of them and there is no
// import library. For the tests and the probes; the pattern functions are
// left out on purpose (Wine's are stubs that abort the process).
#pragma once

#include <windows.h>
#include <oleauto.h>

struct TUiaClient {
    using Node = void*;
    HRESULT(WINAPI* NodeFromHandle)(HWND, Node*) = nullptr;
    HRESULT(WINAPI* GetPropertyValue)(Node, int, VARIANT*) = nullptr;
    BOOL(WINAPI* NodeRelease)(Node) = nullptr;

    TUiaClient() {
        HMODULE m = LoadLibraryW(L"uiautomationcore.dll");
        if (!m) return;
        NodeFromHandle =
            reinterpret_cast<decltype(NodeFromHandle)>(reinterpret_cast<void*>(GetProcAddress(m, "UiaNodeFromHandle")));
        GetPropertyValue = reinterpret_cast<decltype(GetPropertyValue)>(
            reinterpret_cast<void*>(GetProcAddress(m, "UiaGetPropertyValue")));
        NodeRelease =
            reinterpret_cast<decltype(NodeRelease)>(reinterpret_cast<void*>(GetProcAddress(m, "UiaNodeRelease")));
    }
    bool Usable() const { return NodeFromHandle && GetPropertyValue && NodeRelease; }
};
