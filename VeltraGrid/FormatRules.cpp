/*
 * Screens typed keys and settles finished cell text according to a format kind. The key filters
 * keep no state: each returns the key itself or kRejectedKey, judging by the text, caret and
 * separator passed in. They see one key at a time, so NormaliseCellText parses the whole text and
 * replaces what does not parse with FailureText.
 */
#include "VeltraGrid/FormatRules.h"

namespace {

bool IsDigit(Char c) { return c >= u'0' && c <= u'9'; }
constexpr Char kBackspace = u'\b';
constexpr Char kReturn = u'\r';

// Position of the first separator counted from 1, or 0 when there is none.
int SeparatorPos(StringView text, Char ds) {
    size_t p = text.find(ds);
    return p == StringView::npos ? 0 : static_cast<int>(p) + 1;
}

// The two steps shared by float and currency keys; true when the key passes.
bool PassesFloatRules(Char key, StringView text, Char ds) {
    if (!IsDigit(key) && key != kBackspace && key != kReturn && key != ds) return false;
    // A second separator is refused wherever the caret stands.
    if (key == ds && SeparatorPos(text, ds) != 0) return false;
    return true;
}

String FailureText(TFormatKind kind, const TFormatSettings& fs) {
    switch (kind) {
    case fkInteger: return u"0";
    case fkFloat:
    case fkCurrency: return Format(u"0%S00", {String(1, fs.DecimalSeparator)});
    // A date that does not parse becomes today's date, not an empty text.
    case fkDate: return DateToStr(Date(), fs);
    case fkNone: break;
    }
    return String();
}

} // namespace

Char FilterIntegerKey(Char key) {
    return IsDigit(key) || key == kBackspace || key == kReturn ? key : kRejectedKey;
}

Char FilterFloatKey(Char key, StringView text, Char ds) {
    return PassesFloatRules(key, text, ds) ? key : kRejectedKey;
}

Char FilterCurrencyKey(Char key, StringView text, int caret, Char ds) {
    if (!PassesFloatRules(key, text, ds)) return kRejectedKey;
    if (IsDigit(key)) {
        int p = SeparatorPos(text, ds);
        // With "12,34" p is 3 and 5 - 3 = 2 digits follow, so a digit at caret 3 or later is
        // refused; at caret 2 it still passes.
        bool roomAfter = static_cast<int>(text.size()) - p < 2;
        if (p != 0 && caret >= p && !roomAfter) return kRejectedKey;
    }
    return key;
}

String NormaliseCellText(TFormatKind kind, const String& value, const TFormatSettings& fs) {
    // Any failure of the attempt, whatever its cause, gives the failure text.
    try {
        switch (kind) {
        case fkNone: return value;
        case fkInteger: {
            int32_t v;
            if (TryStrToInt(value, v)) return value;
            break;
        }
        case fkFloat: {
            long double v;
            if (TryStrToFloat(value, v, fs)) return value;
            break;
        }
        case fkCurrency: {
            long double v;
            Currency c;
            // Only currency is reformatted; other kinds return the text as entered. A number that
            // parses but does not convert to Currency also fails.
            if (TryStrToFloat(value, v, fs) && TryFloatToCurr(v, c)) return CurrToStrFixed(c, fs);
            break;
        }
        case fkDate: {
            TDateTime d;
            if (TryStrToDate(value, d, fs)) return value;
            break;
        }
        }
    } catch (const std::exception&) {
    }
    return FailureText(kind, fs);
}
