// How menu items look: the text of a system-drawn item, and the measuring
// and painting of owner-drawn ones. Used by the popup menu's owner window.
#pragma once

#include <windows.h>

#include "vcl/Menus.h"

// The text a system-drawn item is given: the caption ("&" doubled when the
// item does not show an access key, so every "&" appears), then, for a
// shortcut with a name, a tab and ShortCutToText.
String NativeMenuItemText(const TMenuItem& item);

// The size an owner-drawn item asks for (WM_MEASUREITEM): room for a check
// mark, the caption and the shortcut text in the menu font; a separator is
// a thin band. Font, metrics and gaps are those of resolution `ppi` (the
// resolution of the control the menu pops up for).
void MeasureMenuItem(const TMenuItem& item, int ppi, UINT& width, UINT& height);

// Paints an owner-drawn item (WM_DRAWITEM) in `rect` of `dc`; `state` holds
// the ODS_ flags. Selected items get the highlight colours, disabled ones
// grey text, separators an etched line; the caption is drawn as stored when
// the item shows no access key (DT_NOPREFIX), the shortcut right-aligned.
void DrawMenuItem(const TMenuItem& item, int ppi, HDC dc, const RECT& rect, UINT state);

// The access key of an item: the character after the first single "&" of
// a caption shown with access keys, upper-cased; 0 when there is none.
Char MenuItemAccelChar(const TMenuItem& item);
