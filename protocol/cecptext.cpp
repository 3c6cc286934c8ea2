/*
 * Converts CECP text to numbers and back: the shape of move words, clock and level values in
 * milliseconds clamped to int range, thinking lines, the protover feature list, and the moves left
 * in a time control at a game's first go.
 */
#include "protocol/cecptext.h"

#include <algorithm>
#include <climits>

#include "protocol/texts.h"
#include "base/textutil.h"

namespace Velmar {

namespace {

int clampToClock(int64_t ms) { return int(std::clamp<int64_t>(ms, 0, INT_MAX)); }

}  // namespace

bool isCecpMoveWord(const std::string& w) {
    if (w.size() != 4 && w.size() != 5) return false;
    auto file = [](char c) { return c >= 'a' && c <= 'h'; };
    auto rank = [](char c) { return c >= '1' && c <= '8'; };
    return file(w[0]) && rank(w[1]) && file(w[2]) && rank(w[3]);
}

// Multiplied in 64 bits before the clamp, so a huge or negative centisecond count gives INT_MAX or
// 0 rather than overflowing.
int cecpClockMs(const std::string& centiseconds) { return clampToClock(int64_t(stringToInt(centiseconds)) * 10); }

int cecpBaseTimeMs(const std::string& base) {
    const size_t colon = base.find(':');
    const int64_t minutes = stringToInt(base.substr(0, colon));
    // With no colon the whole text is minutes, so "5" gives 300000; "5:30" gives 330000.
    const int64_t seconds = colon == std::string::npos ? 0 : stringToInt(base.substr(colon + 1));
    return clampToClock((minutes * 60 + seconds) * 1000);
}

int cecpIncrementMs(const std::string& text) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // Whole seconds and the first three decimals, exactly (no rounding).
    int64_t ms = 0;
    size_t digits = 0, wholeDigits = 0, decimals = 0, points = 0;
    bool clamped = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.') {
            if (++points > 1) return 0;
            continue;
        }
        if (c < '0' || c > '9') return 0;
        ++digits;
        if (points == 0) {
            // Leading zeros are not counted, so only significant whole digits count toward the 308
            // limit.
            if (wholeDigits > 0 || c != '0') ++wholeDigits;
            if (!clamped) {
                ms = ms * 10 + (c - '0');
                if (ms > INT_MAX) clamped = true;
            }
        } else if (decimals < 3) {
            ++decimals;
            if (!clamped) ms = ms * 10 + (c - '0');
        }
    }
    // A number beyond what a double can hold is no number.
    if (digits == 0 || wholeDigits > 308) return 0;
    if (clamped) return negative ? 0 : INT_MAX;
    // Pads to three decimals: "0.5" collects 5 and becomes 500; "2.1234" collects 2123, and the
    // fourth decimal is ignored.
    for (; decimals < 3; ++decimals) ms *= 10;
    if (negative) return 0;
    return int(std::min<int64_t>(ms, INT_MAX));
}

std::string cecpThinkingLine(int depth, int score, uint64_t timeMs, uint64_t nodes, const std::string& pvText) {
    // Milliseconds become centiseconds by truncation: 1234 ms goes out as 123.
    return std::to_string(depth) + " " + std::to_string(score) + " " + std::to_string(timeMs / 10) + " " +
           std::to_string(nodes) + " " + pvText;
}

std::vector<std::string> cecpFeatureLines() {
    return {
        "feature myname=\"" + ProductName + " 3.2.1\"",
        "feature setboard=1",
        "feature analyze=1",
        "feature ping=1",
        "feature draw=0",
        "feature sigint=0",
        "feature sigterm=0",
        "feature colors=0",
        "feature smp=1",
        "feature variants=\"normal,fischerandom\"",
        "feature option=\"Clear Hash -button\"",
        "feature done=1",
    };
}

int cecpMovesToGoAtFirstGo(int movesToGo, int movesPerSession, int moveWords) {
    if (movesToGo == 0) return 0;
    int left = movesToGo - moveWords / 2;
    // Wraps a control that has already passed back into 1..movesPerSession. Example: movesToGo 40,
    // session 40 and 90 words give left -5, then (-6 % 40 + 40) % 40 + 1 = 35.
    if (left < 1 && movesPerSession > 0) left = ((left - 1) % movesPerSession + movesPerSession) % movesPerSession + 1;
    return left;
}

}  // namespace Velmar
