/*
 * Reads PolyGlot book entries straight from the file and turns them into engine moves. polyglotKey
 * combines the pieces, castling rights, a usable en-passant file and the side to move into the key
 * the book is sorted by. lowerBound binary-searches the file for that key through readEntry, and
 * pickMove and printMoves then scan the run of entries that share it. A successful open must come
 * first: it sets entryCount and seeds the generator that pickMove draws from.
 */
#include "search/book.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <limits>
#include <vector>

#include "board/movetext.h"

namespace Velmar {

namespace {

// Bytes are taken most significant first: count 2 with bytes 1 and 2 gives 258.
uint64_t readBigEndian(const unsigned char* bytes, int count) {
    uint64_t value = 0;
    for (int i = 0; i < count; ++i) value = (value << 8) | bytes[i];
    return value;
}

// Book piece kind: black pawn 0, white pawn 1 ... white king 11.
int polyglotKind(int type, int colour) { return 2 * (type - 1) + (colour == White ? 1 : 0); }

}  // namespace

// ------------------------------------------------------------------ keys

uint64_t polyglotKey(const ChessPosition& position) {
    // Each occupied square XORs the key at index 64 * kind + square; for example, a white pawn
    // (kind 1) on board index 12 uses entry 76.
    uint64_t key = 0;
    for (int s = 0; s < 64; ++s) {
        const int type = position.board[s];
        // Values outside Pawn..King mark empty squares, which add nothing.
        if (type < Pawn || type > King) continue;
        // Colour comes from White's occupancy bit alone, so any piece not in it counts as Black.
        const int colour = (position.occupiedBy[White] >> s) & 1 ? White : Black;
        key ^= PolyglotRandom64[64 * polyglotKind(type, colour) + s];
    }

    const int rights = position.castlingRights;
    if (rights & CastleWhiteKingSide) key ^= PolyglotRandom64[PolyglotCastleBase + 0];
    if (rights & CastleWhiteQueenSide) key ^= PolyglotRandom64[PolyglotCastleBase + 1];
    if (rights & CastleBlackKingSide) key ^= PolyglotRandom64[PolyglotCastleBase + 2];
    if (rights & CastleBlackQueenSide) key ^= PolyglotRandom64[PolyglotCastleBase + 3];

    // The en-passant file counts only when a pawn of the side to move stands
    // beside the pawn that has just advanced two squares.
    if (position.epFile >= 1 && position.epFile <= 8) {
        // epFile runs 1..8, with 0 meaning no en-passant file; file is that value made 0-based.
        const int file = position.epFile - 1;
        const int us = position.sideToMove == White ? White : Black;
        // The capturing pawns stand on rank index 4 for White and rank index 3 for Black.
        const int rank = us == White ? 4 : 3;
        Bitboard beside = 0;
        // An edge file has only one neighbour, so an a-file target checks only the b-file.
        if (file > 0) beside |= Bitboard(1) << makeSquare(file - 1, rank);
        if (file < 7) beside |= Bitboard(1) << makeSquare(file + 1, rank);
        if (position.pieces[us][Pawn] & beside) key ^= PolyglotRandom64[PolyglotEnPassantBase + file];
    }

    // Only White to move adds the turn key; Black to move leaves the key as it is.
    if (position.sideToMove == White) key ^= PolyglotRandom64[PolyglotTurn];
    return key;
}

// ------------------------------------------------------------- book moves

ChessMove polyglotToMove(const ChessPosition& position, uint16_t bookMove) {
    // The bit fields are to-file in bits 0-2, to-rank in 3-5, from-file in 6-8, from-rank in 9-11
    // and the promotion code in 12-14.
    const int to = makeSquare(bookMove & 7, (bookMove >> 3) & 7);
    const int from = makeSquare((bookMove >> 6) & 7, (bookMove >> 9) & 7);
    const int promotion = PolyglotPromotion[(bookMove >> 12) & 7];
    const int piece = position.board[from];
    const bool white = position.sideToMove == White;

    // A king leaving its home square for the g or h file of its back rank (e1g1 or e1h1) becomes a
    // castle onto the h-file corner; c or a becomes a castle onto the a-file corner. Every other
    // king move falls through to the plain move.
    if (piece == King) {
        const int home = white ? makeSquare(4, 0) : makeSquare(4, 7);
        const int backRank = white ? 0 : 7;
        if (from == home && rankOf(to) == backRank) {
            const int file = fileOf(to);
            if (file == 6 || file == 7)  // king side, g or h file
                return makeMove(from, makeSquare(7, backRank), King) | MoveCastleFlag;
            if (file == 2 || file == 0)  // queen side, c or a file
                return makeMove(from, makeSquare(0, backRank), King) | MoveCastleFlag;
        }
    }

    // A pawn reaching the square behind the en-passant file is a capture of a pawn; that square is
    // on rank index 5 when White moves and rank index 2 when Black moves.
    if (piece == Pawn && position.epFile != 0) {
        const int target = makeSquare(position.epFile - 1, white ? 5 : 2);
        if (to == target) return makeMove(from, to, Pawn, Pawn, promotion) | MoveEnPassantFlag;
    }

    return makeMove(from, to, piece, position.board[to], promotion);
}

// ------------------------------------------------------------------ file

ChessOpeningBook::~ChessOpeningBook() {
    if (file.is_open()) file.close();
}

// Four 32-bit words come from random_device; if constructing or drawing from it throws, the low
// and high halves of the steady and wall clocks fill the same four words.
void ChessOpeningBook::seedFromDevice() {
    uint32_t seeds[4];
    try {
        std::random_device device;
        for (uint32_t& s : seeds) s = device();
    } catch (...) {
        // No entropy source: fall back on the clock, book choices still vary.
        const uint64_t now = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
        const uint64_t wall = uint64_t(std::chrono::system_clock::now().time_since_epoch().count());
        seeds[0] = uint32_t(now);
        seeds[1] = uint32_t(now >> 32);
        seeds[2] = uint32_t(wall);
        seeds[3] = uint32_t(wall >> 32);
    }
    // seed_seq spreads the four words over the whole generator state.
    std::seed_seq sequence(std::begin(seeds), std::end(seeds));
    rng.seed(sequence);
}

bool ChessOpeningBook::open(const std::string& name) {
    if (file.is_open()) file.close();
    // Clears error flags left by an earlier failed open or read, so the new book starts with a
    // usable stream.
    file.clear();

    // Opening a pipe would block and a directory is no book: regular files only.
    std::error_code error;
    // A filesystem error rejects the name just as a non-regular file does; failbit is then left
    // set on the closed stream.
    if (!std::filesystem::is_regular_file(name, error) || error) {
        file.setstate(std::ios::failbit);
        return false;
    }

    file.open(name, std::ios::in | std::ios::binary);
    if (!file.is_open()) return false;

    // A failed size query must not turn into a huge entry count.
    file.seekg(0, std::ios::end);
    // Checking fail first keeps a failed seek from producing a size; tellg would report -1 anyway.
    const std::streamoff size = file.fail() ? std::streamoff(-1) : std::streamoff(file.tellg());
    if (size < 0) {
        file.close();
        file.setstate(std::ios::failbit);
        return false;
    }
    // Clears any flag the size query set, so readEntry's seeks start from a good state.
    file.clear();

    // Bytes beyond the last whole entry (a truncated file) are ignored.
    entryCount = uint64_t(size) / PolyglotEntrySize;
    // Each open reseeds from the device, so a seedRandom call must come after open to take effect.
    seedFromDevice();
    return true;
}

bool ChessOpeningBook::readEntry(uint64_t index, ChessBookEntry& out) {
    if (!file.is_open() || index >= entryCount) return false;
    // maxIndex keeps index * 16 within streamoff.
    constexpr uint64_t maxIndex = uint64_t(std::numeric_limits<std::streamoff>::max()) / PolyglotEntrySize;
    if (index > maxIndex) return false;

    unsigned char bytes[PolyglotEntrySize];
    file.seekg(std::streamoff(index * PolyglotEntrySize), std::ios::beg);
    file.read(reinterpret_cast<char*>(bytes), PolyglotEntrySize);
    // A short read at the end of the file counts as failure, as does any stream error.
    if (!file || file.gcount() != std::streamsize(PolyglotEntrySize)) {
        // Clear the error so that the next lookup can seek again.
        file.clear();
        return false;
    }
    // The first 12 of the 16 bytes are read: an 8-byte key, a 2-byte move and a 2-byte weight. The
    // last four bytes are not read.
    out.key = readBigEndian(bytes, 8);
    out.move = uint16_t(readBigEndian(bytes + 8, 2));
    out.weight = uint16_t(readBigEndian(bytes + 10, 2));
    return true;
}

// This is a half-open binary search. With keys 3, 5, 5, 9 and key 5: mid 2 gives hi 2, mid 1 gives
// hi 1, mid 0 gives lo 1, so the index is 1. Key 10 gives 4, which is entryCount.
bool ChessOpeningBook::lowerBound(uint64_t key, uint64_t& index) {
    uint64_t lo = 0, hi = entryCount;
    ChessBookEntry entry;
    while (lo < hi) {
        // lo + (hi - lo) / 2 cannot overflow the way lo + hi can.
        const uint64_t mid = lo + (hi - lo) / 2;
        if (!readEntry(mid, entry)) return false;
        if (entry.key < key)
            lo = mid + 1;
        else
            hi = mid;
    }
    index = lo;
    return true;
}

ChessMove ChessOpeningBook::pickMove(const ChessPosition& position) {
    if (!file.is_open() || entryCount == 0) return NoMove;
    const uint64_t key = polyglotKey(position);

    uint64_t first;
    ChessBookEntry entry;
    // An index of entryCount, or a different key there, means the position is not in the book.
    if (!lowerBound(key, first) || first == entryCount) return NoMove;
    if (!readEntry(first, entry) || entry.key != key) return NoMove;

    // Every entry of the key with a weight draws 0..weight; the largest draw
    // wins, ties keep the earlier entry, and without any draw above 0 the
    // first entry of the key is played.
    uint64_t chosen = first;
    // Because best starts at 0, a draw of 0 never replaces the current choice.
    unsigned best = 0;
    for (uint64_t i = first; i < entryCount; ++i) {
        // A read error in the middle of the run gives NoMove rather than a choice from part of the
        // run.
        if (!readEntry(i, entry)) return NoMove;
        if (entry.key != key) break;
        if (entry.weight == 0) continue;
        // The draw includes both ends. With weights 1 and 3, the first entry draws 0 or 1, and the
        // second wins only with a draw above that.
        std::uniform_int_distribution<unsigned> draw(0, entry.weight);
        const unsigned r = draw(rng);
        if (r > best) {
            best = r;
            chosen = i;
        }
    }

    // entry holds the last entry scanned, so the chosen one is read again.
    if (!readEntry(chosen, entry)) return NoMove;
    return polyglotToMove(position, entry.move);
}

// --------------------------------------------------------------- listing

void ChessOpeningBook::printMoves(const ChessPosition& position) { printMoves(position, std::cout); }

void ChessOpeningBook::printMoves(const ChessPosition& position, std::ostream& out) {
    if (!file.is_open()) return;
    const uint64_t key = polyglotKey(position);
    if (entryCount == 0) return;

    uint64_t first;
    ChessBookEntry entry;
    if (!lowerBound(key, first) || first == entryCount) return;
    if (!readEntry(first, entry) || entry.key != key) return;

    struct Line {
        std::string move;
        unsigned weight;
    };
    std::vector<Line> lines;
    int64_t sum = 0;  // many entries of weight 65535 would overflow 32 bits
    for (uint64_t i = first; i < entryCount; ++i) {
        // As in pickMove, the run is scanned from the first entry of the key onward.
        if (!readEntry(i, entry)) return;  // a read error prints nothing at all
        if (entry.key != key) break;
        // Entries of weight 0 are neither listed nor added to the sum.
        if (entry.weight == 0) continue;
        lines.push_back({moveToString(polyglotToMove(position, entry.move)), entry.weight});
        sum += entry.weight;
    }

    // "not found" is printed only when the key exists and all its entries weigh 0; a key absent
    // from the book prints nothing.
    if (sum == 0) {
        out << "not found" << std::endl;
        return;
    }
    for (const Line& line : lines) {
        char share[32];
        // Weights 1 and 3 give a sum of 4 and shares of 25.00 and 75.00.
        std::snprintf(share, sizeof share, "%.2f", line.weight * 100.0 / sum);
        // setw right-aligns the move in 8 columns and the weight in 9.
        out << std::setw(8) << line.move << " = " << std::setw(9) << line.weight << " (" << share << " %)"
            << std::endl;
    }
}

}  // namespace Velmar
