// A view's rows as the text units see them (TTextRows over TTextLayout),
// made for one request of an assistive tool and dropped after it.
//
// Rows far from where the view has been are not laid out, and finding the
// row at a position in a long line means wrapping the line from its start up
// to there. So a line's rows are the layout's as far as the layout already
// knows them and kReach units past that (wrapping that far costs a few
// milliseconds at most, and the layout keeps what it wrapped). Beyond, the
// rest of the line is cut at anchors about every kChunk units (right after
// a blank near each, where there is one), a row is taken to start at each
// anchor, and the rows between two anchors are wrapped from the first: a row
// there costs at most a chunk to find, whatever the line's length. Such rows
// can differ from those the view would show in the row or two after an
// anchor; where the view has been since, they are the layout's again.
//
// How far a line's rows are the layout's is fixed at the first question about
// the line, so the rows hold still through one request even as it wraps more.
// The anchored rows last wrapped are kept in a TAnchoredRows the view holds
// across requests, good while the layout's revision stays the same, so
// reading on line by line wraps each row once.
#pragma once

#include <utility>
#include <vector>

#include "vcl/core/TextLayout.h"
#include "vcl/core/TextUnits.h"

class TLayoutRows final : public TTextRows {
public:
    // The anchored rows of one stretch between two anchors, wrapped as far as
    // asked: row starts from the line's start.
    struct TAnchoredRows {
        uint64_t Revision = 0;
        int Line = -1;
        int From = 0;
        int To = 0;
        std::vector<int> Starts;
        bool Complete = false; // Starts holds every row up to To
        size_t Hint = 0;       // the row found last
    };

    static constexpr int kReach = 1 << 20;
    static constexpr int kChunk = 1 << 16;
    // How far past the nominal place an anchor looks for a blank to follow.
    static constexpr int kAnchorSlack = 256;

    // pageRows: the rows the view shows whole; topRowStart: its top row's
    // start; kept: where the anchored rows are kept between requests (null:
    // for this request only).
    TLayoutRows(TTextLayout& layout, const TTextBuffer& text, int pageRows, int topRowStart,
                TAnchoredRows* kept = nullptr)
        : FLayout(layout), FText(text), FPageRows(pageRows), FTop(topRowStart), FChunk(kept ? *kept : FOwnChunk) {}
    TLayoutRows(const TLayoutRows&) = delete;
    TLayoutRows& operator=(const TLayoutRows&) = delete;

    TSpan RowAt(int pos) override;
    int NextClusterStop(int pos) override;
    int PrevClusterStop(int pos) override;
    int PageRows() override { return FPageRows; }
    int TopRowStart() override { return FTop; }

private:
    // Where (units from the line's start) the layout's rows give way to the
    // anchored ones; past the line's length when they never do.
    int LayoutRowsEnd(int line);
    // The k-th anchor of a line, units from its start (at most its length).
    int Anchor(int lineStart, int length, long long k) const;
    TTextLayout::TRow Row(int pos);

    TTextLayout& FLayout;
    const TTextBuffer& FText;
    int FPageRows;
    int FTop;
    std::vector<std::pair<int, int>> FLayoutRowsEnd; // line, units from its start
    TAnchoredRows FOwnChunk;
    TAnchoredRows& FChunk;
};
