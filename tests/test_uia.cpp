// The UI Automation base: a control's element reaches a client through
// WM_GETOBJECT and the system's node functions, its parts and pattern
// objects answer, events are raised, and everything a client holds stops
// answering when the control goes.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "tests/UiaClient.h"
#include "tests/support/FormTest.h"
#include "vcl/Controls.h"
#include "vcl/UiaElement.h"

namespace {

// Shared by the whole test process, so a test that counts calls sets it back to 0 first.
int gInvoked = 0;

// The pattern object a part hands out. Its work runs inside Guarded, which answers
// UIA_E_ELEMENTNOTAVAILABLE instead of running the body once the control is gone, so gInvoked then
// stays as it was.
class TProbeInvoke : public TUiaObject<IInvokeProvider> {
public:
    using TUiaObject::TUiaObject;
    HRESULT STDMETHODCALLTYPE Invoke() override {
        return Guarded([] {
            ++gInvoked;
            return S_OK;
        });
    }
};

// A part: one of two halves of the probe's client area.
class TProbePart : public TUiaElement {
public:
    TProbePart(TUiaElement* root, int index) : TUiaElement(root), FIndex(index) {}

protected:
    CONTROLTYPEID ControlType() override { return UIA_ButtonControlTypeId; }
    String Name() override { return FIndex == 0 ? u"left" : u"right"; }
    // Counts from 1: the left half, index 0, gives {1}, which GetRuntimeId returns as
    // {UiaAppendRuntimeId, 1}.
    std::vector<int> RuntimeIdPart() override { return {FIndex + 1}; }
    // Splits the client area at its integer middle, then maps both corners to the screen. With a
    // client width of 200 the left half spans 0 to 100 and the right 100 to 200; an odd width
    // leaves the extra pixel to the right half.
    bool Bounds(RECT& screen) override {
        RECT r;
        GetClientRect(Window(), &r);
        const LONG mid = r.right / 2;
        r.left = FIndex == 0 ? 0 : mid;
        r.right = FIndex == 0 ? mid : r.right;
        MapWindowPoints(Window(), nullptr, reinterpret_cast<POINT*>(&r), 2);
        screen = r;
        return true;
    }
    TUiaElement* NavigateTo(NavigateDirection dir) override;
    // Each request builds a new object whose reference passes to the caller; for other patterns
    // the null means unsupported.
    IUnknown* PatternObject(PATTERNID id) override {
        return id == UIA_InvokePatternId ? new TProbeInvoke(this) : nullptr;
    }

private:
    int FIndex;
};

// The thread that last ran TProbeRoot::Name, so a test can tell where a call was carried out.
DWORD gNameThread = 0;

// Keeps no list of its parts: each navigation or hit test creates a new TProbePart. Two objects
// can therefore stand for the same half, and the runtime id, not the pointer, tells that they are
// equal.
class TProbeRoot : public TUiaElement {
public:
    using TUiaElement::TUiaElement;

protected:
    CONTROLTYPEID ControlType() override { return UIA_GroupControlTypeId; }
    String Name() override {
        gNameThread = GetCurrentThreadId();
        return u"probe";
    }
    // Only LastChild is told apart; any other direction yields the left half, so this is meant to
    // be asked for children only.
    TUiaElement* NavigateTo(NavigateDirection dir) override {
        return new TProbePart(this, dir == NavigateDirection_LastChild ? 1 : 0);
    }
    // Works in screen coordinates. PtInRect leaves out the right and bottom edges, and the middle
    // column counts as right: for a window from 110 to 310, x = 209 is left and x = 210 is right.
    TUiaElement* ElementAt(POINT screen) override {
        RECT r;
        GetWindowRect(Window(), &r);
        if (!PtInRect(&r, screen)) return nullptr;
        return new TProbePart(this, screen.x >= (r.left + r.right) / 2 ? 1 : 0);
    }
};

TUiaElement* TProbePart::NavigateTo(NavigateDirection dir) {
    switch (dir) {
    // The caller releases what it receives. The other branches give it a new object, but the root
    // already exists and needs an extra reference, or that release would take away someone else's.
    case NavigateDirection_Parent: Root()->AddRef(); return Root();
    case NavigateDirection_NextSibling: return FIndex == 0 ? new TProbePart(Root(), 1) : nullptr;
    case NavigateDirection_PreviousSibling: return FIndex == 1 ? new TProbePart(Root(), 0) : nullptr;
    default: return nullptr;
    }
}

class TProbeControl : public TCustomControl {
public:
    using TCustomControl::TCustomControl;

protected:
    TUiaElement* CreateUiaElement() override { return new TProbeRoot(this); }
};

std::vector<EVENTID> gEvents;
void Record(IRawElementProviderSimple*, EVENTID id) { gEvents.push_back(id); }

class UiaTest : public FormTest {
protected:
    // The name and tab stop feed the AutomationId and focusable properties, and ShowFocused the
    // focus one. The observer goes in last, so events from showing and focusing the probe are not
    // recorded.
    void SetUp() override {
        MakeForm(100, 100, 300, 200, u"UiaTest");
        probe = new TProbeControl(form);
        probe->SetParent(form);
        probe->SetBounds(10, 10, 200, 100);
        probe->SetName(u"Probe");
        probe->SetTabStop(true);
        ShowFocused(probe);
        gEvents.clear();
        uia::SetEventObserver(Record);
    }
    // The observer is removed before the form goes, so nothing raised during destruction reaches
    // Record.
    void TearDown() override {
        uia::SetEventObserver(nullptr);
        FormTest::TearDown();
    }

    // The root element as the system gets it from the window.
    TUiaElement* Root() {
        TUiaElement* e = probe->UiaElement();
        // This reference belongs to the test: it keeps the element alive after the probe is
        // deleted, and each test gives it back with Release.
        e->AddRef();
        return e;
    }

    // Tests that delete the probe early set this to null.
    TProbeControl* probe = nullptr;
};

String Text(const VARIANT& v) { return v.vt == VT_BSTR ? FromW(v.bstrVal, SysStringLen(v.bstrVal)) : u"(none)"; }

TEST_F(UiaTest, TheSystemGetsTheElementFromTheWindow) {
    EXPECT_NE(SendMessageW(probe->Handle(), WM_GETOBJECT, 0, static_cast<LPARAM>(UiaRootObjectId)), 0);

    TUiaClient client;
    ASSERT_TRUE(client.Usable());
    TUiaClient::Node node = nullptr;
    ASSERT_EQ(client.NodeFromHandle(probe->Handle(), &node), S_OK);
    const struct {
        PROPERTYID Id;
        VARTYPE Type;
        String Text;
        LONG Int;
    } kCases[] = {
        {UIA_NamePropertyId, VT_BSTR, u"probe", 0},
        {UIA_AutomationIdPropertyId, VT_BSTR, u"Probe", 0},
        {UIA_ControlTypePropertyId, VT_I4, u"", UIA_GroupControlTypeId},
        {UIA_HasKeyboardFocusPropertyId, VT_BOOL, u"", VARIANT_TRUE},
        {UIA_IsKeyboardFocusablePropertyId, VT_BOOL, u"", VARIANT_TRUE},
    };
    for (const auto& c : kCases) {
        VARIANT v{};
        EXPECT_EQ(client.GetPropertyValue(node, c.Id, &v), S_OK) << c.Id;
        // The type must be right before the value is read, because the members of a VARIANT share
        // storage.
        ASSERT_EQ(v.vt, c.Type) << c.Id;
        if (c.Type == VT_BSTR) EXPECT_EQ(Text(v), c.Text) << c.Id;
        if (c.Type == VT_I4) EXPECT_EQ(v.lVal, c.Int) << c.Id;
        // VARIANT_TRUE is -1, so the comparison is with that value and not with 1 or true.
        if (c.Type == VT_BOOL) EXPECT_EQ(v.boolVal, c.Int) << c.Id;
        VariantClear(&v);
    }
    client.NodeRelease(node);
}

TEST_F(UiaTest, PartsAnswerAsFragmentsOfTheRoot) {
    TUiaElement* root = Root();
    IRawElementProviderFragment* first = nullptr;
    ASSERT_EQ(root->Navigate(NavigateDirection_FirstChild, &first), S_OK);
    ASSERT_TRUE(first);
    IRawElementProviderFragment* parent = nullptr;
    IRawElementProviderFragment* none = nullptr;
    EXPECT_EQ(root->Navigate(NavigateDirection_Parent, &none), S_OK);
    EXPECT_EQ(none, nullptr) << "a root's parent is its host's";
    ASSERT_EQ(first->Navigate(NavigateDirection_Parent, &parent), S_OK);
    // Compared as the same interface, since an object with several interfaces can have a different
    // address for each.
    EXPECT_EQ(parent, static_cast<IRawElementProviderFragment*>(root));

    SAFEARRAY* id = nullptr;
    ASSERT_EQ(first->GetRuntimeId(&id), S_OK);
    ASSERT_TRUE(id);
    // The upper bound is inclusive: two entries give 1 and the loop reads 0 and 1. If the call
    // failed, -1 would leave the list empty.
    LONG upper = -1;
    SafeArrayGetUBound(id, 1, &upper);
    std::vector<int> ids;
    for (LONG i = 0; i <= upper; ++i) {
        int v = 0;
        SafeArrayGetElement(id, &i, &v);
        ids.push_back(v);
    }
    EXPECT_EQ(ids, (std::vector<int>{UiaAppendRuntimeId, 1}));
    SafeArrayDestroy(id);

    UiaRect r{};
    ASSERT_EQ(first->get_BoundingRectangle(&r), S_OK);
    RECT window;
    GetWindowRect(probe->Handle(), &window);
    EXPECT_EQ(r.left, window.left);
    EXPECT_EQ(r.width, (window.right - window.left) / 2);

    IRawElementProviderFragment* hit = nullptr;
    // Two pixels inside the right edge lies past the middle, so the hit is part 1, named "right".
    ASSERT_EQ(root->ElementProviderFromPoint(window.right - 2, window.top + 2, &hit), S_OK);
    VARIANT name{};
    IRawElementProviderSimple* simple = nullptr;
    hit->QueryInterface(IID_IRawElementProviderSimple, reinterpret_cast<void**>(&simple));
    ASSERT_TRUE(simple);
    simple->GetPropertyValue(UIA_NamePropertyId, &name);
    EXPECT_EQ(Text(name), u"right");
    VariantClear(&name);

    IUnknown* pattern = nullptr;
    ASSERT_EQ(simple->GetPatternProvider(UIA_InvokePatternId, &pattern), S_OK);
    IInvokeProvider* invoke = nullptr;
    ASSERT_EQ(pattern->QueryInterface(__uuidof(IInvokeProvider), reinterpret_cast<void**>(&invoke)), S_OK);
    gInvoked = 0;
    EXPECT_EQ(invoke->Invoke(), S_OK);
    EXPECT_EQ(gInvoked, 1);

    // Each pointer received above carries its own reference; the root's is the one Root() added.
    for (IUnknown* u : std::initializer_list<IUnknown*>{invoke, pattern, simple, hit, parent, first})
        u->Release();
    root->Release();
}

TEST_F(UiaTest, EventsAreRaisedWhileConnected) {
    TUiaElement* root = Root();
    root->RaiseEvent(UIA_AutomationFocusChangedEventId);
    VARIANT before{}, after{};
    root->RaisePropertyChanged(UIA_NamePropertyId, before, after);
    EXPECT_EQ(gEvents, (std::vector<EVENTID>{UIA_AutomationFocusChangedEventId, UIA_AutomationPropertyChangedEventId}));

    delete probe;
    probe = nullptr;
    // Cleared after the delete, so only an event raised by the orphaned element itself could
    // appear.
    gEvents.clear();
    root->RaiseEvent(UIA_AutomationFocusChangedEventId);
    EXPECT_TRUE(gEvents.empty());
    root->Release();
}

// A call from another thread (as Wine makes them from other processes) runs
// on the control's thread while that thread goes on pumping messages.
TEST_F(UiaTest, CallsFromAnotherThreadRunOnTheControlsThread) {
    TUiaElement* root = Root();
    struct TCall {
        TUiaElement* Root;
        HRESULT Result = E_FAIL;
        VARIANT Name{};
    } call{root};
    // Captures nothing, so it converts to a plain thread function; the call's data travels through
    // the pointer instead.
    const auto ask = [](void* p) -> DWORD {
        auto* c = static_cast<TCall*>(p);
        c->Result = c->Root->GetPropertyValue(UIA_NamePropertyId, &c->Name);
        return 0;
    };
    // Waits for the worker while dispatching what is sent to this thread.
    const auto run = [&] {
        // The wait returns WAIT_OBJECT_0 when the worker ends and one more when messages arrive,
        // which are then pumped. A plain wait would block the thread that has to carry out the
        // worker's call. The ten seconds apply to each wait, not to the sum.
        HANDLE worker = CreateThread(nullptr, 0, ask, &call, 0, nullptr);
        while (MsgWaitForMultipleObjects(1, &worker, FALSE, 10000, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) PumpUntilIdle();
        CloseHandle(worker);
    };

    // No thread has the id 0, so a match below proves that Name ran during this call.
    gNameThread = 0;
    run();
    EXPECT_EQ(call.Result, S_OK);
    EXPECT_EQ(Text(call.Name), u"probe");
    EXPECT_EQ(gNameThread, GetCurrentThreadId());
    VariantClear(&call.Name);

    delete probe;
    probe = nullptr;
    run();
    EXPECT_EQ(call.Result, UIA_E_ELEMENTNOTAVAILABLE);
    root->Release();
}

// Everything a client may hold, held past the control: every call answers
// that the element is gone.
TEST_F(UiaTest, WhatAClientHoldsOutlivesTheControl) {
    TUiaElement* root = Root();
    IRawElementProviderFragment* part = nullptr;
    ASSERT_EQ(root->Navigate(NavigateDirection_LastChild, &part), S_OK);
    IRawElementProviderSimple* simple = nullptr;
    part->QueryInterface(IID_IRawElementProviderSimple, reinterpret_cast<void**>(&simple));
    IUnknown* pattern = nullptr;
    ASSERT_EQ(simple->GetPatternProvider(UIA_InvokePatternId, &pattern), S_OK);
    IInvokeProvider* invoke = nullptr;
    pattern->QueryInterface(__uuidof(IInvokeProvider), reinterpret_cast<void**>(&invoke));
    ASSERT_TRUE(invoke);

    delete probe;
    probe = nullptr;
    PumpUntilIdle();

    VARIANT v{};
    EXPECT_EQ(root->GetPropertyValue(UIA_NamePropertyId, &v), UIA_E_ELEMENTNOTAVAILABLE);
    EXPECT_EQ(simple->GetPropertyValue(UIA_NamePropertyId, &v), UIA_E_ELEMENTNOTAVAILABLE);
    EXPECT_EQ(v.vt, VT_EMPTY);
    IRawElementProviderFragment* next = nullptr;
    // This is the right half, which has a left neighbour while the control lives, so the error
    // comes from the missing control and not from a missing sibling.
    EXPECT_EQ(part->Navigate(NavigateDirection_PreviousSibling, &next), UIA_E_ELEMENTNOTAVAILABLE);
    EXPECT_EQ(next, nullptr);
    UiaRect r{};
    EXPECT_EQ(part->get_BoundingRectangle(&r), UIA_E_ELEMENTNOTAVAILABLE);
    gInvoked = 0;
    EXPECT_EQ(invoke->Invoke(), UIA_E_ELEMENTNOTAVAILABLE);
    EXPECT_EQ(gInvoked, 0);
    IRawElementProviderFragment* hit = nullptr;
    // A live root would answer a point outside its window with no element; here the lost control
    // has to be reported instead.
    EXPECT_EQ(root->ElementProviderFromPoint(0, 0, &hit), UIA_E_ELEMENTNOTAVAILABLE);

    for (IUnknown* u : std::initializer_list<IUnknown*>{invoke, pattern, simple, part}) u->Release();
    root->Release();
}

} // namespace
