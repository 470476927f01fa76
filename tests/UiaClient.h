// The client side of the UI Automation node functions Wine answers
// (UiaNodeFromHandle, UiaGetPropertyValue, UiaNodeRelease, and UiaNavigate
// with UiaHUiaNodeFromVariant for fragment navigation), looked up in
// uiautomationcore.dll: MinGW's headers declare none of them and there is no
// import library. For the tests and the probes; the pattern functions are
// left out on purpose (Wine's are stubs that abort the process).
#pragma once

#include <windows.h>
#include <oleauto.h>

struct TUiaClient {
    using Node = void*;
    // UiaCondition and UiaCacheRequest, as far as a navigation needs them.
    struct Condition {
        int Type; // ConditionType_True: 0
    };
    struct CacheRequest {
        Condition* ViewCondition;
        int Scope; // TreeScope_Element: 1
        int* Properties;
        int PropertyCount;
        int* Patterns;
        int PatternCount;
        int ElementMode; // AutomationElementMode_Full: 1
    };
    HRESULT(WINAPI* NodeFromHandle)(HWND, Node*) = nullptr;
    HRESULT(WINAPI* GetPropertyValue)(Node, int, VARIANT*) = nullptr;
    BOOL(WINAPI* NodeRelease)(Node) = nullptr;
    // direction: a NavigateDirection. The node found is the first entry of
    // the requested data.
    HRESULT(WINAPI* Navigate)(Node, int direction, Condition*, CacheRequest*, SAFEARRAY**, BSTR*) = nullptr;
    HRESULT(WINAPI* NodeFromVariant)(VARIANT*, Node*) = nullptr;

    TUiaClient() {
        HMODULE m = LoadLibraryW(L"uiautomationcore.dll");
        if (!m) return;
        NodeFromHandle =
            reinterpret_cast<decltype(NodeFromHandle)>(reinterpret_cast<void*>(GetProcAddress(m, "UiaNodeFromHandle")));
        GetPropertyValue = reinterpret_cast<decltype(GetPropertyValue)>(
            reinterpret_cast<void*>(GetProcAddress(m, "UiaGetPropertyValue")));
        NodeRelease =
            reinterpret_cast<decltype(NodeRelease)>(reinterpret_cast<void*>(GetProcAddress(m, "UiaNodeRelease")));
        Navigate = reinterpret_cast<decltype(Navigate)>(reinterpret_cast<void*>(GetProcAddress(m, "UiaNavigate")));
        NodeFromVariant = reinterpret_cast<decltype(NodeFromVariant)>(
            reinterpret_cast<void*>(GetProcAddress(m, "UiaHUiaNodeFromVariant")));
    }
    // The element in a direction from `from` with no condition, or null. The
    // node lives in the requested data, which is left to the caller's end
    // (the probes are short-lived).
    Node NavigateTo(Node from, int direction) const {
        if (!from || !Navigate || !NodeFromVariant) return nullptr;
        Condition all{0};
        CacheRequest request{&all, 1, nullptr, 0, nullptr, 0, 1};
        SAFEARRAY* data = nullptr;
        BSTR tree = nullptr;
        if (Navigate(from, direction, &all, &request, &data, &tree) != S_OK || !data) return nullptr;
        SysFreeString(tree);
        LONG index[2] = {0, 0};
        VARIANT v;
        VariantInit(&v);
        if (SafeArrayGetElement(data, index, &v) != S_OK) return nullptr;
        Node node = nullptr;
        NodeFromVariant(&v, &node);
        return node;
    }
    bool Usable() const { return NodeFromHandle && GetPropertyValue && NodeRelease; }
};
