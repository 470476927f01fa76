// Fuzz target: the currency form. Amounts in ten-thousandths, rounding from
// floating point (ties to even) and the fixed form with two decimals.
//
// Input: a selector byte (operation in the low two bits, point or comma
// separator in bit 2), then what the operation reads.
#include <cmath>
#include <cstdio>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "vcl/core/SysUtils.h"

using fuzz::Show;

namespace {

std::string Num(long double x) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.21Lg", x);
    return buf;
}

// The amount rounded to whole hundredths, ties to even, in ten-thousandths;
// __int128 so that the largest amounts round without overflow.
__int128 RoundedToCents(int64_t value) {
    const __int128 v = value;
    __int128 q = v / 100, r = v % 100;  // truncated toward zero
    if (r < 0) {
        r += 100;
        q -= 1;
    }
    if (r > 50 || (r == 50 && q % 2 != 0)) ++q;
    return q * 100;
}

// Optional minus, digits, the separator, two digits.
bool HasFixedForm(StringView s, Char ds) {
    const size_t start = !s.empty() && s[0] == u'-' ? 1 : 0;
    if (s.size() < start + 4 || s[s.size() - 3] != ds) return false;
    for (size_t k = start; k < s.size(); ++k)
        if (k != s.size() - 3 && !(s[k] >= u'0' && s[k] <= u'9')) return false;
    return true;
}

// Any amount: its fixed form has the shape, reads back as the amount
// rounded to cents, and shows a minus exactly when that is below zero.
void FixedForm(fuzz::Input& in, const TFormatSettings& fs) {
    Currency c;
    c.Value = in.Raw<int64_t>();
    const String text = CurrToStrFixed(c, fs);
    FUZZ_CHECK(HasFixedForm(text, fs.DecimalSeparator), Show(text));
    const __int128 cents = RoundedToCents(c.Value);
    FUZZ_CHECK((text[0] == u'-') == (cents < 0), std::to_string(c.Value) + " -> " + Show(text));
    long double x = 0;
    FUZZ_CHECK(TryStrToFloat(text, x, fs), Show(text));
    Currency back;
    if (cents > INT64_MAX || cents < INT64_MIN) {
        // Rounds up past the largest amount: the text cannot come back.
        FUZZ_CHECK(!TryFloatToCurr(x, back), Show(text));
        return;
    }
    FUZZ_CHECK(TryFloatToCurr(x, back) && back.Value == static_cast<int64_t>(cents),
               std::to_string(c.Value) + " -> " + Show(text) + " -> " + std::to_string(back.Value));
}

// Any floating value: the amount is the nearest ten-thousandth, ties to
// even, and is refused only when it does not fit.
void FromFloat(fuzz::Input& in) {
    const uint8_t how = in.Byte();
    long double x;
    if (how & 1) {
        x = in.Raw<double>();
    } else {
        const int64_t significand = in.Raw<int64_t>();
        x = std::ldexp(static_cast<long double>(significand), static_cast<int>(in.Byte() % 96) - 64);
    }
    Currency c;
    const bool ok = TryFloatToCurr(x, c);
    const long double product = x * 10000.0L;
    if (!std::isfinite(x) || !(std::fabs(product) < 9223372036854775807.0L)) {
        if (ok) FUZZ_CHECK(std::fabs(product) <= 9223372036854775808.0L, Num(x));
        if (!std::isfinite(x)) FUZZ_CHECK(!ok, Num(x));
        return;
    }
    FUZZ_CHECK(ok, Num(x));
    const long double diff = static_cast<long double>(c.Value) - product;
    FUZZ_CHECK(std::fabs(diff) <= 0.5L, Num(x) + " -> " + std::to_string(c.Value));
    if (std::fabs(diff) == 0.5L) FUZZ_CHECK(c.Value % 2 == 0, Num(x) + " -> " + std::to_string(c.Value));
}

// Any text, as a currency cell commits it: text -> value -> amount -> fixed
// form. The fixed form goes through the same steps unchanged.
void Commit(fuzz::Input& in, const TFormatSettings& fs) {
    const String text = fuzz::TakeText(in, 64);
    long double x;
    Currency c;
    if (!TryStrToFloat(text, x, fs) || !TryFloatToCurr(x, c)) return;
    const String fixed = CurrToStrFixed(c, fs);
    long double y;
    Currency d;
    FUZZ_CHECK(TryStrToFloat(fixed, y, fs) && TryFloatToCurr(y, d), Show(text) + " -> " + Show(fixed));
    FUZZ_CHECK(CurrToStrFixed(d, fs) == fixed, Show(text) + " -> " + Show(fixed) + " -> " + Show(CurrToStrFixed(d, fs)));
    FUZZ_CHECK(d.Value == RoundedToCents(c.Value), Show(text) + " -> " + Show(fixed));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    const uint8_t selector = in.Byte();
    TFormatSettings fs = DefaultFormatSettings();
    if (selector & 4) fs.DecimalSeparator = u',';
    switch (selector & 3) {
    case 0: FixedForm(in, fs); break;
    case 1: FromFloat(in); break;
    default: Commit(in, fs); break;
    }
    return 0;
}
