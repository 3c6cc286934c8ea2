#include "tablebases/tbindexing.h"

namespace Velmar {

uint64_t TbBinomial[7][64];
uint64_t TbPawnIndex[6][24];
uint64_t TbPawnFactor[6][4];

// 462 pairs: the last one numbered is d4 with h8; a1 with a3 (above the diagonal) has none.
static_assert(TbKingPairIndex[9][63] == 461 && TbKingPairIndex[6][16] == -1, "king pair numbering");

void buildTablebaseIndexingTables() {
    for (int k = 0; k < 7; ++k)
        for (int n = 0; n < 64; ++n) {
            uint64_t c = n >= k ? 1 : 0;
            for (int i = 0; i < k && c; ++i) c = c * uint64_t(n - i) / uint64_t(i + 1);
            TbBinomial[k][n] = c;
        }
    for (int k = 0; k < 6; ++k)
        for (int file = 0; file < 4; ++file) {
            uint64_t sum = 0;
            for (int rank = 1; rank <= 6; ++rank) {
                TbPawnIndex[k][6 * file + rank - 1] = sum;
                sum += TbBinomial[k][TbPawnSquareOrder[file + 8 * rank]];
            }
            TbPawnFactor[k][file] = sum;
        }
}

}  // namespace Velmar
