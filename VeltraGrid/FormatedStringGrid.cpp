/*
 * Keeps one format kind for the whole grid, recorded when the edit mask is queried, and applies it
 * to typed keys and committed text. GetEditMask has to run for a cell before KeyPress and
 * SetEditText handle its input, since both read the recorded kind without asking the handler
 * again. The rules themselves are free functions, fed here with the editor's text, caret and
 * decimal separator.
 */
#include "VeltraGrid/FormatedStringGrid.h"

#include "vcl/core/FormReader.h"

const char16_t* const kDateEditMask = u"!99/99/0000;1;_";

const TClassInfo TFormatedStringGrid::StaticClass{
    u"TFormatedStringGrid",
    &TStringGrid::StaticClass,
    {
        {u"OnGetFormatKind", Prop<&TFormatedStringGrid::SetOnGetFormatKind>},
        {u"OnHideEditor", Prop<&TFormatedStringGrid::SetOnHideEditor>},
    },
    VclFactory<TFormatedStringGrid>};

TFormatedStringGrid::TFormatedStringGrid(TComponent* AOwner) : TStringGrid(AOwner) { SetFormatKind(fkNone); }

void TFormatedStringGrid::SetOnGetFormatKind(TGetFormatKindEvent Value) { FOnGetFormatKind = std::move(Value); }

void TFormatedStringGrid::SetOnHideEditor(TNotifyEvent Value) { FOnHideEditor = std::move(Value); }

// OnGetEditMask, then OnGetFormatKind; either may free the grid.
String TFormatedStringGrid::GetEditMask(int ACol, int ARow) {
    TComponentGuard alive(this);
    String result = TStringGrid::GetEditMask(ACol, ARow);
    if (!alive) return result;
    // Without this reset, a cell whose handler leaves the value alone would inherit the previous
    // cell's kind.
    SetFormatKind(fkNone);
    // The handler writes the field itself.
    if (FOnGetFormatKind) FOnGetFormatKind(this, ACol, ARow, FFormatKind);
    // Test alive first: FFormatKind is gone if the handler freed the grid, while result is a
    // local.
    if (alive && FFormatKind == fkDate) result = kDateEditMask;
    return result;
}

// OnKeyPress first; it may free the grid.
void TFormatedStringGrid::KeyPress(Char& Key) {
    TComponentGuard alive(this);
    TStringGrid::KeyPress(Key);
    if (!alive) return;
    switch (FFormatKind) {
    case fkInteger: FilterIntegerKey(Key); break;
    case fkFloat: FilterFloatKey(Key); break;
    case fkCurrency: FilterCurrencyKey(Key); break;
    case fkNone:
    case fkDate: break;
    }
}

void TFormatedStringGrid::SetEditText(int ACol, int ARow, const String& Value) {
    // In an fkInteger cell, "abc" reaches the inherited store as "0".
    TStringGrid::SetEditText(ACol, ARow, NormaliseCellText(FFormatKind, Value, FormatSettings));
}

// The :: selects the free function; unqualified, the name would find this member.
void TFormatedStringGrid::FilterIntegerKey(Char& Key) { Key = ::FilterIntegerKey(Key); }

void TFormatedStringGrid::FilterFloatKey(Char& Key) {
    Key = ::FilterFloatKey(Key, EditorText(), FormatSettings.DecimalSeparator);
}

void TFormatedStringGrid::FilterCurrencyKey(Char& Key) {
    Key = ::FilterCurrencyKey(Key, EditorText(), EditorCaret(), FormatSettings.DecimalSeparator);
}

String TFormatedStringGrid::EditorText() const {
    TInplaceEdit* editor = InplaceEditor();
    return editor ? editor->EditText() : String();
}

int TFormatedStringGrid::EditorCaret() const {
    TInplaceEdit* editor = InplaceEditor();
    return editor ? editor->SelStart() : 0;
}
