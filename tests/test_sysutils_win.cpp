// The Windows half of SysUtils under the test run's en_US locale.
#include <windows.h>

#include <gtest/gtest.h>

#include "vcl/core/SysUtils.h"  // after <windows.h>: both declare GetTickCount

namespace {

// The settings are read from the locale before other files' statics.
const TFormatSettings kSeenAtStaticInit = FormatSettings;

TEST(SysUtilsWin, ReadsTheUsersLocale) {
    GetLocaleFormatSettings();
    EXPECT_EQ(u'.', FormatSettings.DecimalSeparator);
    EXPECT_EQ(u'/', FormatSettings.DateSeparator);
    const String& picture = FormatSettings.ShortDateFormat;
    for (Char letter : {u'M', u'd', u'y'}) EXPECT_NE(String::npos, picture.find(letter)) << StringToUtf8(picture);
    EXPECT_EQ(u"January", FormatSettings.LongMonthNames[0]);
    EXPECT_EQ(u"Dec", FormatSettings.ShortMonthNames[11]);

    EXPECT_EQ(picture, kSeenAtStaticInit.ShortDateFormat);
    EXPECT_EQ(u"December", kSeenAtStaticInit.LongMonthNames[11]);
}

TEST(SysUtilsWin, TodayInTheLocalesFormatConvertsBack) {
    GetLocaleFormatSettings();
    SYSTEMTIME now;
    GetLocalTime(&now);
    TDateTime today;
    ASSERT_TRUE(TryEncodeDate(now.wYear, now.wMonth, now.wDay, today));
    // Date() could cross midnight after GetLocalTime; allow the next day then.
    const TDateTime date = Date();
    EXPECT_TRUE(date == today || date == today + 1);
    TDateTime back = -1;
    ASSERT_TRUE(TryStrToDate(DateToStr(date), back)) << StringToUtf8(DateToStr(date));
    EXPECT_EQ(date, back);
}

TEST(SysUtilsWin, FallsBackToTheAnsiCodePage) {
    ASSERT_EQ(1252u, GetACP());
    const std::vector<uint8_t> bytes{'c', 'a', 'f', 0xE9, 0, 0x80};
    EXPECT_EQ(String(u"caf\u00E9\0\u20AC", 6), DecodeText(bytes));
    EXPECT_EQ(u"\u00C3\u00A9\u00FF", DecodeText({0xC3, 0xA9, 0xFF}));
    EXPECT_EQ(u"\u00E9", DecodeText({0xC3, 0xA9}));  // valid UTF-8 stays UTF-8
}

}  // namespace
