/*
 * Exercises ChessEngine's game record: how playMoves reads move text, how castling, promotion and
 * en passant are recognised, and how gameMoves, gameUndo and keyHistory follow played and
 * taken-back moves. The fixture builds a fresh engine at the start position and attaches a
 * RecordingListener, whose messages show the text a refused move produces. Table-driven tests call
 * SetUp again for each case, so every case starts from a new engine and an empty message list.
 * Squares run from a1 = 0 to h8 = 63, so e1 is 4 and e8 is 60.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "search/engine.h"
#include "search/recording_listener.h"

namespace Velmar {
namespace {

class GameRecordTest : public ::testing::Test {
protected:
    // Each call replaces the engine, destroying the old one, and attaches the listener only to the
    // new engine; messages are cleared first so a case sees only its own.
    void SetUp() override {
        engine = std::make_unique<ChessEngine>();
        engine->setStartPosition();
        listener.messages.clear();
        engine->addListener(&listener);
    }
    // Requires at least one played move, since back() on an empty gameMoves is not allowed.
    ChessMove lastMove() const { return engine->gameMoves.back(); }

    std::unique_ptr<ChessEngine> engine;
    RecordingListener listener;
};

TEST_F(GameRecordTest, WordsAndBlanks) {
    // ok is the expected result of playMoves and moves the count of moves left played, which
    // includes the words accepted before a bad one: "e2e4 e7" keeps e2e4.
    struct Case { const char* text; bool ok; size_t moves; };
    const Case cases[] = {
        {"", true, 0},
        {"e2e4", true, 1},
        {"e2e4 ", true, 1},
        {"e2e4   e7e5", true, 2},
        {" e2e4", false, 0},
        {"e2e4\te7e5", false, 0},
        {"e2e4x", false, 0},
        {"E2e4", false, 0},
        {"e2", false, 0},
        {"e2e4 e7", false, 1},
        {"e2e4 e7e4", false, 1},
        {"e9e4", false, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        EXPECT_EQ(engine->playMoves(c.text), c.ok) << '"' << c.text << '"';
        EXPECT_EQ(engine->gameMoves.size(), c.moves) << '"' << c.text << '"';
        // gameUndo grows in step with gameMoves, one undo record per played move.
        EXPECT_EQ(engine->gameUndo.size(), c.moves);
        // A refusal sends exactly one message, quoting the whole input text rather than only the
        // bad word.
        if (!c.ok) {
            ASSERT_EQ(listener.messages.size(), 1u);
            EXPECT_EQ(listener.messages[0], std::string("Illegal move: ") + c.text);
        } else {
            EXPECT_TRUE(listener.messages.empty());
        }
    }
}

TEST_F(GameRecordTest, PromotionLetters) {
    struct Case { const char* text; bool ok; int promotion; };
    const Case cases[] = {
        {"e7e8q", true, Queen}, {"e7e8n", true, Knight}, {"e7e8r", true, Rook}, {"e7e8b", true, Bishop},
        {"e7e8q ", true, Queen}, {"e7e8Q", false, 0}, {"e7e8k", false, 0}, {"e7e8", false, 0},
        {"e7e8qq", true, Queen},  // the character after the letter is not examined
    };
    for (const Case& c : cases) {
        SetUp();
        // A white pawn on e7 and kings on h8 and a1, so e7e8 is legal only with a lowercase
        // promotion letter q, n, r or b.
        ASSERT_TRUE(engine->setPosition("7k/4P3/8/8/8/8/8/K7 w - - 0 1"));
        EXPECT_EQ(engine->playMoves(c.text), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(movePromotion(lastMove()), c.promotion);
            // Square 60 is e8, where the promoted piece must now stand.
            EXPECT_EQ(engine->position.board[60], c.promotion);
        }
    }
}

TEST_F(GameRecordTest, TextEndingInsideAWordIsRefusedWithoutReadingBeyondIt) {
    // Each text stops where a longer word would go on; kept in a buffer of its
    // exact size so that a read past the end is caught by the sanitizer.
    const char* texts[] = {"O", "O-", "O-O-", "e", "e7", "e7e", "g1f3 O"};
    for (const char* t : texts) {
        SetUp();
        std::string text(t);
        text.shrink_to_fit();
        // Each text is refused, including "g1f3 O", whose cut-off second word follows a legal
        // first one.
        EXPECT_FALSE(engine->playMoves(text)) << t;
    }
    SetUp();
    ASSERT_TRUE(engine->setPosition("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1"));
    // O-O castles White; Black is then to move, so O-O-O castles Black on the same board.
    EXPECT_TRUE(engine->playMoves("O-O"));
    EXPECT_TRUE(engine->playMoves("O-O-O"));
}

TEST_F(GameRecordTest, CastlingForms) {
    const char* fen = "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1";
    for (const char* text : {"e1g1", "e1h1", "O-O"}) {
        SetUp();
        ASSERT_TRUE(engine->setPosition(fen));
        ASSERT_TRUE(engine->playMoves(text)) << text;
        // All three spellings encode the same move, king from e1 (4) to the rook's square h1 (7)
        // with MoveCastleFlag, and leave the king on g1 (6) and the rook on f1 (5).
        EXPECT_EQ(lastMove(), makeMove(4, 7, King) | MoveCastleFlag) << text;
        EXPECT_EQ(engine->position.board[6], King);
        EXPECT_EQ(engine->position.board[5], Rook);
    }
    for (const char* text : {"e1c1", "e1a1", "O-O-O"}) {
        SetUp();
        ASSERT_TRUE(engine->setPosition(fen));
        ASSERT_TRUE(engine->playMoves(text)) << text;
        // Queen-side the move targets the rook on a1, square 0.
        EXPECT_EQ(lastMove(), makeMove(4, 0, King) | MoveCastleFlag) << text;
    }
    // Black castles too, with the word read on its own back rank.
    SetUp();
    ASSERT_TRUE(engine->setPosition(fen));
    // a2a3 hands the move to Black, whose O-O-O runs from e8 (60) to a8 (56).
    ASSERT_TRUE(engine->playMoves("a2a3 O-O-O"));
    EXPECT_EQ(lastMove(), makeMove(60, 56, King) | MoveCastleFlag);
}

TEST_F(GameRecordTest, Chess960Castling) {
    // With Chess960 text only king-takes-rook and O-O castle.
    SetUp();
    // The flag is set before setPosition and must survive that call.
    engine->position.chess960 = 1;
    ASSERT_TRUE(engine->setPosition("r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1"));
    EXPECT_FALSE(engine->playMoves("e1g1"));
    EXPECT_TRUE(engine->playMoves("e1h1"));
    EXPECT_EQ(engine->position.chess960, 1);

    // King f1, rook g1: the king lands on g1 and the rook on f1.
    SetUp();
    engine->position.chess960 = 1;
    // Castling letters G and A name the rook files; f1g1 is king-takes-rook, encoded from 5 to 6
    // with the castle flag, and king and rook swap onto g1 and f1.
    ASSERT_TRUE(engine->setPosition("5k2/8/8/8/8/8/8/R4KR1 w GA - 0 1"));
    ASSERT_TRUE(engine->playMoves("f1g1"));
    EXPECT_EQ(lastMove(), makeMove(5, 6, King) | MoveCastleFlag);
    EXPECT_EQ(engine->position.board[6], King);
    EXPECT_EQ(engine->position.board[5], Rook);

    // King b1, rook a1: O-O-O puts the king on c1 and the rook on d1.
    SetUp();
    engine->position.chess960 = 1;
    // The king starts on b1 (1) yet still ends on c1 (2) with the rook on d1 (3).
    ASSERT_TRUE(engine->setPosition("1k6/8/8/8/8/8/8/RK5R w HA - 0 1"));
    ASSERT_TRUE(engine->playMoves("O-O-O"));
    EXPECT_EQ(engine->position.board[2], King);
    EXPECT_EQ(engine->position.board[3], Rook);
}

TEST_F(GameRecordTest, EnPassantIsRecognised) {
    // After d7d5 the pawn on e5 takes en passant on d6; the captured pawn stood on d5, square 35,
    // which must now be empty.
    ASSERT_TRUE(engine->playMoves("e2e4 a7a6 e4e5 d7d5 e5d6"));
    EXPECT_TRUE(moveIsEnPassant(lastMove()));
    EXPECT_EQ(moveCaptured(lastMove()), Pawn);
    EXPECT_EQ(engine->position.board[35], NoPiece);
}

TEST_F(GameRecordTest, KeyHistoryKeepsReversibleStretch) {
    const uint64_t startKey = engine->position.key;
    ASSERT_TRUE(engine->playMoves("g1f3 g8f6 f3g1 f6g8"));
    // Four reversible knight moves leave four keys, the first being the start key, and bring the
    // position back to the start, so repeats finds it within a halfmove clock of 4.
    EXPECT_EQ(engine->keyHistory.count, 4);
    EXPECT_EQ(engine->keyHistory.keys[0], startKey);
    EXPECT_EQ(engine->position.key, startKey);
    EXPECT_TRUE(engine->keyHistory.repeats(engine->position.key, engine->position.halfmoveClock));
    // A pawn move is irreversible and empties the record.
    ASSERT_TRUE(engine->playMoves("e2e4"));
    EXPECT_EQ(engine->keyHistory.count, 0);
}

TEST_F(GameRecordTest, LongReversibleGameNeverOverflowsTheKeyHistory) {
    // Runs 400 reversible plies; count must stay within MaxGameKeys and the current position must
    // still repeat within 4 plies.
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(engine->playMoves("g1f3 g8f6 f3g1 f6g8"));
    EXPECT_EQ(engine->gameMoves.size(), 400u);
    EXPECT_LE(engine->keyHistory.count, MaxGameKeys);
    EXPECT_TRUE(engine->keyHistory.repeats(engine->position.key, 4));
    // Taking back rebuilds the same bounded record.
    ChessKeyHistory before = engine->keyHistory;
    ASSERT_TRUE(engine->playMoves("b1c3"));
    ASSERT_TRUE(engine->takeBack());
    EXPECT_EQ(engine->keyHistory.count, before.count);
    for (int i = 0; i < before.count; ++i) EXPECT_EQ(engine->keyHistory.keys[i], before.keys[i]);
}

TEST(KeyHistory, RepetitionLoopStaysInsideTheRecord) {
    ChessKeyHistory history;
    history.count = 0;
    // An empty record never reports a repeat, whatever the clock.
    EXPECT_FALSE(history.repeats(1, 200));
    for (int i = 0; i < 3; ++i) history.push(uint64_t(i + 1));
    EXPECT_FALSE(history.repeats(9, 255));
    // Keys are now 1, 2, 3, 4 with 4 the latest: key 1 is four plies back, a clock of 3 stops one
    // ply short, and key 2 sits an odd three plies back.
    history.push(4);
    EXPECT_TRUE(history.repeats(1, 4));   // four plies back
    EXPECT_FALSE(history.repeats(1, 3));  // not within the clock
    EXPECT_FALSE(history.repeats(2, 8));  // wrong side to move
    // A full record drops its oldest key instead of writing past the end.
    for (int i = 0; i < 400; ++i) history.push(uint64_t(1000 + i));
    // After 404 pushes the record is full and its last slot holds the newest key, 1000 + 399 =
    // 1399.
    EXPECT_EQ(history.count, MaxHistoryKeys);
    EXPECT_EQ(history.keys[MaxHistoryKeys - 1], 1399u);
    // 300 pops must leave count at exactly zero.
    for (int i = 0; i < 300; ++i) history.pop();
    EXPECT_EQ(history.count, 0);
}

TEST_F(GameRecordTest, TakeBackRestoresThePosition) {
    const ChessPosition start = engine->position;
    // takeBack refuses when no move has been played.
    EXPECT_FALSE(engine->takeBack());
    ASSERT_TRUE(engine->playMoves("e2e4 e7e5"));
    ASSERT_TRUE(engine->takeBack());
    ASSERT_TRUE(engine->takeBack());
    EXPECT_FALSE(engine->takeBack());
    EXPECT_EQ(engine->position.key, start.key);
    EXPECT_EQ(engine->position.castlingRights, start.castlingRights);
    // The whole struct must match byte for byte, not only the key and castling rights.
    EXPECT_EQ(std::memcmp(&engine->position, &start, sizeof start), 0);
    EXPECT_EQ(engine->keyHistory.count, 0);
}

TEST_F(GameRecordTest, RefusedMoveChangesNothing) {
    ASSERT_TRUE(engine->setPosition("4k3/8/8/8/8/8/8/r3K3 w - - 0 1"));
    const ChessPosition before = engine->position;
    // The black rook on a1 checks along the first rank, so e1f1 (4 to 5) stays in check; 4 to 20
    // is e1 to e3.
    EXPECT_FALSE(engine->playMove(makeMove(4, 5, King)));   // stays in the rook's check
    EXPECT_FALSE(engine->playMove(makeMove(4, 20, King)));  // not a king step
    EXPECT_FALSE(engine->playMove(NoMove));
    // The refusals must leave every byte of the position unchanged.
    EXPECT_EQ(std::memcmp(&engine->position, &before, sizeof before), 0);
    EXPECT_TRUE(engine->gameMoves.empty());
}

TEST_F(GameRecordTest, StartPositionMatchesItsFen) {
    ChessPosition fromFen{};
    fromFen.clear();
    ASSERT_TRUE(fromFen.setFEN("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"));
    // The engine's start position must equal one built from the standard start FEN, byte for byte.
    EXPECT_EQ(std::memcmp(&engine->position, &fromFen, sizeof fromFen), 0);
}

TEST_F(GameRecordTest, NewGameKeepsSettings) {
    engine->multiPV = 3;
    engine->elo = 2000;
    engine->position.chess960 = 1;
    ASSERT_TRUE(engine->playMoves("e2e4"));
    // newGame keeps multiPV, elo and the Chess960 flag, but resets the limits to 300000 per side
    // and depth 8 and empties the move list.
    engine->newGame();
    EXPECT_EQ(engine->multiPV, 3);
    EXPECT_EQ(engine->elo, 2000);
    EXPECT_EQ(engine->position.chess960, 1);
    EXPECT_EQ(engine->limits.timeLeft[White], 300000);
    EXPECT_EQ(engine->limits.timeLeft[Black], 300000);
    EXPECT_EQ(engine->limits.depth, 8);
    EXPECT_TRUE(engine->gameMoves.empty());
}

TEST_F(GameRecordTest, BadFenEmptiesTheGame) {
    ASSERT_TRUE(engine->playMoves("e2e4"));
    // Even a refused FEN empties the moves and the key history, so the earlier e2e4 is gone.
    EXPECT_FALSE(engine->setPosition("not a fen"));
    EXPECT_TRUE(engine->gameMoves.empty());
    EXPECT_EQ(engine->keyHistory.count, 0);
}

TEST_F(GameRecordTest, ProtocolTextFollowsTheChess960Flag) {
    ASSERT_TRUE(engine->setPosition("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1"));
    const ChessMove castle = makeMove(4, 7, King) | MoveCastleFlag;
    // The same castle move prints as e1g1 in standard chess and as e1h1, king takes rook, once
    // chess960 is set.
    EXPECT_EQ(engine->formatMove(castle), "e1g1");
    engine->position.chess960 = 1;
    EXPECT_EQ(engine->formatMove(castle), "e1h1");
    const ChessMove pv[3] = {makeMove(12, 28, Pawn), makeMove(52, 36, Pawn), makeMove(6, 21, Knight)};
    // Moves are joined by single spaces with no trailing blank.
    EXPECT_EQ(engine->formatMoveList(pv, 3), "e2e4 e7e5 g1f3");
}

}  // namespace
}  // namespace Velmar
