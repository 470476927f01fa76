// Actions, their clients, and the action list with its shortcut handling.
#include "vcl/ActnList.h"

#include <algorithm>

#include "vcl/core/FormReader.h"

// ---------------------------------------------------------------- TBasicAction

TBasicAction::TBasicAction(TComponent* AOwner) : TComponent(AOwner) {}

// Clients hear of the end through their removal notice, which comes after
// this body: they must not call back into the action then.
TBasicAction::~TBasicAction() {
    // Set before the list is emptied: from here on Change returns at once, so a property set
    // during teardown tells nobody.
    Destroying();
    FClients.clear();
}

// Unlike the property setters of TCustomAction, this does not compare with the old value, so every
// assignment tells the clients.
void TBasicAction::SetOnExecute(const TNotifyEvent& value) {
    FOnExecute = value;
    Change();
}

// False means no handler was there to run. IsShortCut passes this on as its own result.
bool TBasicAction::Execute() {
    if (!FOnExecute) return false;
    FOnExecute(this);
    return true;
}

// A client registered twice is kept once, so it hears of each change once. The pointers are not
// owned: a client must unregister before it goes, or Change would call a dead object.
void TBasicAction::RegisterClient(IActionClient* client) {
    if (client && std::find(FClients.begin(), FClients.end(), client) == FClients.end()) FClients.push_back(client);
}

void TBasicAction::UnRegisterClient(IActionClient* client) {
    FClients.erase(std::remove(FClients.begin(), FClients.end(), client), FClients.end());
}

// A client may let go of the action while being told: only those still
// registered when their turn comes are told.
void TBasicAction::Change() {
    if (IsDestroying()) return;
    // Walks a copy, since a client that registers or unregisters while being told would invalidate
    // the iterators of FClients. A client that joins during the round is first told at the next
    // change.
    std::vector<IActionClient*> clients = FClients;
    for (IActionClient* c : clients)
        if (std::find(FClients.begin(), FClients.end(), c) != FClients.end()) c->ActionChanged(this);
}

// ---------------------------------------------------------------- TCustomActionList

TCustomActionList::TCustomActionList(TComponent* AOwner) : TComponent(AOwner) {}

TCustomActionList::~TCustomActionList() {
    Destroying();
    // Actions may outlive the list. Their back pointer is cleared so that their own destructor
    // does not reach into a list that is gone. It is set directly because SetActionList would
    // erase from FActions under this loop.
    for (TCustomAction* a : FActions) a->FActionList = nullptr;
    FActions.clear();
    // Goes through the setter to take back the free notification, so the image list does not go on
    // pointing at this object.
    SetImages(nullptr);
}

// With three actions, 0 to 2 are valid, while 3 or -1 throws with the index in the message.
TCustomAction* TCustomActionList::Actions(int index) const {
    if (index < 0 || index >= ActionCount())
        throw EStringListError(Format(u"List index out of bounds (%s)", {IntToStr(index)}));
    return FActions[static_cast<size_t>(index)];
}

// The notification moves along with the pointer: the old image list is let go before the new one
// is taken. Setting the same list again does nothing, so no notification is asked for twice.
void TCustomActionList::SetImages(TCustomImageList* value) {
    if (value == FImages) return;
    if (FImages) RemoveFreeNotification(FImages);
    FImages = value;
    // The image list may live on another form.
    if (FImages) FreeNotification(FImages);
}

void TCustomActionList::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation != TOperation::opRemove) return;
    // The image list is on its way out, so the pointer is simply dropped.
    if (AComponent == FImages) FImages = nullptr;
}

// 0 stands for no shortcut; without the first test it would match any action that has none. The
// first action with the shortcut decides the result: if it is disabled or has no handler, the
// answer is false and later actions are not tried.
bool TCustomActionList::IsShortCut(TShortCut shortCut) {
    if (shortCut == 0) return false;
    // The loop runs over a copy because the handler started by Execute may add, remove or free
    // actions while the loop is still on the stack.
    for (TCustomAction* a : std::vector<TCustomAction*>(FActions))
        if (a->ShortCut() == shortCut) return a->Execute();
    return false;
}

// ---------------------------------------------------------------- TCustomAction

TCustomAction::TCustomAction(TComponent* AOwner) : TBasicAction(AOwner) {}

TCustomAction::~TCustomAction() {
    Destroying();
    // Takes the action out of its list, which would otherwise keep a dangling pointer.
    SetActionList(nullptr);
}

// Keeps both sides in step: FActionList is set exactly while the action stands in that list's
// FActions. An action joins at the end, so moving it to another list and back changes its index.
void TCustomAction::SetActionList(TCustomActionList* value) {
    if (value == FActionList) return;
    if (FActionList) {
        auto& list = FActionList->FActions;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    FActionList = value;
    if (FActionList) FActionList->FActions.push_back(this);
}

// The position in the list, or -1 without one. It shifts when an earlier action leaves, so it is
// no lasting id.
int TCustomAction::Index() const {
    if (!FActionList) return -1;
    auto& list = FActionList->FActions;
    return static_cast<int>(std::find(list.begin(), list.end(), this) - list.begin());
}

// A parent of another type, or null, is ignored and the action stays in the list it has.
void TCustomAction::SetParentComponent(TComponent* parent) {
    if (auto* list = dynamic_cast<TCustomActionList*>(parent)) SetActionList(list);
}

// This setter and those below store the value before calling Change, because clients read the
// action while being told. An equal value returns early, which spares clients needless updates and
// stops a client that writes the same value back from looping.
void TCustomAction::SetCaption(const String& value) {
    if (value == FCaption) return;
    FCaption = value;
    Change();
}

void TCustomAction::SetHint(const String& value) {
    if (value == FHint) return;
    FHint = value;
    Change();
}

void TCustomAction::SetImageIndex(int value) {
    if (value == FImageIndex) return;
    FImageIndex = value;
    Change();
}

void TCustomAction::SetShortCut(TShortCut value) {
    if (value == FShortCut) return;
    FShortCut = value;
    Change();
}

void TCustomAction::SetEnabled(bool value) {
    if (value == FEnabled) return;
    FEnabled = value;
    Change();
}

void TCustomAction::SetVisible(bool value) {
    if (value == FVisible) return;
    FVisible = value;
    Change();
}

// A disabled action never reaches its handler, whichever way it is started, and reports false as
// if it had none.
bool TCustomAction::Execute() { return FEnabled && TBasicAction::Execute(); }

// ---------------------------------------------------------------- published

const TClassInfo TBasicAction::StaticClass{
    u"TBasicAction",
    &TComponent::StaticClass,
    {
        {u"OnExecute", Prop<&TBasicAction::SetOnExecute>},
    }};

const TClassInfo TCustomActionList::StaticClass{
    u"TCustomActionList",
    &TComponent::StaticClass,
    {
        {u"Images", Prop<&TCustomActionList::SetImages>},
    }};

// Adds no properties of its own to those of its base, but carries a factory, which the entry for
// TCustomActionList lacks.
const TClassInfo TActionList::StaticClass{u"TActionList", &TCustomActionList::StaticClass, {},
                                          VclFactory<TActionList>};

// Each name is tied to a setter rather than to a field, so a value applied through this table also
// gets the setter's comparison and its notice to clients. OnExecute comes from the base entry.
const TClassInfo TCustomAction::StaticClass{
    u"TCustomAction",
    &TBasicAction::StaticClass,
    {
        {u"Caption", Prop<&TCustomAction::SetCaption>},
        {u"Category", Prop<&TCustomAction::SetCategory>},
        {u"Enabled", Prop<&TCustomAction::SetEnabled>},
        {u"Hint", Prop<&TCustomAction::SetHint>},
        {u"ImageIndex", Prop<&TCustomAction::SetImageIndex>},
        {u"ShortCut", Prop<&TCustomAction::SetShortCut>},
        {u"Visible", Prop<&TCustomAction::SetVisible>},
    }};

const TClassInfo TAction::StaticClass{u"TAction", &TCustomAction::StaticClass, {}, VclFactory<TAction>};

TActnListUnit::TActnListUnit() = default;
