// Actions and action lists.
//
// An action is a named command with what a control shows for it (caption,
// hint, image index, enabled and visible state) and a keyboard shortcut.
// Controls that show an action (a tool button) register as its clients and
// take its properties over whenever they change; a click on such a control
// executes the action.
//
// An action belongs to at most one action list (its ActionList): in a form
// resource, the action's block nested in the list's block. The list is
// owned by a form and executes its actions' shortcuts for that form: the
// form asks it through IShortCutHandler whichever of its controls has the
// focus. List and actions are components of the form; neither owns the
// other.
#pragma once

#include <vector>

#include "vcl/Forms.h"
#include "vcl/ImgList.h"

class TBasicAction;
class TCustomAction;

// A control showing an action. The client registers with the action, asks
// it for a removal notice (FreeNotification) and drops its reference when
// the notice comes; it unregisters when it lets go of the action first.
class IActionClient {
public:
    virtual ~IActionClient() = default;
    // After any of the action's properties changed.
    virtual void ActionChanged(TBasicAction* action) = 0;
};

class TBasicAction : public TComponent {
    VCL_CLASS_INFO
public:
    explicit TBasicAction(TComponent* AOwner);
    ~TBasicAction() override;

    const TNotifyEvent& OnExecute() const { return FOnExecute; }
    void SetOnExecute(const TNotifyEvent& value);

    // Fires OnExecute with the action as Sender. Returns whether a handler
    // ran; errors of the handler pass to the caller.
    virtual bool Execute();

    void RegisterClient(IActionClient* client);
    void UnRegisterClient(IActionClient* client);

protected:
    // Tells every registered client; called by the setters.
    void Change();

private:
    TNotifyEvent FOnExecute;
    std::vector<IActionClient*> FClients;
};

class TCustomActionList : public TComponent, public IShortCutHandler {
    VCL_CLASS_INFO
public:
    explicit TCustomActionList(TComponent* AOwner);
    ~TCustomActionList() override;

    // The actions in the order they joined the list.
    int ActionCount() const { return static_cast<int>(FActions.size()); }
    TCustomAction* Actions(int index) const;

    // The images the actions' ImageIndex refers to; not owned, cleared when
    // the image list goes away.
    TCustomImageList* Images() const { return FImages; }
    void SetImages(TCustomImageList* value);

    // The first action with this shortcut decides: it is executed when it
    // is enabled and has a handler, and the key counts as used exactly then.
    bool IsShortCut(TShortCut shortCut) override;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    std::vector<TCustomAction*> FActions;
    TCustomImageList* FImages = nullptr;
    friend class TCustomAction;
};

class TActionList : public TCustomActionList {
    VCL_CLASS_INFO
public:
    explicit TActionList(TComponent* AOwner) : TCustomActionList(AOwner) {}
};

class TCustomAction : public TBasicAction {
    VCL_CLASS_INFO
public:
    // Enabled and visible, no caption, no image (-1), no shortcut, no list.
    explicit TCustomAction(TComponent* AOwner);
    ~TCustomAction() override;

    // Joining a list leaves the previous one; null leaves any.
    TCustomActionList* ActionList() const { return FActionList; }
    void SetActionList(TCustomActionList* value);
    // Position in its list, -1 without a list.
    int Index() const;

    const String& Caption() const { return FCaption; }
    void SetCaption(const String& value);
    const String& Hint() const { return FHint; }
    void SetHint(const String& value);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int value);
    TShortCut ShortCut() const { return FShortCut; }
    void SetShortCut(TShortCut value);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool value);
    // Groups actions for the designer; no effect at run time.
    const String& Category() const { return FCategory; }
    void SetCategory(const String& value) { FCategory = value; }

    // A disabled action does not execute (false); otherwise as TBasicAction.
    bool Execute() override;

    // The list whose resource block holds this action's block.
    void SetParentComponent(TComponent* parent) override;

private:
    TCustomActionList* FActionList = nullptr;
    String FCaption;
    String FHint;
    int FImageIndex = -1;
    TShortCut FShortCut = 0;
    bool FEnabled = true;
    bool FVisible = true;
    String FCategory;
    friend class TCustomActionList;
};

class TAction : public TCustomAction {
    VCL_CLASS_INFO
public:
    explicit TAction(TComponent* AOwner) : TCustomAction(AOwner) {}
};

// A program that includes this header links this unit, whose class tables
// register TActionList and TAction for form resources (a static library member
// that nothing calls would otherwise be left out, and the reader would not
// find the classes).
struct TActnListUnit {
    TActnListUnit();
};
static const TActnListUnit vclActnListUnit;
