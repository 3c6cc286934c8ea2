// FEN reading and the castling set-up.  FEN text comes from outside (GUI,
// files, command line), so every item is range-checked before it is used and
// positions the rest of the engine cannot handle are refused.
#include "board/position.h"

namespace Velmar {

namespace {

constexpr int MaxPiecesPerColour = 16;
constexpr int AnyRookFile = -1;  // the outermost rook of the wing

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void ChessPosition::initCastling() {
    const int outermost[2][2] = {{AnyRookFile, AnyRookFile}, {AnyRookFile, AnyRookFile}};
    setUpCastling(outermost);
}

// rookFile[wing][colour]: the file a Shredder-FEN letter named, or
// AnyRookFile for K/Q/k/q (X-FEN: the outermost rook of that wing).
void ChessPosition::setUpCastling(const int rookFile[2][2]) {
    const int homeRank[2] = {7, 0};
    for (int colour = Black; colour <= White; ++colour)
        if (rankOf(kingSquare[colour]) != homeRank[colour]) castlingRights &= uint8_t(~CastleRightsOfColour[colour]);

    // The king squares are fixed before any right is dropped below.
    castlingKingSquare[Black] = (castlingRights & CastleRightsOfColour[Black]) ? kingSquare[Black] : 60;
    castlingKingSquare[White] = (castlingRights & CastleRightsOfColour[White]) ? kingSquare[White] : 4;
    castlingRookSquare[0][Black] = 63;
    castlingRookSquare[0][White] = 7;
    castlingRookSquare[1][Black] = 56;
    castlingRookSquare[1][White] = 0;
    castlingPath[0][0] = castlingPath[0][1] = castlingPath[1][0] = castlingPath[1][1] = 0;

    for (int colour = Black; colour <= White; ++colour) {
        const int king = kingSquare[colour];
        const int base = 8 * homeRank[colour];
        for (int wing = 0; wing < 2; ++wing) {
            const uint8_t right = castleRight(wing, colour);
            if (!(castlingRights & right)) continue;
            int rook = -1;
            if (rookFile[wing][colour] != AnyRookFile) {
                const int s = base + rookFile[wing][colour];
                if ((pieces[colour][Rook] & SquareBit[s]) && (wing == 0 ? s > king : s < king)) rook = s;
            } else if (wing == 0) {
                for (int s = base + 7; s > king && rook < 0; --s)
                    if (pieces[colour][Rook] & SquareBit[s]) rook = s;
            } else {
                for (int s = base; s < king && rook < 0; ++s)
                    if (pieces[colour][Rook] & SquareBit[s]) rook = s;
            }
            if (rook < 0) {
                castlingRights &= uint8_t(~right);
                continue;
            }
            castlingRookSquare[wing][colour] = rook;
            const int kingSideEnd = base + (wing == 0 ? 7 : 1);
            castlingPath[wing][colour] = (BetweenSquares[king][kingSideEnd] | BetweenSquares[rook][base + 4]) &
                                         ~SquareBit[rook] & ~SquareBit[castlingKingSquare[colour]];
        }
    }
}

bool ChessPosition::setFEN(std::string_view text) {
    clear();
    const size_t n = text.size();
    size_t i = 0;

    // Piece placement.
    int file = 0, rank = 7;
    int pieceCount[2] = {0, 0}, kingCount[2] = {0, 0};
    for (; i < n && text[i] != ' '; ++i) {
        const char c = text[i];
        if (c >= '1' && c <= '8') {
            file += c - '0';
            if (file > 8) return false;
        } else if (c == '/') {
            if (rank == 0) return false;
            file = 0;
            --rank;
        } else {
            const unsigned letter = static_cast<unsigned char>(c);
            const int code = (letter >= 64 && letter < 128) ? FenPieceCode[int(letter) - 64] : 0;
            if (code == 0 || file > 7) return false;
            const int colour = codeColour(code), type = codeType(code);
            if (++pieceCount[colour] > MaxPiecesPerColour) return false;
            if (type == Pawn && (rank == 0 || rank == 7)) return false;
            if (type == King && ++kingCount[colour] > 1) return false;
            placePiece(makeSquare(file, rank), code);
            ++file;
        }
    }
    if (i >= n) return false;
    if (kingCount[White] != 1 || kingCount[Black] != 1) return false;
    ++i;

    // Side to move, then one blank.
    if (i >= n) return false;
    if (text[i] == 'w')
        sideToMove = White;
    else if (text[i] == 'b')
        sideToMove = Black;
    else
        return false;
    ++i;
    if (i >= n || text[i] != ' ') return false;
    ++i;

    // Castling: up to four characters, a blank ends the field early.
    int rookFile[2][2] = {{AnyRookFile, AnyRookFile}, {AnyRookFile, AnyRookFile}};
    for (int count = 0; count < 4 && i < n && text[i] != ' '; ++count, ++i) {
        const char c = text[i];
        int colour, wing, namedFile = AnyRookFile;
        if (c == '-') continue;
        if (c == 'K' || c == 'Q' || c == 'k' || c == 'q') {
            colour = (c == 'K' || c == 'Q') ? White : Black;
            wing = (c == 'K' || c == 'k') ? 0 : 1;
        } else if (c >= 'A' && c <= 'H') {
            colour = White;
            namedFile = c - 'A';
            wing = namedFile > fileOf(kingSquare[White]) ? 0 : 1;
        } else if (c >= 'a' && c <= 'h') {
            colour = Black;
            namedFile = c - 'a';
            wing = namedFile > fileOf(kingSquare[Black]) ? 0 : 1;
        } else {
            return false;
        }
        castlingRights |= castleRight(wing, colour);
        rookFile[wing][colour] = namedFile;
    }
    if (i < n) {
        if (text[i] != ' ') return false;
        ++i;
    }

    // En passant.  A square without an enemy pawn that can just have made
    // a double step there reads as no en passant.
    if (i >= n) return false;
    if (text[i] == '-') {
        ++i;
    } else {
        if (i + 1 >= n) return false;
        const char f = text[i], r = text[i + 1];
        if (f < 'a' || f > 'h' || r < '1' || r > '8') return false;
        if (r != (sideToMove == White ? '6' : '3')) return false;
        const int epFileIndex = f - 'a';
        const int them = sideToMove ^ 1;
        const int step = sideToMove == White ? 8 : -8;        // from the passed square toward the start
        const int passed = makeSquare(epFileIndex, r - '1');  // the square jumped over
        const int victim = passed - step;
        const int start = passed + step;
        if ((pieces[them][Pawn] & SquareBit[victim]) && !(occupied & (SquareBit[passed] | SquareBit[start])))
            epFile = uint8_t(epFileIndex + 1);
        i += 2;
    }
    if (i >= n || text[i] != ' ') return false;
    ++i;

    // Halfmove clock: kept (modulo 256) only when a blank follows the digits.
    if (i < n && isDigit(text[i])) {
        unsigned clock = 0;
        while (i < n && isDigit(text[i])) clock = (clock * 10 + unsigned(text[i++] - '0')) & 255;
        if (i < n && text[i] == ' ') halfmoveClock = uint8_t(clock);
    }

    // The side that has just moved cannot have left its king in check.
    if (isSquareAttacked(kingSquare[sideToMove ^ 1], sideToMove)) return false;

    setUpCastling(rookFile);
    key = computeHashKey();
    pawnKey = computePawnKey();
    return true;
}

}  // namespace Velmar
