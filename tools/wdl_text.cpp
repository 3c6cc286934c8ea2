/*
 * Turns a tablebase win/draw/loss value from -2 to 2 into words; any other value reads "unknown".
 */
#include "tools/wdl_text.h"

namespace Velmar {

std::string wdlToString(int value) {
    switch (value) {
    case -2: return "loss";
    case -1: return "blessed loss";
    case 0: return "draw";
    case 1: return "cursed win";
    case 2: return "win";
    default: return "unknown";
    }
}

}  // namespace Velmar
