// PolyGlot opening book reader.  The book is read straight from the file
// for every lookup (nothing is cached), so books of any size can be used.
#pragma once

#include <cstdint>
#include <fstream>
#include <iosfwd>
#include <random>
#include <string>

#include "board/position.h"
#include "board/types.h"

namespace Velmar {

inline constexpr int PolyglotRandomCount = 781;
// The published PolyGlot keys: 0-767 pieces, 768-771 castling,
// 772-779 en-passant file, 780 White to move.
extern const uint64_t PolyglotRandom64[PolyglotRandomCount];

inline constexpr int PolyglotCastleBase = 768;
inline constexpr int PolyglotEnPassantBase = 772;
inline constexpr int PolyglotTurn = 780;

// Book promotion codes 0..7 to piece types (none, knight, bishop, rook, queen).
inline constexpr int PolyglotPromotion[8] = {NoPiece, Knight, Bishop, Rook, Queen, NoPiece, NoPiece, NoPiece};

inline constexpr uint64_t PolyglotEntrySize = 16;

// One decoded book entry.
struct ChessBookEntry {
    uint64_t key = 0;
    uint16_t move = 0;
    uint16_t weight = 0;
};

// The PolyGlot key of a position (not the engine's own hash key).
uint64_t polyglotKey(const ChessPosition& position);

// A book move as an engine move for the position.  Castling (written e1g1 or
// e1h1 in books) becomes the king moving onto its corner rook.  A book move
// that does not fit the position gives a word that matches no legal move.
ChessMove polyglotToMove(const ChessPosition& position, uint16_t bookMove);

class ChessOpeningBook {
   public:
    ChessOpeningBook() = default;
    ~ChessOpeningBook();
    ChessOpeningBook(const ChessOpeningBook&) = delete;
    ChessOpeningBook& operator=(const ChessOpeningBook&) = delete;

    // Opens a book file (closing the previous one); true when a book is open.
    // Only regular files are taken: a directory or a pipe is not a book.
    bool open(const std::string& name);
    void close() {
        if (file.is_open()) file.close();
    }
    bool isOpen() const { return file.is_open(); }
    // Entries of the last book opened.
    uint64_t getEntryCount() const { return entryCount; }

    // Reads and decodes entry `index`; false unless all 16 bytes were read.
    bool readEntry(uint64_t index, ChessBookEntry& out);

    // A weighted random book move for the position, or NoMove.
    ChessMove pickMove(const ChessPosition& position);

    // The book moves of the position with their weights and shares, on
    // standard output (or the given stream).
    void printMoves(const ChessPosition& position);
    void printMoves(const ChessPosition& position, std::ostream& out);

    // Fixes the random series (tests, reproducible runs).
    void seedRandom(uint64_t seed) { rng.seed(seed); }

   private:
    // Index of the first entry whose key is not below `key`; false on a read error.
    bool lowerBound(uint64_t key, uint64_t& index);
    void seedFromDevice();

    std::ifstream file;
    std::mt19937_64 rng;
    uint64_t entryCount = 0;
};

}  // namespace Velmar
