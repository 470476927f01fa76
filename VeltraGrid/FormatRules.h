// The rules of the cell format kinds, free of any window: which typed keys a
// kind takes and what a committed text becomes. The grid applies them to its
// editor's text and caret; tests check them as tables.
#pragma once

#include <cstdint>

#include "vcl/core/SysUtils.h"

enum TFormatKind : uint8_t { fkNone, fkInteger, fkFloat, fkCurrency, fkDate };

constexpr Char kRejectedKey = u'\x1B'; // a rejected key becomes Escape: nothing is inserted

// Each filter returns the key to pass on: the key itself or kRejectedKey.
// `text` is the editor's text before the key applies; `caret` the start of
// its selection, counted from 0; `ds` the decimal separator.
Char FilterIntegerKey(Char key);
Char FilterFloatKey(Char key, StringView text, Char ds);
Char FilterCurrencyKey(Char key, StringView text, int caret, Char ds);

// The text a commit stores for `value` in a cell of `kind`: the value itself
// when it converts, the currency form for currency cells, else the kind's
// failure text ("0"; "0" DS "00"; today's date).
String NormaliseCellText(TFormatKind kind, const String& value, const TFormatSettings& fs = FormatSettings);
