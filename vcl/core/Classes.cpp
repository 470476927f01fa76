/*
 * Implements component ownership with removal notices, and string lists with batched change
 * events. A component joins its owner's list when constructed; its destructor notifies linked
 * components, deletes what it owns, leaves its owner and then clears its guards, an order the
 * notices rely on. The base string list builds its bulk operations from a few virtual primitives
 * and brackets them with BeginUpdate and EndUpdate, also when an exception passes through. The
 * concrete list stores text and object pairs and reports changes through OnChange once no update
 * is open.
 */
#include "vcl/core/Classes.h"

#include "vcl/core/FormReader.h"

#include <algorithm>
#include <iterator>
#include <limits>

// The root has no parent; following the parent pointers from another class here ends at this null.
const TClassInfo TObject::StaticClass{u"TObject", nullptr};
const TClassInfo& TObject::ClassType() const { return StaticClass; }

const TClassInfo TPersistent::StaticClass{u"TPersistent", &TObject::StaticClass};

// Non-visual components carry a designer position in form resources; it has
// no effect when the program runs, so the reader accepts and drops it.
static void IgnoreValue(TPersistent&, const TValue&, TReader&) {}

const TClassInfo TComponent::StaticClass{
    u"TComponent",
    &TPersistent::StaticClass,
    {
        {u"Tag", Prop<&TComponent::SetTag>},
        {u"Left", IgnoreValue},
        {u"Top", IgnoreValue},
        {u"DesignInfo", IgnoreValue},
    }};

// ---------------------------------------------------------------- TComponent

TComponent::TComponent(TComponent* AOwner) {
    // Runs while only the TComponent part exists, so the owner's Notification sees an object with
    // no name whose derived members are not yet constructed.
    if (AOwner) AOwner->InsertComponent(this);
}

// Derived destructors have already run, so virtual calls on this object resolve to TComponent's
// versions from here on.
TComponent::~TComponent() {
    Destroying();
    // Tell everyone who asked, then let the owner tell its components.
    while (!FFreeNotifies.empty()) {
        // Taken off the list before the call, so the loop ends even if the notice changes the
        // list. Dropping the back link on c keeps c's own destructor from calling this object
        // later.
        TComponent* c = FFreeNotifies.back();
        FFreeNotifies.pop_back();
        c->RemoveNotification(this);
        c->Notification(this, TOperation::opRemove);
    }
    // Owned components go last first; each removes itself from our list.
    while (!FComponents.empty()) delete FComponents.back();
    // Sends the owner its opRemove notice while this object's base part is still intact.
    if (FOwner) FOwner->RemoveComponent(this);
    // What remains registered was taken by code that is waiting for the call
    // that destroys us to return; it reads the guard then.
    for (TComponentGuard* guard : FGuards) guard->FComponent = nullptr;
}

TComponentGuard::TComponentGuard(TComponent* component) : FComponent(component) {
    if (FComponent) FComponent->FGuards.push_back(this);
}

TComponentGuard::~TComponentGuard() {
    if (!FComponent) return;
    auto& guards = FComponent->FGuards;
    // Guards nest with the calls that take them: the newest is last.
    auto it = std::find(guards.rbegin(), guards.rend(), this);
    // A reverse iterator's base() lies one element further on, so next(it).base() is the element
    // found: with guards a, b, c and a match on b, it.base() is c and next(it).base() is b.
    if (it != guards.rend()) guards.erase(std::next(it).base());
}

void TComponent::SetName(const String& value) { FName = value; }

TComponent* TComponent::Components(int index) const {
    if (index < 0 || index >= ComponentCount())
        throw EStringListError(Format(u"List index out of bounds (%s)", {IntToStr(index)}));
    return FComponents[static_cast<size_t>(index)];
}

TComponent* TComponent::FindComponent(StringView name) const {
    // Unnamed components have an empty name, so an empty search would otherwise return the first
    // of them.
    if (name.empty()) return nullptr;
    for (TComponent* c : FComponents)
        if (SameTextAscii(c->Name(), name)) return c;
    return nullptr;
}

void TComponent::InsertComponent(TComponent* component) {
    // A component has one owner at most; the former one is told of the removal before the new one
    // lists it.
    if (component->FOwner) component->FOwner->RemoveComponent(component);
    FComponents.push_back(component);
    component->FOwner = this;
    // Sent after the list and FOwner are set, so handlers see the finished link. The new component
    // is in the list by now and receives the notice too.
    Notification(component, TOperation::opInsert);
}

void TComponent::RemoveComponent(TComponent* component) {
    auto it = std::find(FComponents.begin(), FComponents.end(), component);
    // A component owned elsewhere is left alone, its FOwner included.
    if (it == FComponents.end()) return;
    Notification(component, TOperation::opRemove);
    // The notice may have changed the list; look again.
    it = std::find(FComponents.begin(), FComponents.end(), component);
    if (it != FComponents.end()) FComponents.erase(it);
    component->FOwner = nullptr;
}

// Links both sides, so whichever component is destroyed first notifies the other. The searches
// keep repeated calls from adding a second entry.
void TComponent::FreeNotification(TComponent* component) {
    if (!component || component == this) return;
    if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), component) == FFreeNotifies.end())
        FFreeNotifies.push_back(component);
    if (std::find(component->FFreeNotifies.begin(), component->FFreeNotifies.end(), this) ==
        component->FFreeNotifies.end())
        component->FFreeNotifies.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* component) {
    RemoveNotification(component);
    if (component) component->RemoveNotification(this);
}

void TComponent::RemoveNotification(TComponent* component) {
    FFreeNotifies.erase(std::remove(FFreeNotifies.begin(), FFreeNotifies.end(), component), FFreeNotifies.end());
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
    // Ends the link from this side, so this destructor will not call AComponent later.
    if (Operation == TOperation::opRemove) RemoveNotification(AComponent);
    // A notice may destroy components; walk by index and re-check the bound.
    for (size_t i = FComponents.size(); i-- > 0;) {
        // With five components, if the notice to index 4 destroys three, the size is 2: indexes 3
        // and 2 are skipped and the walk resumes at 1.
        if (i >= FComponents.size()) continue;
        FComponents[i]->Notification(AComponent, Operation);
    }
}

void TComponent::Loaded() { FComponentState &= ~(csLoading | csReading); }

// ---------------------------------------------------------------- TStrings

// "Lines.Strings = ( ... )" in a form resource replaces the whole list.
const TClassInfo TStrings::StaticClass{
    u"TStrings",
    &TPersistent::StaticClass,
    {
        {u"Strings", [](TPersistent& o, const TValue& v, TReader& r) {
             auto& list = static_cast<TStrings&>(o);
             // Read before the list is touched, so a value that fails to convert leaves the old
             // lines in place.
             std::vector<String> lines = r.Strings(v);
             list.BeginUpdate();
             try {
                 list.Clear();
                 for (const String& line : lines) list.Add(line);
             } catch (...) {
                 list.EndUpdate();
                 throw;
             }
             list.EndUpdate();
         }},
    }};
const TClassInfo TStringList::StaticClass{u"TStringList", &TStrings::StaticClass};

void TStrings::Error(int index) const {
    throw EStringListError(Format(u"List index out of bounds (%s)", {IntToStr(index)}));
}

void TStrings::Put(int index, const String& s) {
    // Fetched first because Delete drops the object along with the text; it also checks the index
    // before anything changes.
    TObject* obj = Objects(index);
    BeginUpdate();
    try {
        Delete(index);
        InsertObject(index, s, obj);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

TObject* TStrings::Objects(int index) const {
    if (index < 0 || index >= Count()) Error(index);
    return nullptr;
}

// The base keeps no objects: one passed to AddObject is dropped unless a derived class overrides
// this.
void TStrings::SetObjects(int, TObject*) {}

void TStrings::InsertObject(int index, const String& s, TObject* object) {
    Insert(index, s);
    SetObjects(index, object);
}

int TStrings::Add(const String& s) {
    int index = Count();
    Insert(index, s);
    return index;
}

int TStrings::AddObject(const String& s, TObject* object) {
    int index = Count();
    InsertObject(index, s, object);
    return index;
}

void TStrings::AddStrings(const TStrings& other) {
    BeginUpdate();
    try {
        for (int i = 0; i < other.Count(); ++i) AddObject(other.Get(i), other.Objects(i));
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TStrings::Assign(const TStrings& other) {
    // Clear would empty the source as well.
    if (&other == this) return;
    BeginUpdate();
    try {
        Clear();
        for (int i = 0; i < other.Count(); ++i) AddObject(other.Get(i), other.Objects(i));
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

int TStrings::IndexOf(StringView s) const {
    for (int i = 0, n = Count(); i < n; ++i)
        if (SameText(Get(i), s)) return i;
    return -1;
}

void TStrings::Move(int curIndex, int newIndex) {
    if (curIndex == newIndex) return;
    if (curIndex < 0 || curIndex >= Count()) Error(curIndex);
    if (newIndex < 0 || newIndex >= Count()) Error(newIndex);
    BeginUpdate();
    try {
        String s = Get(curIndex);
        TObject* obj = Objects(curIndex);
        Delete(curIndex);
        // newIndex is the position in the finished list: moving 0 to 2 in A B C D leaves B C D,
        // then inserts at 2 to give B C A D. The last index becomes an append.
        InsertObject(newIndex, s, obj);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

// Compares texts exactly, letter case included, unlike IndexOf; objects are not compared.
bool TStrings::Equals(const TStrings& other) const {
    if (Count() != other.Count()) return false;
    for (int i = 0; i < Count(); ++i)
        if (Get(i) != other.Get(i)) return false;
    return true;
}

String TStrings::Text() const {
    String result;
    for (int i = 0, n = Count(); i < n; ++i) {
        result += Get(i);
        result += u"\r\n";
    }
    return result;
}

void TStrings::SetText(StringView text) {
    BeginUpdate();
    try {
        Clear();
        size_t start = 0;
        while (start < text.size()) {
            size_t end = start;
            while (end < text.size() && text[end] != u'\r' && text[end] != u'\n') ++end;
            Add(String(text.substr(start, end - start)));
            // CR and then LF are skipped as one break. "a\r\n\r\nb" adds "a" and moves to 3, adds
            // an empty line and moves to 5, then adds "b". A break at the very end adds no extra
            // line.
            if (end < text.size() && text[end] == u'\r') ++end;
            if (end < text.size() && text[end] == u'\n') ++end;
            start = end;
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TStrings::LoadFromFile(const String& fileName) {
    // Decode before touching the list, so a failed read leaves it as it was.
    String text = DecodeText(ReadFileBytes(fileName));
    SetText(text);
}

void TStrings::BeginUpdate() {
    if (FUpdateCount++ == 0) SetUpdateState(true);
}

void TStrings::EndUpdate() {
    // The count reaches zero before SetUpdateState runs, which lets TStringList::Changed fire from
    // there. A surplus call does nothing.
    if (FUpdateCount > 0 && --FUpdateCount == 0) SetUpdateState(false);
}

void TStrings::SetUpdateState(bool) {}

// ---------------------------------------------------------------- TStringList

String TStringList::Get(int index) const {
    if (index < 0 || index >= Count()) Error(index);
    return FItems[static_cast<size_t>(index)].Text;
}

void TStringList::Put(int index, const String& s) {
    if (index < 0 || index >= Count()) Error(index);
    FItems[static_cast<size_t>(index)].Text = s;
    Changed();
}

TObject* TStringList::Objects(int index) const {
    if (index < 0 || index >= Count()) Error(index);
    return FItems[static_cast<size_t>(index)].Object;
}

void TStringList::SetObjects(int index, TObject* object) {
    if (index < 0 || index >= Count()) Error(index);
    FItems[static_cast<size_t>(index)].Object = object;
    Changed();
}

// The base InsertObject calls Insert, so this class overrides both; otherwise the two would call
// each other endlessly.
void TStringList::Insert(int index, const String& s) { InsertObject(index, s, nullptr); }

void TStringList::InsertObject(int index, const String& s, TObject* object) {
    // An index equal to Count is allowed and appends.
    if (index < 0 || index > Count()) Error(index);
    FItems.insert(FItems.begin() + index, Item{s, object});
    Changed();
}

void TStringList::Delete(int index) {
    if (index < 0 || index >= Count()) Error(index);
    FItems.erase(FItems.begin() + index);
    Changed();
}

void TStringList::Clear() {
    // Clearing an empty list fires no OnChange.
    if (FItems.empty()) return;
    FItems.clear();
    Changed();
}

void TStringList::SetUpdateState(bool updating) {
    // Fires once when the outermost update closes, even if nothing was changed in between.
    if (!updating) Changed();
}

void TStringList::Changed() {
    if (UpdateCount() == 0 && OnChange) OnChange(this);
}

// ---------------------------------------------------------------- files

// How a file is opened and read, and how letter case is folded, is the
// platform's: ClassesWin.cpp for Windows, ClassesNative.cpp for native
// builds.

std::vector<uint8_t> ReadFileBytes(const String& fileName) {
    // No file size exceeds this limit, so the "too large" empty result cannot arise and the value
    // is taken without a test; read failures arrive as exceptions.
    return *ReadFileBytesUpTo(fileName, std::numeric_limits<uint64_t>::max());
}
