/*
 * Translates between CECP move words and the engine's moves where castling is involved.
 * cecpKingMove reads an opponent's word in a given position in this order: castling words first,
 * then a legal plain king step, then castling named by the rook square, then castling named by the
 * king's destination. cecpPonderHit uses it to compare a word with the pondered move. cecpMoveText
 * and cecpMoveListText write the engine's own moves back out. Legality is checked by playing the
 * move on a copy of the position.
 */
#include "protocol/cecpmoves.h"

#include "board/movetext.h"

namespace Velmar {

namespace {

// The move must be pseudo-legal first. It is then made on a copy, and the mover's king, looked up
// again after the move, must not be attacked by the other side; the caller's position is left
// unchanged.
bool isLegal(const ChessPosition& position, ChessMove move) {
    if (!position.isPseudoLegal(move)) return false;
    const int us = position.sideToMove;
    ChessPosition after = position;
    ChessUndoInfo undo;
    after.makeMove(move, undo);
    return !after.isSquareAttacked(after.kingSquare[us], us ^ 1);
}

// The castling on a wing (0 king side, 1 queen side) when it is legal here.
ChessMove legalCastling(const ChessPosition& position, int wing) {
    const int us = position.sideToMove;
    if (!(position.castlingRights & castleRight(wing, us))) return NoMove;
    // Castling is encoded as the king taking its own rook, with the castle flag, so its
    // destination square is the rook's square rather than the king's landing square.
    const ChessMove move =
        makeMove(position.castlingKingSquare[us], position.castlingRookSquare[wing][us], King) | MoveCastleFlag;
    return isLegal(position, move) ? move : NoMove;
}

int squareOfText(const std::string& word, size_t at) {
    const char file = word[at], rank = word[at + 1];
    if (file < 'a' || file > 'h' || rank < '1' || rank > '8') return -1;
    return makeSquare(file - 'a', rank - '1');
}

bool sameMove(ChessMove a, ChessMove b) {
    return moveFrom(a) == moveFrom(b) && moveTo(a) == moveTo(b) && movePromotion(a) == movePromotion(b) &&
           moveIsCastle(a) == moveIsCastle(b);
}

}  // namespace

bool isCecpCastlingWord(const std::string& word) {
    return word == "O-O" || word == "O-O-O" || word == "0-0" || word == "0-0-0";
}

ChessMove cecpKingMove(const ChessPosition& position, const std::string& word) {
    // Five characters means the long forms, so the queen side (wing 1); the three-character forms
    // are the king side (wing 0).
    if (isCecpCastlingWord(word)) return legalCastling(position, word.size() == 5 ? 1 : 0);
    if (word.size() != 4) return NoMove;
    const int us = position.sideToMove;
    const int from = squareOfText(word, 0), to = squareOfText(word, 2);
    if (from < 0 || to < 0 || from != position.kingSquare[us]) return NoMove;

    // A king step that is legal is what the word says: the GUI writes
    // castling differently whenever a step could be mistaken for it.
    if (to != from) {
        const bool enemy = (position.occupiedBy[us ^ 1] >> to) & 1;
        const ChessMove step = makeMove(from, to, King, enemy ? position.board[to] : 0);
        if (isLegal(position, step)) return step;
    }
    // King takes own rook first: it names one castling only, while a king
    // destination may be shared (king b1 with rooks a1 and c1).
    for (int wing = 0; wing < 2; ++wing) {
        const ChessMove castling = legalCastling(position, wing);
        if (castling != NoMove && moveTo(castling) == to) return castling;
    }
    for (int wing = 0; wing < 2; ++wing) {
        const ChessMove castling = legalCastling(position, wing);
        if (castling != NoMove && CastleKingTo[wing][us] == to) return castling;
    }
    return NoMove;
}

bool cecpPonderHit(const ChessPosition& before, const std::string& word, ChessMove expected) {
    if (expected == NoMove) return false;
    const ChessMove kingMove = cecpKingMove(before, word);
    if (kingMove != NoMove) return sameMove(kingMove, expected);
    // A castling word, or an expected castling, that did not read as a legal king move here cannot
    // match. Any other word must equal the coordinate text exactly, promotion letter included.
    if (isCecpCastlingWord(word) || moveIsCastle(expected)) return false;
    return word == formatMove(expected, false);
}

std::string cecpMoveText(ChessMove move, bool chess960, bool fischerandom) {
    if (moveIsCastle(move)) {
        const int from = moveFrom(move), to = moveTo(move);
        const bool kingHome = from == 4 || from == 60;
        const bool rookInCorner = to == 0 || to == 7 || to == 56 || to == 63;
        if (fischerandom || !kingHome || !rookInCorner) return moveToString(move);
    }
    return formatMove(move, chess960);
}

std::string cecpMoveListText(const ChessMove* moves, int count, bool chess960, bool fischerandom) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        if (i) text += ' ';
        text += cecpMoveText(moves[i], chess960, fischerandom);
    }
    return text;
}

}  // namespace Velmar
