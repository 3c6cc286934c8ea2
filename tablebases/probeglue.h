// Where the engine's position meets the prober: the win/draw/loss probe of
// the node search and the probe tool, and the root filter that keeps the
// root moves which hold the tablebase result.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "tablebases/tablebases.h"

namespace Velmar {

// The prober's view of a position; `halfmoveClock` is given because the WDL
// probe only ever asks about positions whose clock is 0.
ChessTablebasePosition toTablebasePosition(const ChessPosition& position, int halfmoveClock);

// -1: no tablebases (wdl untouched); 0: not probed (castling rights, a clock
// other than 0) or no answer, wdl := 0; 1: wdl := the value for the side to
// move (-2 .. 2).
int32_t probeTablebaseWdl(const ChessPosition& position, int32_t* wdl);

// Ranks the legal root moves by distance to zeroing and the 50-move rule.
// On success the list holds the moves that keep the root's result (every
// legal move when allMoves), each scored with its own value (-2 .. 2), wdl is
// the root's value, and true is returned.  On failure (castling rights, an
// invalid position, a missing table, inconsistent tables) the list is left as
// it was and wdl is 0.  Call only while ChessTablebases::largest > 0.
bool probeTablebaseRoot(const ChessPosition& position, int32_t* wdl, ChessMoveList& moves, bool allMoves);

// ----- the result words of ChessTablebases::probeRoot

// The class (0 loss, 1 blessed loss, 2 draw, 3 cursed win, 4 win) of a
// distance to zeroing seen from the root, whose halfmove clock is h.
inline int tablebaseClass(int64_t distance, int h) {
    if (distance > 0) return h + distance <= 100 ? 4 : 3;
    if (distance < 0) return h - distance <= 100 ? 0 : 1;
    return 2;
}

inline constexpr int32_t WdlToOutcome[5] = {-2, -1, 0, 1, 2};
inline constexpr int32_t TbPromotionToType[8] = {0, Queen, Rook, Bishop, Knight, 0, 0, 0};
inline constexpr uint32_t TbResultDistanceLimit = 4095;  // the distance field's 12 bits

inline constexpr ChessTablebaseResult makeTablebaseResult(int cls, int from, int to, int promotion, bool enPassant,
                                                          uint32_t distance) {
    return ChessTablebaseResult(cls) | ChessTablebaseResult(to) << 4 | ChessTablebaseResult(from) << 10 |
           ChessTablebaseResult(promotion) << 16 | ChessTablebaseResult(enPassant) << 19 |
           (distance < TbResultDistanceLimit ? distance : TbResultDistanceLimit) << 20;
}
inline constexpr int tbResultClass(ChessTablebaseResult r) { return int(r & 15); }
inline constexpr int tbResultTo(ChessTablebaseResult r) { return int((r >> 4) & 63); }
inline constexpr int tbResultFrom(ChessTablebaseResult r) { return int((r >> 10) & 63); }
inline constexpr int tbResultPromotion(ChessTablebaseResult r) { return int((r >> 16) & 7); }
inline constexpr bool tbResultEnPassant(ChessTablebaseResult r) { return (r >> 19) & 1; }
inline constexpr uint32_t tbResultDistance(ChessTablebaseResult r) { return r >> 20; }

}  // namespace Velmar
