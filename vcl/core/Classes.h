// Objects, components with ownership and notices, events, string lists.
// Window-free: builds natively as well as for Windows.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "vcl/core/SysUtils.h"
#include "vcl/core/System.h"
#include "vcl/core/TypInfo.h"

class TObject {
public:
    virtual ~TObject() = default;
    virtual const TClassInfo& ClassType() const;
    static const TClassInfo StaticClass;
    String ClassName() const { return ClassType().Name; }

protected:
    TObject() = default;
    TObject(const TObject&) = default;
    TObject& operator=(const TObject&) = default;
};

// A method reference: an object and one of its methods, or (in tests and
// wiring code) any callable. Empty until assigned; firing an empty event is
// the caller's mistake, so callers test it first, as the components do.
template <class Sig>
class TEvent;

template <class R, class... A>
class TEvent<R(A...)> {
public:
    TEvent() = default;
    TEvent(std::nullptr_t) {}
    template <class C, class M>
    TEvent(C* object, M method)
        : FFunc([object, method](A... args) -> R { return (object->*method)(std::forward<A>(args)...); }),
          FData(static_cast<const void*>(object)) {}
    template <class F, class = std::enable_if_t<std::is_invocable_r_v<R, F&, A...> &&
                                                !std::is_same_v<std::decay_t<F>, TEvent>>>
    TEvent(F func) : FFunc(std::move(func)) {}

    explicit operator bool() const { return static_cast<bool>(FFunc); }
    R operator()(A... args) const { return FFunc(std::forward<A>(args)...); }
    // The object the method belongs to; null for a plain callable.
    const void* Data() const { return FData; }

private:
    std::function<R(A...)> FFunc;
    const void* FData = nullptr;
};

using TNotifyEvent = TEvent<void(TObject* Sender)>;

// Objects whose properties a form resource can set.
class TPersistent : public TObject {
    VCL_CLASS_INFO
};

enum class TOperation { opInsert, opRemove };

class TComponent;

// A reference to a component that the component's destructor clears. Code
// that fires an event whose handler may free the component (closing a dialog
// from a key press, replacing a grid) takes one first and, once the handler
// has returned, touches the component again only while the guard is alive:
//
//     TComponentGuard alive(this);
//     KeyDown(key, shift);
//     if (!alive) return;
//
// A guard lives on the stack of the code that fires the event; it cannot be
// copied, and it unregisters itself when it goes.
class TComponentGuard {
public:
    explicit TComponentGuard(TComponent* component);
    ~TComponentGuard();
    TComponentGuard(const TComponentGuard&) = delete;
    TComponentGuard& operator=(const TComponentGuard&) = delete;

    // False once the component has been destroyed (or if there was none).
    bool Alive() const { return FComponent != nullptr; }
    explicit operator bool() const { return Alive(); }
    TComponent* Get() const { return FComponent; }

private:
    friend class TComponent;
    TComponent* FComponent;
};

// A guard typed as the component it watches: null once that is destroyed.
template <class T>
class TWeakRef : public TComponentGuard {
public:
    explicit TWeakRef(T* component) : TComponentGuard(component) {}
    T* Get() const { return static_cast<T*>(TComponentGuard::Get()); }
    T* operator->() const { return Get(); }
};

enum TComponentStateFlag : uint32_t {
    csLoading = 1,
    csReading = 2,
    csDestroying = 4,
};

// A component is owned by at most one owner, which destroys it (last owned
// first) when it is destroyed itself. The owner is told of every component
// inserted into or removed from it and passes the notice on to all of its
// components, so siblings can drop references to one another; a component
// may also ask another, with another owner, for a removal notice
// (FreeNotification).
class TComponent : public TPersistent {
    VCL_CLASS_INFO
public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return FOwner; }
    const String& Name() const { return FName; }
    void SetName(const String& value);
    intptr_t Tag() const { return FTag; }
    void SetTag(intptr_t value) { FTag = value; }

    int ComponentCount() const { return static_cast<int>(FComponents.size()); }
    TComponent* Components(int index) const;
    // First owned component with that name, letter case ignored.
    TComponent* FindComponent(StringView name) const;

    void InsertComponent(TComponent* component);
    void RemoveComponent(TComponent* component);
    void FreeNotification(TComponent* component);
    void RemoveFreeNotification(TComponent* component);

    uint32_t ComponentState() const { return FComponentState; }
    bool IsLoading() const { return (FComponentState & csLoading) != 0; }
    bool IsDestroying() const { return (FComponentState & csDestroying) != 0; }

    // Called by the form reader around reading a component's properties.
    void BeginLoading() { FComponentState |= csLoading | csReading; }
    void EndReading() { FComponentState &= ~csReading; }
    // Called once all of a resource is read and references are resolved;
    // overrides pass on to the inherited Loaded, which clears csLoading.
    virtual void Loaded();
    // Told by the form reader's parent hook which component's block holds
    // this one's, for non-controls (an action in its action list); the
    // default ignores it.
    virtual void SetParentComponent(TComponent* /*parent*/) {}

    // Marks the component as going away; a destructor of a derived class
    // that must act before the base parts go calls it first.
    void Destroying() { FComponentState |= csDestroying; }

protected:
    // The default passes the notice on to every owned component, last first.
    virtual void Notification(TComponent* AComponent, TOperation Operation);

private:
    TComponent* FOwner = nullptr;
    String FName;
    intptr_t FTag = 0;
    std::vector<TComponent*> FComponents;
    std::vector<TComponent*> FFreeNotifies;
    uint32_t FComponentState = 0;

    // The guards watching this component, cleared by the destructor.
    std::vector<TComponentGuard*> FGuards;
    friend class TComponentGuard;

    void RemoveNotification(TComponent* component);
};

// -------------------------------------------------------------------- lists

// An ordered list of texts, each with an object reference that the list does
// not own. Positions count from 0; a position out of range raises
// EStringListError "List index out of bounds (%s)".
class TStrings : public TPersistent {
    VCL_CLASS_INFO
public:
    virtual int Count() const = 0;
    virtual String Get(int index) const = 0;
    virtual void Put(int index, const String& s);
    virtual TObject* Objects(int index) const;
    virtual void SetObjects(int index, TObject* object);
    virtual void Insert(int index, const String& s) = 0;
    virtual void InsertObject(int index, const String& s, TObject* object);
    virtual void Delete(int index) = 0;
    virtual void Clear() = 0;

    String operator[](int index) const { return Get(index); }
    int Add(const String& s);
    int AddObject(const String& s, TObject* object);
    void AddStrings(const TStrings& other);
    void Assign(const TStrings& other);
    // Whole texts, letter case ignored (SameText), first match; -1 if none.
    virtual int IndexOf(StringView s) const;
    void Move(int curIndex, int newIndex);
    bool Equals(const TStrings& other) const;

    // Lines joined, each followed by CR LF.
    virtual String Text() const;
    // Splits at CR LF, LF or CR; a last line without a break counts.
    virtual void SetText(StringView text);
    // Replaces the list with the decoded lines of a file; on failure raises
    // EFOpenError (see ReadFileBytes) and leaves the list as it was.
    virtual void LoadFromFile(const String& fileName);

    // Updates nest; the list hears only the outermost begin and end.
    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return FUpdateCount; }

protected:
    virtual void SetUpdateState(bool updating);
    void Error(int index) const;

private:
    int FUpdateCount = 0;
};

class TStringList : public TStrings {
    VCL_CLASS_INFO
public:
    TStringList() = default;
    int Count() const override { return static_cast<int>(FItems.size()); }
    String Get(int index) const override;
    void Put(int index, const String& s) override;
    TObject* Objects(int index) const override;
    void SetObjects(int index, TObject* object) override;
    void Insert(int index, const String& s) override;
    void InsertObject(int index, const String& s, TObject* object) override;
    void Delete(int index) override;
    void Clear() override;

    // Fired after every change (not while an update is open; once at its end).
    TNotifyEvent OnChange;

protected:
    void SetUpdateState(bool updating) override;

private:
    struct Item {
        String Text;
        TObject* Object = nullptr;
    };
    std::vector<Item> FItems;
    void Changed();
};

// Reads a whole file. Raises EFOpenError naming the file and, on a second
// line, the reason: "Cannot open file <name>\n<reason>" when it cannot be
// opened (missing, refused, held by another program that shares it with
// nobody, a folder, a device) and "Cannot read file <name>\n<reason>" when
// reading fails or
// the file does not fit in memory. Full paths beyond MAX_PATH characters
// open too. Others may write the file meanwhile but not delete it.
std::vector<uint8_t> ReadFileBytes(const String& fileName);
// The same for a file of at most `maxSize` bytes: a larger one is not read
// (nor held in memory) and gives no value.
std::optional<std::vector<uint8_t>> ReadFileBytesUpTo(const String& fileName, uint64_t maxSize);

// Letter case ignored as the user's locale folds it (Windows); natively a
// simple Unicode fold of the Latin, Greek and Cyrillic letters.
bool SameText(StringView a, StringView b);
