/*
 * Tests the PolyGlot opening-book support: position keys, the conversion of 16-bit book moves into
 * engine moves, and how ChessOpeningBook reads, looks up, picks and lists entries. The tests build
 * book files in memory as big-endian 16-byte records. They sort the records by key, write them
 * into a scratch folder for each test, and open them through the book. A reference legal-move
 * generator supplies the moves that every converted move must equal. The last tests use a shared
 * real book: a linear parse of the whole file gives the expected entries, and a walk from the
 * start position checks every entry it can reach.
 */
#include "search/book.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <future>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "board/position.h"
#include "support/shared_data.h"

using namespace Velmar;

namespace {

const char* const StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// A rejected FEN fails the current test without aborting it. The position is still returned, so
// the caller goes on with whatever setFEN left.
ChessPosition positionFromFen(const std::string& fen) {
    ChessPosition p{};
    EXPECT_TRUE(p.setFEN(fen)) << fen;
    return p;
}

// Reference legal-move list. It works on a copy, so the caller's position is untouched. It takes
// evasions when in check and all generated moves otherwise, then keeps only the moves that do not
// leave the mover's king attacked.
std::vector<ChessMove> legalMoves(const ChessPosition& position) {
    ChessPosition p = position;
    ChessMoveList list;
    if (p.isInCheck())
        p.generateEvasions(list);
    else
        p.generateAll(list);
    std::vector<ChessMove> legal;
    for (int i = 0; i < list.size(); ++i) {
        const ChessMove m = list.moves[i].move;
        ChessUndoInfo undo;
        p.makeMove(m, undo);
        // makeMove has flipped sideToMove, so kingSquare[sideToMove ^ 1] is the king of the side
        // that just moved, and sideToMove names the side that could attack it.
        if (!p.isSquareAttacked(p.kingSquare[p.sideToMove ^ 1], p.sideToMove)) legal.push_back(m);
        p.unmakeMove(m, undo);
    }
    return legal;
}

// A converted move counts only if it equals a generated move in every bit, not just in its
// squares.
bool isLegal(const ChessPosition& position, ChessMove move) {
    const std::vector<ChessMove> legal = legalMoves(position);
    return std::find(legal.begin(), legal.end(), move) != legal.end();
}

// The letter gives the file and the digit gives the rank, both 0 to 7: "e2" gives file 4, rank 1.
int squareOf(const char* text) { return makeSquare(text[0] - 'a', text[1] - '1'); }

// A book move from coordinate text such as "e2e4" or "b7a8q".
uint16_t bookMove(const std::string& text) {
    const int from = squareOf(text.c_str()), to = squareOf(text.c_str() + 2);
    int promotion = 0;
    // The index of the character in " nbrq" is the book's promotion code: n 1, b 2, r 3, q 4.
    // Four-character text keeps 0, which means no promotion.
    if (text.size() > 4) promotion = int(std::string(" nbrq").find(text[4]));
    // The to-file goes in bits 0-2, the to-rank in 3-5, the from-file in 6-8, the from-rank in
    // 9-11 and the promotion in 12-14. For "e2e4" this gives 4 | 3<<3 | 4<<6 | 1<<9 = 796.
    return uint16_t(fileOf(to) | rankOf(to) << 3 | fileOf(from) << 6 | rankOf(from) << 9 | promotion << 12);
}

// Plays a move given as from-to text (king two-square castling text included).
void playText(ChessPosition& p, const std::string& text) {
    // The text goes through the same conversion as book entries, so castling written as the king's
    // two-square step becomes the engine's castling move.
    const ChessMove m = polyglotToMove(p, bookMove(text));
    ASSERT_TRUE(isLegal(p, m)) << text;
    ChessUndoInfo undo;
    p.makeMove(m, undo);
}

// ------------------------------------------------------------------ keys

struct KeyCase {
    // Space-separated moves from the start position that lead to fen; the string is empty for the
    // start position itself.
    const char* moves;
    const char* fen;
    uint64_t key;
};

// The published example keys of the PolyGlot format.
const KeyCase KeyCases[] = {
    {"", StartFen, 0x463b96181691fc9cULL},
    {"e2e4", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", 0x823c9b50fd114196ULL},
    {"e2e4 d7d5", "rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2", 0x0756b94461c50fb0ULL},
    {"e2e4 d7d5 e4e5", "rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 2", 0x662fafb965db29d4ULL},
    {"e2e4 d7d5 e4e5 f7f5", "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
     0x22a48b5a8e47ff78ULL},
    {"e2e4 d7d5 e4e5 f7f5 e1e2", "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPPKPPP/RNBQ1BNR b kq - 0 3",
     0x652a607ca3f242c1ULL},
    {"e2e4 d7d5 e4e5 f7f5 e1e2 e8f7", "rnbq1bnr/ppp1pkpp/8/3pPp2/8/8/PPPPKPPP/RNBQ1BNR w - - 0 4",
     0x00fdd303c946bdd9ULL},
    {"a2a4 b7b5 h2h4 b5b4 c2c4", "rnbqkbnr/p1pppppp/8/8/PpP4P/8/1P1PPPP1/RNBQKBNR b KQkq c3 0 3",
     0x3c8123ea7b067637ULL},
    {"a2a4 b7b5 h2h4 b5b4 c2c4 b4c3 a1a3", "rnbqkbnr/p1pppppp/8/8/P6P/R1p5/1P1PPPP1/1NBQKBNR b Kkq - 0 4",
     0x5c3f9b829b279560ULL},
};

TEST(PolyglotKey, MatchesThePublishedKeys) {
    for (const KeyCase& c : KeyCases) {
        // The key is computed straight from the parsed FEN.
        EXPECT_EQ(polyglotKey(positionFromFen(c.fen)), c.key) << c.fen;

        // The same position reached by playing the moves.
        ChessPosition p = positionFromFen(StartFen);
        // Replaying the moves checks that the castling rights and en passant square left by
        // makeMove give the same key as the parsed FEN.
        std::istringstream words(c.moves);
        for (std::string word; words >> word;) playText(p, word);
        EXPECT_EQ(polyglotKey(p), c.key) << "after " << c.moves;
    }
}

TEST(PolyglotKey, CountsEnPassantOnlyWithACapturingPawnBeside) {
    // After 1.e4 no black pawn stands beside e4: same key with or without the e3 square.
    EXPECT_EQ(polyglotKey(positionFromFen("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1")),
              polyglotKey(positionFromFen("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1")));
    // A white pawn on f5 beside the black pawn that went e7e5: the e-file term enters.
    const uint64_t with = polyglotKey(positionFromFen("4k3/8/8/4pP2/8/8/8/4K3 w - e6 0 1"));
    // The two keys differ only by the en passant term, so their XOR must be the random number for
    // the e-file, index 4.
    const uint64_t without = polyglotKey(positionFromFen("4k3/8/8/4pP2/8/8/8/4K3 w - - 0 1"));
    EXPECT_EQ(with ^ without, PolyglotRandom64[PolyglotEnPassantBase + 4]);
    // A pawn on the a-file and h-file edges looks only inward.
    EXPECT_EQ(polyglotKey(positionFromFen("4k3/8/8/pP6/8/8/8/4K3 w - a6 0 1")) ^
                  polyglotKey(positionFromFen("4k3/8/8/pP6/8/8/8/4K3 w - - 0 1")),
              PolyglotRandom64[PolyglotEnPassantBase + 0]);
    // The black pawn on h5 has only g5 beside it, and g5 is empty; the white pawn on a5 is not
    // next to it, so the h6 square adds nothing.
    EXPECT_EQ(polyglotKey(positionFromFen("4k3/8/8/P6p/8/8/8/4K3 w - h6 0 1")),
              polyglotKey(positionFromFen("4k3/8/8/P6p/8/8/8/4K3 w - - 0 1")));
    // A black pawn of the wrong rank does not count.
    EXPECT_EQ(polyglotKey(positionFromFen("4k3/8/8/8/3P4/4p3/8/4K3 b - d3 0 1")),
              polyglotKey(positionFromFen("4k3/8/8/8/3P4/4p3/8/4K3 b - - 0 1")));
}

// ------------------------------------------------------------- book moves

struct ConversionCase {
    const char* fen;
    // The book move text, in the form bookMove reads.
    const char* bookText;
    const char* expectedText;  // the engine move, from-square and to-square
    // Whether the converted move carries the castle flag.
    bool castle;
    bool enPassant;
    // The engine piece the move promotes to, or 0 for none.
    int promotion;
};

// Castling appears in both spellings, the king's two-square step and king onto rook. Both must map
// to the engine's king-onto-rook move. The other rows cover en passant for each side, a push and a
// normal capture next to an en passant square, every promotion piece, and a plain knight move.
const ConversionCase ConversionCases[] = {
    {"r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1", "e1g1", "e1h1", true, false, 0},
    {"r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1", "e1h1", "e1h1", true, false, 0},
    {"r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1", "e1c1", "e1a1", true, false, 0},
    {"r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1", "e1a1", "e1a1", true, false, 0},
    {"r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R b KQkq - 0 1", "e8c8", "e8a8", true, false, 0},
    {"r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R b KQkq - 0 1", "e8a8", "e8a8", true, false, 0},
    {"r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R b KQkq - 0 1", "e8g8", "e8h8", true, false, 0},
    {"r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R b KQkq - 0 1", "e8h8", "e8h8", true, false, 0},
    {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", "e5f6", "e5f6", false, true, 0},
    {"rnbqkbnr/p1pppppp/8/8/PpP4P/8/1P1PPPP1/RNBQKBNR b KQkq c3 0 3", "b4c3", "b4c3", false, true, 0},
    {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", "e5e6", "e5e6", false, false, 0},
    {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8q", "a7a8", false, false, Queen},
    {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7b8n", "a7b8", false, false, Knight},
    {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7b8b", "a7b8", false, false, Bishop},
    {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8r", "a7a8", false, false, Rook},
    {"4k3/8/8/8/8/8/p7/1N2K3 b - - 0 1", "a2b1q", "a2b1", false, false, Queen},
    {"rnbqkbnr/pppp1ppp/8/4p3/3P4/8/PPP1PPPP/RNBQKBNR w KQkq e6 0 2", "d4e5", "d4e5", false, false, 0},
    {StartFen, "g1f3", "g1f3", false, false, 0},
};

TEST(PolyglotMove, ConvertsToTheGeneratedMove) {
    for (const ConversionCase& c : ConversionCases) {
        const ChessPosition p = positionFromFen(c.fen);
        // The 16-bit book move holds only squares and a promotion code, so the piece, capture and
        // castle information must come from the position.
        const ChessMove m = polyglotToMove(p, bookMove(c.bookText));
        const std::string what = std::string(c.bookText) + " in " + c.fen;
        EXPECT_EQ(moveFrom(m), squareOf(c.expectedText)) << what;
        EXPECT_EQ(moveTo(m), squareOf(c.expectedText + 2)) << what;
        EXPECT_EQ(moveIsCastle(m), c.castle) << what;
        EXPECT_EQ(moveIsEnPassant(m), c.enPassant) << what;
        EXPECT_EQ(movePromotion(m), c.promotion) << what;
        if (c.castle) {
            // Castling stored as king onto rook must not count the side's own rook on the
            // to-square as a captured piece.
            EXPECT_EQ(moveCaptured(m), NoPiece) << what;
        }
        if (c.enPassant) {
            // The to-square of an en passant capture is empty, yet the move must record a captured
            // pawn.
            EXPECT_EQ(moveCaptured(m), Pawn) << what;
        }
        EXPECT_TRUE(isLegal(p, m)) << what;  // all 32 bits equal a generated move
    }
}

// A conversion always yields some move; for text that fits no position, that move must match none
// of the legal moves.
TEST(PolyglotMove, MovesThatDoNotFitMatchNoLegalMove) {
    const ChessPosition start = positionFromFen(StartFen);
    EXPECT_FALSE(isLegal(start, polyglotToMove(start, bookMove("e3e4"))));  // empty from-square
    EXPECT_FALSE(isLegal(start, polyglotToMove(start, bookMove("e7e5"))));  // the other side's pawn
    // Knight and bishop still stand on g1 and f1 in the start position.
    EXPECT_FALSE(isLegal(start, polyglotToMove(start, bookMove("e1g1"))));  // castling through pieces

    // Promotion codes 5 to 7 mean no promotion, which a pawn on the seventh cannot do.
    const ChessPosition p = positionFromFen("1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1");
    // bookMove cannot produce codes 5 to 7, so they are OR-ed into bits 12-14 directly.
    for (int code = 5; code <= 7; ++code) {
        const ChessMove m = polyglotToMove(p, uint16_t(bookMove("a7a8") | code << 12));
        EXPECT_EQ(movePromotion(m), NoPiece);
        EXPECT_FALSE(isLegal(p, m));
    }
}

// ------------------------------------------------------------------ files

struct TestEntry {
    // One 16-byte book record. learn defaults to 0, so entries can be written as {key, move,
    // weight}.
    uint64_t key;
    uint16_t move;
    uint16_t weight;
    uint32_t learn = 0;
};

void putBigEndian(std::string& out, uint64_t value, int bytes) {
    // Writes the most significant byte first: the value 0x1234 with 2 bytes appends 0x12 and then
    // 0x34.
    for (int i = bytes - 1; i >= 0; --i) out.push_back(char((value >> (8 * i)) & 0xFF));
}

// Concatenates the records in the order given, without sorting. Tests that need an ordered book go
// through writeBook.
std::string encode(const std::vector<TestEntry>& entries) {
    std::string bytes;
    for (const TestEntry& e : entries) {
        putBigEndian(bytes, e.key, 8);
        putBigEndian(bytes, e.move, 2);
        putBigEndian(bytes, e.weight, 2);
        putBigEndian(bytes, e.learn, 4);
    }
    return bytes;
}

// A scratch folder for book files, removed afterwards.
class BookFiles : public ::testing::Test {
   protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The folder name joins the process id and the test name, so concurrent test processes and
        // different tests never share a folder. Anything left by an earlier run is removed before
        // the folder is created.
        dir = std::filesystem::temp_directory_path() /
              ("velmar-book-" + std::to_string(::getpid()) + "-" + info->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::string write(const std::string& name, const std::string& bytes) {
        const std::string path = (dir / name).string();
        // The temporary stream is flushed and closed at the end of the statement, so the file is
        // complete when the path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::string writeBook(const std::string& name, std::vector<TestEntry> entries) {
        // Entries are taken by value, so sorting leaves the caller's list alone. The stable sort
        // orders by key, and entries that share a key keep their given order; that order decides
        // listings and the first-entry fallback of the pick.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const TestEntry& a, const TestEntry& b) { return a.key < b.key; });
        return write(name, encode(entries));
    }

    std::filesystem::path dir;
};

const ChessPosition& startPosition() {
    // Built once, on the first call, and shared by every test.
    static const ChessPosition p = positionFromFen(StartFen);
    return p;
}

// The same value as the example key of the start position in KeyCases.
const uint64_t StartKey = 0x463b96181691fc9cULL;

TEST_F(BookFiles, ReadsEntriesBigEndian) {
    ChessOpeningBook book;
    // Every byte of the key differs, so any byte-order mistake shows. learn is all ones, and move
    // and weight must come out unchanged next to it.
    const std::string path = write("one.bin", encode({{0x0102030405060708ULL, 0x1234, 0xABCD, 0xFFFFFFFF}}));
    ASSERT_TRUE(book.open(path));
    EXPECT_EQ(book.getEntryCount(), 1u);
    ChessBookEntry e;
    ASSERT_TRUE(book.readEntry(0, e));
    EXPECT_EQ(e.key, 0x0102030405060708ULL);
    EXPECT_EQ(e.move, 0x1234);
    EXPECT_EQ(e.weight, 0xABCD);
    // Index 1 lies past the single record.
    EXPECT_FALSE(book.readEntry(1, e));
}

TEST_F(BookFiles, EmptyAndShortFilesOpenWithoutEntries) {
    // Zero bytes, and 15 bytes, which is one short of a record.
    for (const std::string& bytes : {std::string(), std::string(15, 'x')}) {
        ChessOpeningBook book;
        ASSERT_TRUE(book.open(write("short.bin", bytes)));
        EXPECT_EQ(book.getEntryCount(), 0u);
        EXPECT_EQ(book.pickMove(startPosition()), NoMove);
        std::ostringstream out;
        book.printMoves(startPosition(), out);
        EXPECT_EQ(out.str(), "");
    }
}

TEST_F(BookFiles, TruncatedLastEntryIsIgnored) {
    std::string bytes = encode({{1, bookMove("a2a3"), 1}, {StartKey, bookMove("e2e4"), 1}});
    // Eleven bytes of a third record make 43 bytes in all, which hold 2 whole entries. The partial
    // d2d4 record has weight 1000; had it been read, the 20 picks would not all be e2e4.
    bytes += encode({{StartKey, bookMove("d2d4"), 1000}}).substr(0, 11);
    ChessOpeningBook book;
    ASSERT_TRUE(book.open(write("truncated.bin", bytes)));
    EXPECT_EQ(book.getEntryCount(), 2u);
    ChessBookEntry e;
    EXPECT_FALSE(book.readEntry(2, e));
    for (int i = 0; i < 20; ++i) EXPECT_EQ(book.pickMove(startPosition()), makeMove(12, 28, Pawn));
}

TEST_F(BookFiles, OpensOnlyRegularFiles) {
    ChessOpeningBook book;
    EXPECT_FALSE(book.open(dir.string()));  // a directory
    EXPECT_FALSE(book.isOpen());
    EXPECT_FALSE(book.open((dir / "missing.bin").string()));
    EXPECT_FALSE(book.open(""));

    // A pipe would block the open until a writer comes.
    const std::string fifo = (dir / "pipe.bin").string();
    // Mode 0600 gives the owner read and write.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The open runs on another thread, because if it blocked it would hang the test itself.
    auto opened = std::async(std::launch::async, [&] { return book.open(fifo); });
    if (opened.wait_for(std::chrono::seconds(5)) == std::future_status::timeout) {
        // A reader is already waiting in open, so a non-blocking open for writing succeeds and
        // lets both opens return.
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);  // releases the blocked open
        opened.wait();
        ::close(writer);
        FAIL() << "opening a pipe blocked";
    }
    EXPECT_FALSE(opened.get());
    EXPECT_FALSE(book.isOpen());
    EXPECT_EQ(book.pickMove(startPosition()), NoMove);
}

TEST_F(BookFiles, ReopeningSwitchesOrClosesTheBook) {
    const std::string first = writeBook("first.bin", {{StartKey, bookMove("e2e4"), 1}});
    // The extra key gives the second book a different entry count, which shows the count is read
    // afresh on each open.
    const std::string second = writeBook("second.bin", {{StartKey, bookMove("d2d4"), 1}, {StartKey + 1, 0, 1}});
    ChessOpeningBook book;
    ASSERT_TRUE(book.open(first));
    EXPECT_EQ(book.pickMove(startPosition()), makeMove(12, 28, Pawn));
    ASSERT_TRUE(book.open(second));
    EXPECT_EQ(book.getEntryCount(), 2u);
    EXPECT_EQ(book.pickMove(startPosition()), makeMove(11, 27, Pawn));
    // A failed open closes the previous book instead of keeping it.
    EXPECT_FALSE(book.open((dir / "missing.bin").string()));
    EXPECT_FALSE(book.isOpen());
    EXPECT_EQ(book.pickMove(startPosition()), NoMove);
}

TEST_F(BookFiles, FindsKeysAtBothEndsAndMissesAbsentOnes) {
    std::vector<TestEntry> entries;
    // Fifty keys just below the start key and fifty just above it, none equal, so the lookup must
    // miss.
    for (uint64_t k = 1; k <= 50; ++k) entries.push_back({StartKey - k, bookMove("a2a3"), 1});
    for (uint64_t k = 1; k <= 50; ++k) entries.push_back({StartKey + k, bookMove("h2h3"), 1});

    ChessOpeningBook book;
    ASSERT_TRUE(book.open(writeBook("absent.bin", entries)));
    EXPECT_EQ(book.pickMove(startPosition()), NoMove);

    std::vector<TestEntry> first = entries, last = entries;
    // first keeps only the keys above, so after sorting the start key is the first record. last
    // keeps only the keys below, so after sorting it is the last record.
    first.erase(first.begin(), first.begin() + 50);
    first.push_back({StartKey, bookMove("e2e4"), 1});
    last.resize(50);
    last.push_back({StartKey, bookMove("e2e4"), 1});
    for (const auto& list : {first, last}) {
        ASSERT_TRUE(book.open(writeBook("ends.bin", list)));
        EXPECT_EQ(book.pickMove(startPosition()), makeMove(12, 28, Pawn));
    }
}

TEST_F(BookFiles, FailedReadDoesNotSpoilLaterLookups) {
    std::vector<TestEntry> entries;
    // Keys run from StartKey - 64 to StartKey - 1, then StartKey, so after sorting the start entry
    // is record 64, the last one.
    for (uint64_t k = 0; k < 64; ++k) entries.push_back({StartKey - 64 + k, bookMove("a2a3"), 1});
    entries.push_back({StartKey, bookMove("e2e4"), 1});
    const std::string path = writeBook("shrinking.bin", entries);

    ChessOpeningBook book;
    ASSERT_TRUE(book.open(path));
    // The file loses its tail while open: reads there fail...
    std::filesystem::resize_file(path, 16 * 40);
    ChessBookEntry e;
    EXPECT_FALSE(book.readEntry(64, e));
    EXPECT_EQ(book.pickMove(startPosition()), NoMove);
    // ...but entries that are still there read normally afterwards.
    ASSERT_TRUE(book.readEntry(3, e));
    // Record 3 holds StartKey - 64 + 3.
    EXPECT_EQ(e.key, StartKey - 61);
    // And once the file is whole again the position is found.
    std::ofstream(path, std::ios::binary) << encode(entries);
    EXPECT_EQ(book.pickMove(startPosition()), makeMove(12, 28, Pawn));
}

// Exact chance of each entry under the draw rule: each weighted entry draws
// 0..w uniformly, the largest draw above all earlier ones wins, else the first.
std::vector<double> exactShares(const std::vector<int>& weights) {
    std::vector<double> shares(weights.size(), 0.0);
    std::vector<int> draws(weights.size(), 0);
    double total = 0;
    // Enumerates every combination of draws depth-first. Each draw of entry i carries chance
    // 1/(w+1). Zero-weight entries draw nothing and can never win a comparison.
    std::function<void(size_t, double)> walk = [&](size_t i, double chance) {
        if (i == weights.size()) {
            // When every draw is 0, best stays 0 and the first entry wins, whatever its weight.
            // For weights {1, 3}, entry 1 wins 5 of the 8 equally likely pairs, when its draw
            // beats entry 0's, so the shares are 3/8 and 5/8.
            size_t chosen = 0;
            int best = 0;
            for (size_t j = 0; j < weights.size(); ++j)
                if (weights[j] != 0 && draws[j] > best) best = draws[j], chosen = j;
            shares[chosen] += chance;
            total += chance;
            return;
        }
        if (weights[i] == 0) {
            draws[i] = 0;
            walk(i + 1, chance);
            return;
        }
        for (int r = 0; r <= weights[i]; ++r) {
            draws[i] = r;
            walk(i + 1, chance / (weights[i] + 1));
        }
    };
    walk(0, 1.0);
    return shares;
}

TEST_F(BookFiles, WeightedChoiceFollowsTheDrawRule) {
    const char* moves[] = {"e2e4", "d2d4", "c2c4", "g1f3"};
    const std::vector<std::vector<int>> weightSets = {{1, 3}, {3, 1}, {2, 2, 2}, {0, 5, 0, 1}, {10, 0, 1, 4}};
    for (const std::vector<int>& weights : weightSets) {
        // Neighbours one key below and one key above, each with weight 9, must never be picked.
        std::vector<TestEntry> entries = {{StartKey - 1, bookMove("a2a3"), 9}, {StartKey + 1, bookMove("h2h3"), 9}};
        std::vector<ChessMove> expectedMoves;
        for (size_t i = 0; i < weights.size(); ++i) {
            entries.push_back({StartKey, bookMove(moves[i]), uint16_t(weights[i])});
            expectedMoves.push_back(polyglotToMove(startPosition(), bookMove(moves[i])));
        }
        ChessOpeningBook book;
        ASSERT_TRUE(book.open(writeBook("weights.bin", entries)));
        // A fixed seed makes the counts repeatable from run to run.
        book.seedRandom(12345);

        const int picks = 20000;
        std::map<ChessMove, int> counts;
        for (int i = 0; i < picks; ++i) counts[book.pickMove(startPosition())]++;

        const std::vector<double> shares = exactShares(weights);
        int seen = 0;
        for (size_t i = 0; i < weights.size(); ++i) {
            const double share = double(counts[expectedMoves[i]]) / picks;
            // 0.015 leaves room for sampling noise in 20000 picks around the exact share.
            EXPECT_NEAR(share, shares[i], 0.015) << "entry " << i << " of weights set " << weights.size();
            seen += counts[expectedMoves[i]];
        }
        EXPECT_EQ(seen, picks);  // nothing from the neighbouring keys
    }
}

TEST_F(BookFiles, WeightZeroEntriesOnlyWhenNothingElse) {
    ChessOpeningBook book;
    // Both weights are 0, so the pick falls back to the first entry, d2d4, every time.
    ASSERT_TRUE(book.open(writeBook("zero.bin", {{StartKey, bookMove("d2d4"), 0}, {StartKey, bookMove("e2e4"), 0}})));
    for (int i = 0; i < 50; ++i) EXPECT_EQ(book.pickMove(startPosition()), makeMove(11, 27, Pawn));

    std::ostringstream out;
    book.printMoves(startPosition(), out);
    // A position whose weights are all zero lists as not found, while an absent position prints
    // nothing.
    EXPECT_EQ(out.str(), "not found\n");

    // 65535, the largest 16-bit weight, against 0; the seed keeps the 50 picks repeatable.
    ASSERT_TRUE(book.open(writeBook("max.bin", {{StartKey, bookMove("d2d4"), 0}, {StartKey, bookMove("e2e4"), 65535}})));
    book.seedRandom(1);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(book.pickMove(startPosition()), makeMove(12, 28, Pawn));
}

TEST_F(BookFiles, ListsMovesWithShares) {
    ChessOpeningBook book;
    ASSERT_TRUE(book.open(writeBook("list.bin", {{StartKey, bookMove("e2e4"), 2},
                                                 {StartKey, bookMove("c2c4"), 0},
                                                 {StartKey, bookMove("g1f3"), 6}})));
    std::ostringstream out;
    book.printMoves(startPosition(), out);
    // Zero-weight c2c4 is left out, and the shares use the sum of the weights shown: 2/8 = 25 %
    // and 6/8 = 75 %. Moves are padded to a fixed width, weights to nine characters, and non-pawn
    // moves carry their piece letter.
    EXPECT_EQ(out.str(),
              "   e2-e4 =         2 (25.00 %)\n"
              "  Ng1-f3 =         6 (75.00 %)\n");

    std::ostringstream absent;
    book.printMoves(positionFromFen("4k3/8/8/8/8/8/8/4K3 w - - 0 1"), absent);
    EXPECT_EQ(absent.str(), "");
}

// Over 2^28 entries (4 GB, sparse): byte offsets beyond 2^32.
TEST_F(BookFiles, SearchesBooksBeyondFourGigabytes) {
    // (2^28 + 3) records of 16 bytes make 2^32 + 48 bytes, so the offset of the last record needs
    // more than 32 bits.
    const uint64_t count = (uint64_t(1) << 28) + 3;
    const std::string path = (dir / "huge.bin").string();
    {
        std::ofstream out(path, std::ios::binary);
        // Seeking past the end leaves a hole that the file system can keep sparse; only the last
        // record is actually written.
        out.seekp(std::streamoff((count - 1) * 16));
        out << encode({{StartKey, bookMove("e2e4"), 1}});
        // If the stream failed, the test is skipped rather than failed.
        if (!out) GTEST_SKIP() << "no room for a sparse 4 GB file";
    }
    ChessOpeningBook book;
    ASSERT_TRUE(book.open(path));
    EXPECT_EQ(book.getEntryCount(), count);
    EXPECT_EQ(book.pickMove(startPosition()), makeMove(12, 28, Pawn));
}

// ------------------------------------------------------------ a real book

std::unordered_map<uint64_t, std::vector<ChessBookEntry>> readWholeBook(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::unordered_map<uint64_t, std::vector<ChessBookEntry>> byKey;
    // Only whole 16-byte records are read, and the 4-byte learn field at offsets 12-15 is not
    // used.
    for (size_t at = 0; at + 16 <= bytes.size(); at += 16) {
        auto byte = [&](size_t i) { return uint64_t(uint8_t(bytes[at + i])); };
        ChessBookEntry e;
        // The key is big-endian: each new byte shifts in below the earlier ones.
        for (int i = 0; i < 8; ++i) e.key = e.key << 8 | byte(i);
        e.move = uint16_t(byte(8) << 8 | byte(9));
        e.weight = uint16_t(byte(10) << 8 | byte(11));
        // Entries that share a key keep their order in the file.
        byKey[e.key].push_back(e);
    }
    return byKey;
}

TEST(RealBook, StartPositionEntries) {
    VELMAR_REQUIRE_SHARED_FILE(path, "books/performance.bin");
    ChessOpeningBook book;
    ASSERT_TRUE(book.open(path));
    // The record count of the shared book, so a different file fails here first.
    EXPECT_EQ(book.getEntryCount(), 92954u);

    std::ostringstream out;
    book.printMoves(startPosition(), out);
    EXPECT_EQ(out.str(),
              "   e2-e4 =         1 (33.33 %)\n"
              "   d2-d4 =         1 (33.33 %)\n"
              "   c2-c4 =         1 (33.33 %)\n");

    std::set<ChessMove> picked;
    book.seedRandom(7);
    // The three moves have equal weight, so 200 seeded picks are expected to hit each of them.
    for (int i = 0; i < 200; ++i) picked.insert(book.pickMove(startPosition()));
    EXPECT_EQ(picked, (std::set<ChessMove>{makeMove(12, 28, Pawn), makeMove(11, 27, Pawn), makeMove(10, 26, Pawn)}));
}

// Walks every position of the book reachable from the start: each entry found
// by a linear scan must be a legal move once converted, and the book's own
// lookup must pick one of them.
TEST(RealBook, EveryReachableEntryConvertsToALegalMove) {
    VELMAR_REQUIRE_SHARED_FILE(path, "books/performance.bin");
    const auto byKey = readWholeBook(path);
    ChessOpeningBook book;
    ASSERT_TRUE(book.open(path));

    // A depth-first walk with an explicit stack. Keys go into visited when they are pushed, so
    // each book position is expanded only once.
    std::vector<ChessPosition> todo = {startPosition()};
    std::set<uint64_t> visited = {polyglotKey(startPosition())};
    int castles[2] = {0, 0}, promotions = 0, enPassants = 0, positions = 0;
    while (!todo.empty()) {
        ChessPosition p = todo.back();
        todo.pop_back();
        const uint64_t key = polyglotKey(p);
        const auto found = byKey.find(key);
        // Only the start position and positions whose key is in the book are pushed, so a miss
        // here means the book lacks the start position.
        ASSERT_NE(found, byKey.end());
        ++positions;

        const std::vector<ChessMove> legal = legalMoves(p);
        std::set<ChessMove> bookMoves;
        for (const ChessBookEntry& e : found->second) {
            const ChessMove m = polyglotToMove(p, e.move);
            ASSERT_NE(std::find(legal.begin(), legal.end(), m), legal.end())
                << "book move " << std::hex << e.move << " for key " << key;
            bookMoves.insert(m);
            // Castles are counted per side, so the checks at the end see castling by both colours
            // converted.
            if (moveIsCastle(m)) castles[p.sideToMove]++;
            if (movePromotion(m)) promotions++;
            if (moveIsEnPassant(m)) enPassants++;

        }
        // The book's own lookup must agree with the linear parse of the file.
        EXPECT_TRUE(bookMoves.count(book.pickMove(p))) << "key " << std::hex << key;

        // Books often keep the moves of one side only: go on through every
        // legal move that leads to a position of the book.
        for (const ChessMove m : legal) {
            ChessUndoInfo undo;
            p.makeMove(m, undo);
            const uint64_t next = polyglotKey(p);
            // Only positions whose key is in the book are followed, and each key is followed once.
            if (byKey.count(next) && visited.insert(next).second) todo.push_back(p);
            p.unmakeMove(m, undo);
        }
    }
    EXPECT_GT(positions, 1000);
    EXPECT_GT(castles[White], 0);
    EXPECT_GT(castles[Black], 0);
    std::printf("book walk: %d positions, castling %d/%d, promotions %d, en passant %d\n", positions,
                castles[White], castles[Black], promotions, enPassants);
}

}  // namespace
