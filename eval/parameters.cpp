#include "eval/parameters.h"

#include <algorithm>

#include "eval/material.h"

namespace Velmar {

void ChessEvalParameters::postProcess() {
    for (int t = 0; t < 8; t++) {
        PieceValueMid[t] = material[t].mid;
        PieceValueEnd[t] = material[t].end;
    }
    MaxMinorValueMid = std::max(material[Knight].mid, material[Bishop].mid);
    lazyMargin = std::max({material[Knight].mid, material[Knight].end, material[Bishop].mid,
                           material[Bishop].end});

    // Files e to h mirror files d to a.
    for (int sq = 0; sq < 64; sq++) {
        int f = fileOf(sq);
        if (f < 4) continue;
        int from = makeSquare(7 - f, rankOf(sq));
        for (int t = Pawn; t <= King; t++) psqt[t][sq] = psqt[t][from];
        outpostKnight[sq] = outpostKnight[from];
        outpostBishop[sq] = outpostBishop[from];
    }
    for (int f = 4; f < 8; f++) passedFile[f] = passedFile[7 - f];
}

}  // namespace Velmar
