// The drop-down list of a pick-list cell. It is a top-level window placed in
// screen coordinates (its parent control stays the editor), never takes the
// keyboard focus, and draws as focused while the focus stays in the editor,
// which forwards certain keys to it: typed characters search the items
// incrementally.
#pragma once

#include <cstdint>

#include "vcl/ListBox.h"

class TVeltraGridInplaceEdit;

class TVeltraGridPopupListbox : public TCustomListBox {
    VCL_CLASS_INFO
public:
    explicit TVeltraGridPopupListbox(TComponent* AOwner);

    const String& SearchText() const { return FSearchText; }

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    // The list's window is made again with the new mode's styles: it is
    // the grid's that decides the side of its scroll bar and its reading.
    void BiDiModeChanged() override;
    // Incremental search: characters (#32..#255) extend the search text (a
    // pause over 2000 ms starts it anew, at most 32 characters) and select the
    // first item that begins with it; Backspace and Escape empty it.
    void KeyPress(Char& Key) override;
    // The inherited (OnMouseUp), then the editor closes the list, accepting
    // when the release lies within the list's bounds.
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void WndProc(TMessage& m) override;

    // The clock of the search pause, in milliseconds (GetTickCount); a test
    // replaces it to make a pause without waiting for one.
    static uint32_t (*Clock)();

private:
    String FSearchText;
    int32_t FLastKeyTime = 0;

    TVeltraGridInplaceEdit* Editor() const;
};
