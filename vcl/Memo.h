// The memo: a multi-line text view of the library's own. It holds its text
// in a TTextBuffer, lays out only the rows it shows, and answers the native
// multi-line edit control's messages (WM_GETTEXT, EM_GETSEL, EM_LINEINDEX ...)
// and notifies its parent as that control does, so programs, tests and
// assistive tools drive it the same way.
//
// The parts: Memo.cpp (text, Lines, edits and undo, the edit messages),
// MemoInput.cpp (keyboard, mouse, clipboard, context menu, focus and caret),
// MemoView.cpp (measuring, scrolling, positions on screen), MemoPaint.cpp
// (painting the rows, plain and shaped).
#pragma once

#include <windows.h>

#include <memory>

#include "vcl/ScriptText.h"
#include "vcl/StdCtrls.h"
#include "vcl/core/TextBuffer.h"
#include "vcl/core/LayoutRows.h"
#include "vcl/core/TextLayout.h"

class TCustomMemo;

// The Lines of a memo: its logical lines (never the display rows they wrap
// into). A text ending in a line break has no empty last line: "a\r\nb\r\n"
// and "a\r\nb" both hold two lines; Text() is the memo's text as it stands.
class TMemoStrings : public TStrings {
    VCL_CLASS_INFO
public:
    explicit TMemoStrings(TCustomMemo& memo) : FMemo(memo) {}

    int Count() const override;
    String Get(int index) const override;
    void Put(int index, const String& s) override;
    void Insert(int index, const String& s) override;
    void Delete(int index) override;
    void Clear() override;
    String Text() const override;
    // Line breaks (CR LF, LF or CR) are stored as CR LF.
    void SetText(StringView text) override;
    // Replaces the whole text once the file is read and decoded whole. On
    // failure the memo's text stays as it was and the error names the file:
    // EFOpenError when it cannot be read (see ReadFileBytes), and
    // EOutOfResources "Text exceeds memo capacity" when its text is longer
    // than TTextBuffer::MaxLength or memory is refused. Line breaks become
    // CR LF and NUL characters show as U+FFFD. The cursor shows busy
    // meanwhile.
    void LoadFromFile(const String& fileName) override;

protected:
    void SetUpdateState(bool updating) override;

private:
    TCustomMemo& FMemo;
};

// Measures the memo's font for the layout.
class TMemoCharWidths : public TCharWidths {
public:
    void SetFont(HFONT font) { FFont = font; Reset(); }

protected:
    void MeasureBlock(char32_t first, uint16_t* out) override;
    int MeasureOne(char32_t c) override;
    void ClassifyBlock(char32_t first, bool* needs) override;
    // Beyond the first plane the font's coverage is unknown: shaped, with
    // fallback.
    bool ShapedOutsideBmp(char32_t) override { return true; }

private:
    HFONT FFont = nullptr;
};

// A multi-line edit. WordWrap (default true) wraps long lines at the
// control's width; without it the control scrolls horizontally.
//
// Change contract (as for the single-line edit): Change() runs once for a
// text set as a whole (SetText, Lines), and for every edit the user makes,
// through the EN_CHANGE the view sends its parent and the parent reflects.
class TCustomMemo : public TCustomEdit {
    VCL_CLASS_INFO
public:
    explicit TCustomMemo(TComponent* AOwner);
    ~TCustomMemo() override;

    TStrings& Lines() { return FLines; }
    void SetLines(const TStrings& v) { FLines.Assign(v); }
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool v);
    TScrollStyle ScrollBars() const { return FScrollBars; }
    void SetScrollBars(TScrollStyle v);
    // Return inserts a line break (true) or is left to the form.
    bool WantReturns() const { return FWantReturns; }
    void SetWantReturns(bool v) { FWantReturns = v; }
    // Tab inserts a tab (true) or moves the focus (false).
    bool WantTabs() const { return FWantTabs; }
    void SetWantTabs(bool v) { FWantTabs = v; }

    String Text() const override;
    void SetText(const String& v) override;
    bool Modified() const override { return FModified; }
    void SetModified(bool v) override;
    int SelStart() const override;
    int SelLength() const override;
    void SetSel(int selStart, int selEnd) override;
    String SelText() const override;
    void SetSelText(const String& v) override;

    const TTextBuffer& Buffer() const { return FBuffer; }

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateHandleDone() override;
    // The margins are sizes at 96 dpi: the rows are laid out again.
    void ChangeScale(int M, int D) override;
    void DestroyWnd() override;
    // The view's own handling of the edit control's messages and of input;
    // runs where a native control's procedure would.
    void DefaultHandler(TMessage& m) override;
    void WMGetDlgCode(TMessage& m) override;
    void WMEraseBkgnd(TMessage& m) override;
    void KeyPress(Char& Key) override;
    void PaintWindow(HDC dc) override;
    // Role text, the whole text as value (vcl/MemoAccessible.cpp).
    TAccessibleObject* CreateAccessible() override;
    // Edit (Document when read-only) with the Value and Text patterns
    // (vcl/MemoUia.cpp).
    TUiaElement* CreateUiaElement() override;

private:
    friend class TMemoStrings;
    // The UI Automation provider reads the view's rows and positions.
    friend struct TMemoUia;

    // ---- text and edits (Memo.cpp)
    // What an edit does to the undo record: records what it changed
    // (merging with the record when it continues it), or forgets the record.
    enum class TUndoMode { Record, Forget };
    // Replaces [from, to) with text as the edit control does, in its order:
    // the length limit cuts the text, the buffer changes (its clients, the
    // layout and FixPositions, follow), the undo record takes what changed,
    // the caret goes after the new text and the view shows it; last, when
    // `notify`, the parent hears EN_MAXTEXT, EN_UPDATE, EN_CHANGE (its
    // handlers may do anything to the control). False when nothing changed.
    bool ReplaceRange(int from, int to, StringView text, TUndoMode undo, bool notify = true);
    struct TEditResult {
        bool Changed = false;
        bool Maxed = false; // the limit cut the text
    };
    // ReplaceRange up to the notices.
    TEditResult ApplyEdit(int from, int to, StringView text, TUndoMode undo);
    void OrderRange(int& from, int& to) const;
    bool CutToLimit(int from, int to, StringView& text) const;
    void ChangeText(int from, int to, StringView text);
    void RecordUndo(TUndoMode undo, int pos, String&& removed, int inserted);
    void ShowEdit();
    void NotifyEdit(const TEditResult& result);
    // ReplaceRange for the program's edits: fires Change itself when there
    // is no window whose EN_CHANGE would.
    void Edit(int from, int to, StringView text, TUndoMode undo);
    // The whole text anew: no undo, not modified, caret at the start.
    void AssignText(String&& text);
    // Takes back the last edit (or run of edits) and selects the text it
    // puts back; what the undo itself changed becomes the record.
    void Undo();
    bool CanUndo() const { return FUndo.Inserted > 0 || !FUndo.Removed.empty(); }
    void ClearUndo() { FUndo = TUndo{}; }
    // The view's positions after a change of the buffer (FFixUp calls it).
    void FixPositions(const TTextChange& change);
    void ResetPositions();
    int SelMin() const { return std::min(FAnchor, FCaret); }
    int SelMax() const { return std::max(FAnchor, FCaret); }
    // Selects [anchor, caret); clamps and keeps surrogate pairs whole.
    void Select(int anchor, int caret, bool scroll = true);
    int ClampPos(int pos) const;
    bool EditMessage(TMessage& m);
    void Notify(WORD code);

    // ---- input (MemoInput.cpp)
    bool InputMessage(TMessage& m);
    void KeyDownDefault(WORD key);
    void MoveByRows(int rows, bool extend, int goalX);
    void DeleteKey(bool shift, bool ctrl);
    void DeleteByKey(int from, int to, int shown);
    void CharDefault(Char c);
    void MoveCaret(int pos, bool extend, bool atRowEnd = false);
    // Words of the mouse (double-click, dragging by words).
    int WordLeft(int pos) const;
    int WordRight(int pos) const;
    // Where Ctrl+Left and Ctrl+Right go.
    int PrevWordStop(int pos);
    int NextWordStop(int pos);
    void SelectWordAt(int pos);
    void MouseSelect(int x, int y, bool extend);
    void AutoScrollTick();
    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();
    void DeleteSelection();
    void ShowContextMenu(int x, int y);
    // Tells UI Automation clients, when any listen, that the text or the
    // selection changed (an event id; vcl/MemoUia.cpp). Raised once the
    // memo is in its new state.
    void RaiseUiaEvent(int eventId);
    // Makes the caret when the control has the focus and puts it (and the
    // IME's composition window) at FCaret.
    void UpdateCaret();
    void SetCaretPosition();
    void PlaceImeWindow();

    // ---- view (MemoView.cpp)
    bool ViewMessage(TMessage& m);
    // Reads the font's metrics and forgets the widths measured before.
    void MeasureFont();
    // The layout's tab stops from FTabStops, in the font's dialog units.
    void ApplyTabStops();
    // EM_SETTABSTOPS: stops in dialog template units (none: the default).
    bool SetTabStops(const std::vector<int>& stops);
    RECT TextRect() const;
    int VisibleRows() const;
    void LayoutChanged();
    TTextLayout::TRow TopRow();
    int LastPageTop();
    void KeepLastPageFull();
    int TopRowsFromLine(int line);
    void SetTopRowsFromLine(int line, int rows);
    void SetTopPos(int pos, bool notify);
    void ScrollRows(int rows, bool notify);
    void ScrollToCaret();
    void ScrollHorz(int pixels, bool notify);
    void UpdateScrollBars();
    void VScrollCommand(int code, bool notify);
    void HScrollCommand(int code);
    // Client coordinates of the boundary before pos; y is the row's top.
    // Looks at most maxRows rows away from the top row (-1: any distance);
    // a row further away gives a point far outside the window.
    POINT PosToPoint(int pos, bool atRowEnd = false, int maxRows = -1);
    // The caret's next stop after or before pos: over a line break whole,
    // else to the next cluster's edge (never into a surrogate pair or a
    // cluster of a shaped row).
    int NextCaretStop(int pos);
    int PrevCaretStop(int pos);
    // The position a point hits; `atRowEnd` tells whether it is the end of
    // the row hit rather than the start of the next.
    int PointToPos(int x, int y, bool* atRowEnd = nullptr);
    void InvalidateText();
    // Display rows, as the edit control's messages count them: the rows
    // of wrapped lines when WordWrap is on, else the lines.
    int RowsBefore(int line);
    int DisplayRowCount();
    int DisplayRowOfPos(int pos);
    int DisplayRowStart(int row);

    // ---- painting (MemoPaint.cpp)
    struct TRowPaint {
        int SelFrom = 0, SelTo = 0; // the selection drawn (none without the focus)
        COLORREF Fore = 0, Back = 0;
    };
    void PaintText(HDC dc, const RECT& client);
    void PaintRow(HDC dc, const TTextLayout::TRow& row, int y, const RECT& text, const TRowPaint& paint);
    // Each returns the x (from the row's start) where its drawing ended.
    int PaintPlainPiece(HDC dc, const TTextLayout::TPiece& piece, int y, const RECT& text, const TRowPaint& paint);
    int PaintShapedPiece(HDC dc, const TTextLayout::TPiece& piece, int y, const RECT& text, const TRowPaint& paint);

    TMemoStrings FLines{*this};
    bool FWordWrap = true;
    TScrollStyle FScrollBars = TScrollStyle::ssNone;
    bool FWantReturns = true;
    bool FWantTabs = false;

    TTextBuffer FBuffer;
    // FRowsBefore[l]: the display rows of lines [0, l), as far as computed.
    std::vector<int> FRowsBefore;
    TMemoCharWidths FWidths;
    TFontShaper FShaper;
    TTextLayout FLayout{FBuffer, FWidths};

    // Keeps the view's positions true across changes of the buffer; added
    // after the layout, so it is told after it.
    class TPositionClient final : public TTextClient {
    public:
        explicit TPositionClient(TCustomMemo& memo) : FMemo(memo) { memo.FBuffer.AddClient(this); }
        ~TPositionClient() { FMemo.FBuffer.RemoveClient(this); }
        TPositionClient(const TPositionClient&) = delete;
        TPositionClient& operator=(const TPositionClient&) = delete;
        void TextReplaced(const TTextChange& change) override { FMemo.FixPositions(change); }
        void TextAssigned() override { FMemo.ResetPositions(); }

    private:
        TCustomMemo& FMemo;
    };
    TPositionClient FFixUp{*this};

    // The selection runs from FAnchor (where it was started) to FCaret.
    int FAnchor = 0;
    int FCaret = 0;
    // The caret stands at the end of a wrapped row rather than at the start
    // of the next (after End, or a click past a row's end).
    bool FCaretAtRowEnd = false;
    // Where Up and Down aim, in pixels from the row's start; -1: the caret's.
    int FGoalX = -1;

    // The first shown row starts here; FLeft scrolls unwrapped text.
    int FTopPos = 0;
    int FLeftPx = 0;
    int FWidestRow = 0;

    // The font WM_SETFONT gave the window (the control's own until then).
    HFONT FFontHandle = nullptr;
    int FLineHeight = 13;
    int FAveCharWidth = 6;
    // The font's dialog base unit across: the average width of a-z and A-Z.
    int FBaseUnitX = 6;
    // Left and right of the text, when the window is wide enough.
    int FFontMargin = 0;
    // Tab stops set by EM_SETTABSTOPS, in dialog template units; empty: the
    // default, every 32.
    std::vector<int> FTabStops;
    bool FCaretShown = false;
    // Between WM_IME_STARTCOMPOSITION and WM_IME_ENDCOMPOSITION: the IME's
    // composition window follows the caret.
    bool FComposing = false;
    int FWheelDelta = 0;
    bool FSelecting = false;
    int FSelectOrigin = 0; // the word or point a mouse selection started from
    bool FWordSelecting = false;
    int FWordOriginEnd = 0;

    // One level of undo, as the native control keeps: undoing puts back
    // Removed at Pos in place of the Inserted units there. A deletion next
    // to a record of deletions only, or an insertion at its position or
    // right after its insertion, adds to it; any other edit starts anew.
    struct TUndo {
        int Pos = 0;
        int Inserted = 0;
        String Removed;
    };
    TUndo FUndo;
    // The root UI Automation element once made (TWinControl holds it), and
    // the rows its text ranges found far from the view, kept between calls.
    TUiaElement* FUiaRoot = nullptr;
    TLayoutRows::TAnchoredRows FUiaRows;
};

class TMemo : public TCustomMemo {
    VCL_CLASS_INFO
public:
    explicit TMemo(TComponent* AOwner) : TCustomMemo(AOwner) {}
};
