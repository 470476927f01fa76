// UI Automation, the provider side: what the library's elements and pattern
// objects are written against.
//
// The MinGW-w64 headers declare only the element interfaces
// (IRawElementProviderSimple, -Fragment, -FragmentRoot), the property and
// pattern ids; the pattern interfaces, the control-type and event ids and
// the text-pattern enumerations are declared below where the system headers
// lack them (a Windows SDK's uiautomationcore.h has them all, and the guards
// then skip ours). The method order of each interface is its vtable: it
// follows the platform's interface definition and must not be changed.
//
// There is no import library for uiautomationcore.dll here, and its
// functions are not on every system, so `uia::` looks them up at run time.
#pragma once

#include <windows.h>
#include <ole2.h>
#include <oleacc.h>
#include <uiautomationclient.h>
#include <uiautomationcore.h>

// ---------------------------------------------------------------- ids

#ifndef UIA_ButtonControlTypeId
#define UIA_ButtonControlTypeId (50000)
#define UIA_EditControlTypeId (50004)
#define UIA_ListItemControlTypeId (50007)
#define UIA_ListControlTypeId (50008)
#define UIA_MenuItemControlTypeId (50011)
#define UIA_TextControlTypeId (50020)
#define UIA_ToolBarControlTypeId (50021)
#define UIA_CustomControlTypeId (50025)
#define UIA_GroupControlTypeId (50026)
#define UIA_DataGridControlTypeId (50028)
#define UIA_DataItemControlTypeId (50029)
#define UIA_DocumentControlTypeId (50030)
#define UIA_SplitButtonControlTypeId (50031)
#define UIA_PaneControlTypeId (50033)
#define UIA_HeaderControlTypeId (50034)
#define UIA_HeaderItemControlTypeId (50035)
#define UIA_TableControlTypeId (50036)
#endif

#ifndef UIA_AutomationFocusChangedEventId
#define UIA_StructureChangedEventId (20002)
#define UIA_AutomationPropertyChangedEventId (20004)
#define UIA_AutomationFocusChangedEventId (20005)
#define UIA_LayoutInvalidatedEventId (20008)
#define UIA_Invoke_InvokedEventId (20009)
#define UIA_SelectionItem_ElementAddedToSelectionEventId (20010)
#define UIA_SelectionItem_ElementRemovedFromSelectionEventId (20011)
#define UIA_SelectionItem_ElementSelectedEventId (20012)
#define UIA_Selection_InvalidatedEventId (20013)
#define UIA_Text_TextSelectionChangedEventId (20014)
#define UIA_Text_TextChangedEventId (20015)
#endif

#ifndef UIA_IsReadOnlyAttributeId
#define UIA_FontNameAttributeId (40005)
#define UIA_FontSizeAttributeId (40006)
#define UIA_FontWeightAttributeId (40007)
#define UIA_IsHiddenAttributeId (40013)
#define UIA_IsItalicAttributeId (40014)
#define UIA_IsReadOnlyAttributeId (40015)
#endif

#ifndef UIA_E_ELEMENTNOTAVAILABLE
#define UIA_E_ELEMENTNOTENABLED ((HRESULT)0x80040200L)
#define UIA_E_ELEMENTNOTAVAILABLE ((HRESULT)0x80040201L)
#define UIA_E_NOCLICKABLEPOINT ((HRESULT)0x80040202L)
#define UIA_E_INVALIDOPERATION ((HRESULT)0x80131509L)
#endif
#ifndef UIA_E_TIMEOUT
#define UIA_E_TIMEOUT ((HRESULT)0x80131505L)
#endif

#ifndef UiaRootObjectId
#define UiaRootObjectId (-25)
#endif
#ifndef UiaAppendRuntimeId
#define UiaAppendRuntimeId (3)
#endif

// ---------------------------------------------------------------- pattern interfaces

#ifndef __IInvokeProvider_INTERFACE_DEFINED__
#define __IInvokeProvider_INTERFACE_DEFINED__
struct IInvokeProvider : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke() = 0;
};
__CRT_UUID_DECL(IInvokeProvider, 0x54fcb24b, 0xe18e, 0x47a2, 0xb4, 0xd3, 0xec, 0xcb, 0xe7, 0x75, 0x99, 0xa2)
#endif

#ifndef __IValueProvider_INTERFACE_DEFINED__
#define __IValueProvider_INTERFACE_DEFINED__
struct IValueProvider : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetValue(LPCWSTR val) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Value(BSTR* pRetVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsReadOnly(BOOL* pRetVal) = 0;
};
__CRT_UUID_DECL(IValueProvider, 0xc7935180, 0x6fb3, 0x4201, 0xb1, 0x74, 0x7d, 0xf7, 0x3a, 0xdb, 0xf6, 0x4a)
#endif

#ifndef __ISelectionProvider_INTERFACE_DEFINED__
#define __ISelectionProvider_INTERFACE_DEFINED__
struct ISelectionProvider : public IUnknown {
    // A safe array of VT_UNKNOWN, each an IRawElementProviderSimple.
    virtual HRESULT STDMETHODCALLTYPE GetSelection(SAFEARRAY** pRetVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CanSelectMultiple(BOOL* pRetVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsSelectionRequired(BOOL* pRetVal) = 0;
};
__CRT_UUID_DECL(ISelectionProvider, 0xfb8b03af, 0x3bdf, 0x48d4, 0xbd, 0x36, 0x1a, 0x65, 0x79, 0x3b, 0xe1, 0x68)
#endif

#ifndef __ISelectionItemProvider_INTERFACE_DEFINED__
#define __ISelectionItemProvider_INTERFACE_DEFINED__
struct ISelectionItemProvider : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Select() = 0;
    virtual HRESULT STDMETHODCALLTYPE AddToSelection() = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveFromSelection() = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsSelected(BOOL* pRetVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_SelectionContainer(IRawElementProviderSimple** pRetVal) = 0;
};
__CRT_UUID_DECL(ISelectionItemProvider, 0x2acad808, 0xb2d4, 0x452d, 0xa4, 0x07, 0x91, 0xff, 0x1a, 0xd1, 0x67, 0xb2)
#endif

#ifndef __IGridProvider_INTERFACE_DEFINED__
#define __IGridProvider_INTERFACE_DEFINED__
struct IGridProvider : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetItem(int row, int column, IRawElementProviderSimple** pRetVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_RowCount(int* pRetVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ColumnCount(int* pRetVal) = 0;
};
__CRT_UUID_DECL(IGridProvider, 0xb17d6187, 0x0907, 0x464b, 0xa1, 0x68, 0x0e, 0xf1, 0x7a, 0x15, 0x72, 0xb1)
#endif

#ifndef __IGridItemProvider_INTERFACE_DEFINED__
#define __IGridItemProvider_INTERFACE_DEFINED__
struct IGridItemProvider : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Row(int* pRetVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Column(int* pRetVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_RowSpan(int* pRetVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ColumnSpan(int* pRetVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ContainingGrid(IRawElementProviderSimple** pRetVal) = 0;
};
__CRT_UUID_DECL(IGridItemProvider, 0xd02541f1, 0xfb81, 0x4d64, 0xae, 0x32, 0xf5, 0x20, 0xf8, 0xa6, 0xdb, 0xd1)
#endif

#ifndef __ITableProvider_INTERFACE_DEFINED__
#define __ITableProvider_INTERFACE_DEFINED__
enum RowOrColumnMajor {
    RowOrColumnMajor_RowMajor = 0,
    RowOrColumnMajor_ColumnMajor = 1,
    RowOrColumnMajor_Indeterminate = 2,
};
struct ITableProvider : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetRowHeaders(SAFEARRAY** pRetVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetColumnHeaders(SAFEARRAY** pRetVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_RowOrColumnMajor(enum RowOrColumnMajor* pRetVal) = 0;
};
__CRT_UUID_DECL(ITableProvider, 0x9c860395, 0x97b3, 0x490a, 0xb5, 0x2a, 0x85, 0x8c, 0xc2, 0x2a, 0xf1, 0x66)
#endif

#ifndef __ITableItemProvider_INTERFACE_DEFINED__
#define __ITableItemProvider_INTERFACE_DEFINED__
struct ITableItemProvider : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetRowHeaderItems(SAFEARRAY** pRetVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetColumnHeaderItems(SAFEARRAY** pRetVal) = 0;
};
__CRT_UUID_DECL(ITableItemProvider, 0xb9734fa6, 0x771f, 0x4d78, 0x9c, 0x90, 0x25, 0x17, 0x99, 0x93, 0x49, 0xcd)
#endif

#ifndef __ITextRangeProvider_INTERFACE_DEFINED__
#define __ITextRangeProvider_INTERFACE_DEFINED__
enum TextUnit {
    TextUnit_Character = 0,
    TextUnit_Format = 1,
    TextUnit_Word = 2,
    TextUnit_Line = 3,
    TextUnit_Paragraph = 4,
    TextUnit_Page = 5,
    TextUnit_Document = 6,
};
enum TextPatternRangeEndpoint {
    TextPatternRangeEndpoint_Start = 0,
    TextPatternRangeEndpoint_End = 1,
};
enum SupportedTextSelection {
    SupportedTextSelection_None = 0,
    SupportedTextSelection_Single = 1,
    SupportedTextSelection_Multiple = 2,
};
struct UiaPoint {
    double x;
    double y;
};
struct ITextRangeProvider : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Clone(ITextRangeProvider** pRetVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE Compare(ITextRangeProvider* range, BOOL* pRetVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE CompareEndpoints(enum TextPatternRangeEndpoint endpoint,
                                                       ITextRangeProvider* targetRange,
                                                       enum TextPatternRangeEndpoint targetEndpoint, int* pRetVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE ExpandToEnclosingUnit(enum TextUnit unit) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindAttribute(TEXTATTRIBUTEID attributeId, VARIANT val, BOOL backward,
                                                    ITextRangeProvider** pRetVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindText(BSTR text, BOOL backward, BOOL ignoreCase,
                                               ITextRangeProvider** pRetVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAttributeValue(TEXTATTRIBUTEID attributeId, VARIANT* pRetVal) = 0;
    // A safe array of doubles, four (left, top, width, height) a rectangle.
    virtual HRESULT STDMETHODCALLTYPE GetBoundingRectangles(SAFEARRAY** pRetVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetEnclosingElement(IRawElementProviderSimple** pRetVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetText(int maxLength, BSTR* pRetVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE Move(enum TextUnit unit, int count, int* pRetVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE MoveEndpointByUnit(enum TextPatternRangeEndpoint endpoint, enum TextUnit unit,
                                                         int count, int* pRetVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE MoveEndpointByRange(enum TextPatternRangeEndpoint endpoint,
                                                          ITextRangeProvider* targetRange,
                                                          enum TextPatternRangeEndpoint targetEndpoint) = 0;
    virtual HRESULT STDMETHODCALLTYPE Select() = 0;
    virtual HRESULT STDMETHODCALLTYPE AddToSelection() = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveFromSelection() = 0;
    virtual HRESULT STDMETHODCALLTYPE ScrollIntoView(BOOL alignToTop) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetChildren(SAFEARRAY** pRetVal) = 0;
};
__CRT_UUID_DECL(ITextRangeProvider, 0x5347ad7b, 0xc355, 0x46f8, 0xaf, 0xf5, 0x90, 0x90, 0x33, 0x58, 0x2f, 0x63)
#endif

#ifndef __ITextProvider_INTERFACE_DEFINED__
#define __ITextProvider_INTERFACE_DEFINED__
struct ITextProvider : public IUnknown {
    // Safe arrays of VT_UNKNOWN, each an ITextRangeProvider.
    virtual HRESULT STDMETHODCALLTYPE GetSelection(SAFEARRAY** pRetVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetVisibleRanges(SAFEARRAY** pRetVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE RangeFromChild(IRawElementProviderSimple* childElement,
                                                     ITextRangeProvider** pRetVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE RangeFromPoint(struct UiaPoint point, ITextRangeProvider** pRetVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_DocumentRange(ITextRangeProvider** pRetVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_SupportedTextSelection(enum SupportedTextSelection* pRetVal) = 0;
};
__CRT_UUID_DECL(ITextProvider, 0x3589c92c, 0x63f3, 0x4367, 0x99, 0xbb, 0xad, 0xa6, 0x53, 0xb7, 0x7c, 0xf2)
#endif

// ---------------------------------------------------------------- the core's functions

enum class TStructureChange { ChildAdded = 0, ChildRemoved = 1, ChildrenInvalidated = 2, ChildrenReordered = 5 };

namespace uia {

// Each is a no-op answering E_NOTIMPL (or 0) where the system lacks the
// function. None of them blocks.

// The answer to WM_GETOBJECT with UiaRootObjectId.
LRESULT ReturnRawElementProvider(HWND window, WPARAM wp, LPARAM lp, IRawElementProviderSimple* element);
// The system's provider of a window (its frame, name and position), which a
// root element names as its host.
HRESULT HostProviderFromHwnd(HWND window, IRawElementProviderSimple** out);
// Whether a client listens to events (true while an observer is set); the
// memo and the grid raise their events only then. Under Wine no client
// ever listens, and Wine 8's raising functions are stubs: there the events
// reach the observer (SetEventObserver) and nothing else.
bool ClientsAreListening();
HRESULT RaiseAutomationEvent(IRawElementProviderSimple* element, EVENTID id);
HRESULT RaisePropertyChangedEvent(IRawElementProviderSimple* element, PROPERTYID id, const VARIANT& oldValue,
                                  const VARIANT& newValue);
// Wine exports this one as a stub that aborts the process, so it is not
// called there (answers E_NOTIMPL, as the two above do under Wine).
HRESULT RaiseStructureChangedEvent(IRawElementProviderSimple* element, TStructureChange change, int* runtimeId,
                                   int runtimeIdLength);
// Tells the system an element is gone, so it drops what it holds of it
// (Windows 8 and later).
HRESULT DisconnectProvider(IRawElementProviderSimple* element);
// The values GetAttributeValue answers for an attribute not served and for a
// range over which it varies (each a new reference; null where the system
// has none).
HRESULT ReservedNotSupportedValue(IUnknown** out);
HRESULT ReservedMixedAttributeValue(IUnknown** out);

// Sees every event raised through the functions above, before the system
// does (tests and diagnostics; one observer, null to stop). While one is
// set, ClientsAreListening answers true.
using TEventObserver = void (*)(IRawElementProviderSimple* element, EVENTID id);
void SetEventObserver(TEventObserver observer);

} // namespace uia
