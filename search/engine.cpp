/*
 * Keeps the engine's game record. Moves are checked by making them and unmaking any that leave the
 * king attacked; move text is parsed into engine moves; moves are taken back by rebuilding the
 * repetition keys; the start position and a new game are set up; search events are forwarded to
 * listeners. gameMoves and gameUndo grow and shrink together, one undo record per played move.
 * keyHistory holds only the keys since the last irreversible move, and takeBack relies on all
 * three staying in step.
 */
#include "search/engine.h"


#include "board/movetext.h"
#include "base/logger.h"

namespace Velmar {

namespace {

// The standard start position as one piece code per square, a1 first.
constexpr int StartPosition[64] = {
    12, 10, 11, 13, 14, 11, 10, 12,  // White pieces
    9,  9,  9,  9,  9,  9,  9,  9,
    0,  0,  0,  0,  0,  0,  0,  0,
    0,  0,  0,  0,  0,  0,  0,  0,
    0,  0,  0,  0,  0,  0,  0,  0,
    0,  0,  0,  0,  0,  0,  0,  0,
    1,  1,  1,  1,  1,  1,  1,  1,
    4,  2,  3,  5,  6,  3,  2,  4,  // Black pieces
};

// Pawn moves, captures and castling all count as irreversible here.
inline bool isIrreversible(ChessMove m) {
    return movePiece(m) == Pawn || moveCaptured(m) != 0 || moveIsCastle(m);
}

inline bool isFileLetter(char c) { return c >= 'a' && c <= 'h'; }
inline bool isRankDigit(char c) { return c >= '1' && c <= '8'; }

}  // namespace

// The board stays empty until setStartPosition, setPosition or newGame fills it.
ChessEngine::ChessEngine() : position(), startTime(steadyNanoseconds()) { position.clear(); }

// The threads go first: they use every other member.
ChessEngine::~ChessEngine() { threadPool.destroyThreads(); }

void ChessEngine::clearGame() {
    gameMoves.clear();
    gameUndo.clear();
    keyHistory.count = 0;
}

// Appends the key of the position a move was played from; an irreversible
// move makes every earlier position unrepeatable.
void ChessEngine::recordKey(uint64_t key, ChessMove move) {
    // The key goes in first, so an irreversible move clears its own key along with the older ones.
    keyHistory.push(key, MaxGameKeys);
    if (isIrreversible(move)) keyHistory.count = 0;
}

bool ChessEngine::playMove(ChessMove move) {
    // Pseudo-legality is checked first. Legality is then settled by making the move and testing
    // whether the mover's king is attacked; a refused move leaves the position and record
    // unchanged.
    if (!position.isPseudoLegal(move)) return false;
    // The key is taken before makeMove, so the key recorded is that of the position moved from.
    const uint64_t key = position.key;
    const int us = position.sideToMove;
    ChessUndoInfo undo;
    position.makeMove(move, undo);
    if (position.isSquareAttacked(position.kingSquare[us], us ^ 1)) {
        position.unmakeMove(move, undo);
        return false;
    }
    recordKey(key, move);
    gameMoves.push_back(move);
    gameUndo.push_back(undo);
    return true;
}

// Moves are played one by one. The first unreadable or illegal one reports the whole text and
// returns false, with the moves before it already played.
bool ChessEngine::playMoves(const std::string& text) {
    const size_t length = text.size();
    size_t i = 0;
    while (i < length) {
        const int us = position.sideToMove;
        const int backRank = us == White ? 0 : 7;
        int from = 0, to = 0, promotion = 0;
        bool readable = true;
        const size_t left = length - i;
        // "O-O-O" also begins with "O-O", so the queen-side test looks at the two characters after
        // it. Wing 0 is the king-side rook and wing 1 the queen-side rook.
        if (left >= 3 && text.compare(i, 3, "O-O") == 0) {
            const bool queenSide = left >= 5 && text.compare(i + 3, 2, "-O") == 0;
            const int wing = queenSide ? 1 : 0;
            from = makeSquare(fileOf(position.castlingKingSquare[us]), backRank);
            to = makeSquare(fileOf(position.castlingRookSquare[wing][us]), backRank);
            i += queenSide ? 5 : 3;
        } else if (left >= 4) {
            const char* w = text.data() + i;
            // A move must begin with file, rank, file, rank; for example "e7e8q" is read as e7, e8
            // and a queen promotion.
            if (!isFileLetter(w[0]) || !isRankDigit(w[1]) || !isFileLetter(w[2]) || !isRankDigit(w[3])) {
                readable = false;
            } else {
                from = makeSquare(w[0] - 'a', w[1] - '1');
                to = makeSquare(w[2] - 'a', w[3] - '1');
                i += 4;
                if (i < length) {
                    const char c = text[i];
                    // A blank right after the four characters is consumed here; further blanks are
                    // skipped below.
                    if (c == ' ') {
                        ++i;
                    } else {
                        switch (c) {
                        case 'q': promotion = Queen; break;
                        case 'r': promotion = Rook; break;
                        case 'b': promotion = Bishop; break;
                        case 'n': promotion = Knight; break;
                        default: readable = false; break;
                        }
                        // The letter and the character after it (normally the
                        // separating blank), when there is one.
                        if (readable) i += (i + 1 < length) ? 2 : 1;
                    }
                }
            }
        } else {
            // Too short for a move (read as a1a1, which is never playable).
            readable = false;
            i = length;
        }

        bool played = false;
        if (readable) {
            while (i < length && text[i] == ' ') ++i;
            const int piece = position.board[from];
            int captured = position.board[to];
            ChessMove move = makeMove(from, to, piece, captured, promotion);
            // A pawn changing file onto an empty square while an en-passant file is set is read as
            // an en-passant capture.
            if (piece == Pawn && fileOf(from) != fileOf(to) && captured == 0 && position.epFile != 0) {
                move = makeMove(from, to, Pawn, Pawn, promotion) | MoveEnPassantFlag;
            } else if (piece == King && from == position.castlingKingSquare[us]) {
                int target = to;
                if (!position.chess960 && rankOf(to) == backRank) {
                    if (fileOf(to) == 6) target = position.castlingRookSquare[0][us];
                    else if (fileOf(to) == 2) target = position.castlingRookSquare[1][us];
                }
                // The target must hold one of the mover's own rooks and be one of the two castling
                // rook squares to make a castle. Otherwise the move is an ordinary king move that
                // captures whatever stands there.
                const bool ownRook = position.board[target] == Rook && ((position.occupiedBy[us] >> target) & 1);
                if (ownRook &&
                    (target == position.castlingRookSquare[0][us] || target == position.castlingRookSquare[1][us]))
                    move = makeMove(from, target, King) | MoveCastleFlag;
                else
                    move = makeMove(from, target, King, position.board[target]);
            }
            // Whether the move is legal is decided by playMove alone.
            played = playMove(move);
        }
        if (!played) {
            reportIllegalMove(text);
            return false;
        }
    }
    return true;
}

bool ChessEngine::takeBack() {
    if (gameMoves.empty()) return false;
    position.unmakeMove(gameMoves.back(), gameUndo.back());
    gameMoves.pop_back();
    gameUndo.pop_back();
    // A count cleared by an irreversible move cannot be restored by removing one key, so the
    // history is rebuilt from the undo records' keys of the remaining moves.
    keyHistory.count = 0;
    for (size_t i = 0; i < gameMoves.size(); ++i) recordKey(gameUndo[i].key, gameMoves[i]);
    return true;
}

void ChessEngine::setStartPosition() {
    // The old game's moves and keys are dropped before the board changes.
    clearGame();
    position.clear();
    for (int sq = 0; sq < 64; ++sq)
        if (StartPosition[sq]) position.placePiece(sq, StartPosition[sq]);
    position.halfmoveClock = 0;
    position.sideToMove = White;
    position.castlingRights = 15;
    position.epFile = 0;
    // The hash and pawn keys are computed after every piece is placed, and initCastling runs after
    // the rights are set.
    position.key = position.computeHashKey();
    position.pawnKey = position.computePawnKey();
    position.initCastling();
}

bool ChessEngine::setPosition(const std::string& fen) {
    clearGame();
    // The game record is cleared even when the FEN is rejected.
    return position.setFEN(fen);
}

void ChessEngine::newGame() {
    // The search reads the game and the table it is about to clear.
    stopAllSearches();
    position.clear();
    clearGame();
    searchCount = 0;
    pondering = false;
    // timeLeft copies baseTime at the end, so the base time must be set first.
    limits.depth = 8;
    limits.baseTime = 300000;
    limits.mode = SearchModeMoveTime;
    checkCounter = 0;
    limits.increment[Black] = limits.increment[White] = 0;
    limits.movesToGo = 30;
    timeBudget = 10000;
    limits.nodes = 2000;
    limits.moveTime = 5000;
    setStartPosition();
    hashTable.clear();
    limits.timeLeft[Black] = limits.timeLeft[White] = limits.baseTime;
}

void ChessEngine::reportIllegalMove(const std::string& text) {
    const std::string message = "Illegal move: " + text;
    // The message goes to every listener and to the error log.
    for (ChessEngineListener* listener : listeners) listener->onMessage(this, message);
    ChessLogMessage(LogError) << message;
}

// Castling text depends on the position's Chess960 flag.
std::string ChessEngine::formatMove(ChessMove move) const { return Velmar::formatMove(move, position.chess960 != 0); }

std::string ChessEngine::formatMoveList(const ChessMove* moves, int count) const {
    return Velmar::formatMoveList(moves, count, position.chess960 != 0);
}

void ChessEngine::notifySearchInfo(int multiPVIndex, int depth, int score, const ChessMove* pv, int pvLength,
                                   uint64_t nodes, uint64_t timeMs, int selDepth, int bound, uint64_t tbHits) {
    for (ChessEngineListener* listener : listeners)
        listener->onSearchInfo(this, multiPVIndex, depth, score, pv, pvLength, nodes, timeMs, selDepth, bound, tbHits);
}

void ChessEngine::notifyHashFull(uint64_t permille) {
    for (ChessEngineListener* listener : listeners) listener->onHashFull(this, permille);
}

void ChessEngine::notifySearchDepth(int depth) {
    for (ChessEngineListener* listener : listeners) listener->onSearchDepth(this, depth);
}

void ChessEngine::notifyCurrentMove(ChessMove move, int moveNumber) {
    for (ChessEngineListener* listener : listeners) listener->onCurrentMove(this, move, moveNumber);
}

void ChessEngine::notifySearchFinished(ChessMove bestMove, ChessMove ponderMove, int depth, int selDepth,
                                       uint64_t nodes, uint64_t timeMs) {
    // From here on a stop can no longer end this search: it ends the one a
    // listener may request inside the event.
    if (threadPool.onMainSearchThread()) threadPool.markSearchDone();
    // Read once, so that a listener removing itself cannot upset the loop.
    const std::vector<ChessEngineListener*> receivers = listeners;
    for (ChessEngineListener* listener : receivers)
        listener->onSearchFinished(this, bestMove, ponderMove, depth, selDepth, nodes, timeMs);
}

}  // namespace Velmar
