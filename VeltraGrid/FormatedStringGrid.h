// A string grid whose cells have format kinds: the kind of the cell being
// edited is asked for at every load of the editor (OnGetFormatKind), and it
// filters the keys typed into the editor and normalises the text that the
// editor commits to the cell. Nothing is reported to the user: a rejected key
// is dropped without a sound, a text that does not convert is replaced.
#pragma once

#include "VeltraGrid/FormatRules.h"
#include "vcl/Grids.h"

using TGetFormatKindEvent = TEvent<void(TObject* Sender, int ACol, int ARow, TFormatKind& Value)>;

class TFormatedStringGrid : public TStringGrid {
    VCL_CLASS_INFO
public:
    explicit TFormatedStringGrid(TComponent* AOwner);

    const TGetFormatKindEvent& OnGetFormatKind() const { return FOnGetFormatKind; }
    void SetOnGetFormatKind(TGetFormatKindEvent Value);
    // Published and stored with the form, never fired.
    const TNotifyEvent& OnHideEditor() const { return FOnHideEditor; }
    void SetOnHideEditor(TNotifyEvent Value);

    // The kind recorded by the most recent edit-mask query; it outlives the
    // editing of that cell.
    TFormatKind FormatKind() const { return FFormatKind; }

protected:
    // The inherited handling (OnKeyPress) first, then the kind's filter; a
    // rejected key becomes #27, which the editor drops.
    void KeyPress(Char& Key) override;
    // Normalises the text by the recorded kind, then stores it.
    void SetEditText(int ACol, int ARow, const String& Value) override;
    // Records the cell's kind (asked of OnGetFormatKind); date cells get the
    // date mask whatever OnGetEditMask says.
    String GetEditMask(int ACol, int ARow) override;

private:
    TFormatKind FFormatKind = fkNone;
    TGetFormatKindEvent FOnGetFormatKind;
    TNotifyEvent FOnHideEditor;

    void SetFormatKind(TFormatKind Value) { FFormatKind = Value; }
    void FilterIntegerKey(Char& Key);
    void FilterFloatKey(Char& Key);
    void FilterCurrencyKey(Char& Key);
    // The editor's text as its window shows it and its caret (the start of
    // its selection); empty and 0 while there is no editor.
    String EditorText() const;
    int EditorCaret() const;
};

// The date edit mask: two optional digits, the date separator, two optional
// digits, the separator, four digits; literals kept, blanks shown as "_".
extern const char16_t* const kDateEditMask;
