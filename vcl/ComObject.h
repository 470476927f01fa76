// A reference-counted COM object of one interface: IUnknown answered once
// for the library's small objects (UI Automation's pattern objects and text
// ranges, the grid's enumeration of selected cells). It is made with one
// reference, which its maker hands on, and deletes itself at the last
// Release.
#pragma once

#include <windows.h>
#include <unknwn.h>

template <class Interface>
class TComObject : public Interface {
public:
    TComObject() = default;
    TComObject(const TComObject&) = delete;
    TComObject& operator=(const TComObject&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, __uuidof(Interface))) {
            *out = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&FRefCount)); }
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG n = InterlockedDecrement(&FRefCount);
        if (n == 0) delete this;
        return static_cast<ULONG>(n);
    }

protected:
    virtual ~TComObject() = default;

private:
    LONG FRefCount = 1;
};
