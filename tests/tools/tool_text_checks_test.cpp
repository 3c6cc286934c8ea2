// The shape checks that the tool tests lean on must themselves hold.
#include "tools/tool_text_checks.h"

#include <gtest/gtest.h>

#include "tools/textformat.h"

namespace VelmarTest {
namespace {

TEST(ToolTextChecks, AcceptWhatTheFormattersWriteOnly) {
    for (uint64_t v : {0ull, 7ull, 999ull, 1000ull, 4865609ull, 18446744073709551615ull}) {
        EXPECT_TRUE(isGroupedNumberText(Velmar::formatGroupedNumber(v))) << v;
        EXPECT_TRUE(isDurationText(Velmar::formatDuration(v))) << v;
    }
    for (const char* bad : {"", " 1", "1 00", "1000", "1  000", "1 000 ", "a", "1234 567"})
        EXPECT_FALSE(isGroupedNumberText(bad)) << bad;
    for (const char* bad : {"0:00:00.000", "00:00:00.00", "00:00:00:000", "00:0a:00.000", "00:00:00.0000"})
        EXPECT_FALSE(isDurationText(bad)) << bad;
}

}  // namespace
}  // namespace VelmarTest
