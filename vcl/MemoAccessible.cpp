// What assistive tools see of the memo: an editable text (read-only when
// set) whose value is the whole text. The caret is the system caret, which
// the memo keeps at the insertion point; value changes reach the tools
// through TWinControl::AccessibleValueChanged after every edit and load.
#include "vcl/Accessible.h"
#include "vcl/Memo.h"

namespace {

class TMemoAccessible : public TAccessibleObject {
public:
    explicit TMemoAccessible(TCustomMemo* memo) : TAccessibleObject(memo) {}

protected:
    TCustomMemo* Memo() const { return static_cast<TCustomMemo*>(Control()); }
    String Name(LONG) override { return String(); }
    // Copied straight out of the buffer, once.
    bool Value(LONG, String& value) override {
        const TTextBuffer& b = Memo()->Buffer();
        value.resize(static_cast<size_t>(b.Length()));
        b.CopyTo(0, b.Length(), value.data());
        return true;
    }
    LONG Role(LONG) override { return ROLE_SYSTEM_TEXT; }
    LONG State(LONG) override {
        TCustomMemo* m = Memo();
        LONG s = STATE_SYSTEM_FOCUSABLE;
        if (m->Focused()) s |= STATE_SYSTEM_FOCUSED;
        if (m->ReadOnly()) s |= STATE_SYSTEM_READONLY;
        if (!m->Visible()) s |= STATE_SYSTEM_INVISIBLE;
        if (!m->Enabled()) s |= STATE_SYSTEM_UNAVAILABLE;
        return s;
    }
    bool Location(LONG, RECT& r) override {
        HWND h = Window();
        return h && GetWindowRect(h, &r);
    }
};

} // namespace

TAccessibleObject* TCustomMemo::CreateAccessible() { return new TMemoAccessible(this); }
