// Material keys of the tablebase registry: the sum of count x multiplier
// over the ten kinds of non-king pieces, the first side of a name (white in
// a position) in column 0.
#pragma once

#include <cstdint>

namespace Velmar {

// By side, then queen, rook, bishop, knight, pawn.
inline constexpr uint64_t TbMaterialMultipliers[2][5] = {
    {0xA3EC1ABC71E90863ULL, 0x985DEB9FC49333F9ULL, 0xAADC1A2BE446234DULL, 0xD2FB81862830191FULL, 0xEC0ADE190C0F6003ULL},
    {0xD6E4E47D24962951ULL, 0xFD7866B439B94495ULL, 0xD5A4C95928F2FBE3ULL, 0xBAEB854CD3259441ULL, 0xA24F0F571BB202E7ULL}};

// Letters by prober piece code (side bit x 8 + type 1 pawn ... 6 king).
inline constexpr const char* TbPieceLetters = " PNBRQK  pnbrqk";

}  // namespace Velmar
