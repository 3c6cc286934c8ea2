/*
 * Produces the display texts of a position: boardPicture and positionToFEN both walk ranks 8 down
 * to 1 and files a to h, reading each square's letter through squareLetter, while hashKeyText and
 * evalText format single numbers with snprintf.
 */
#include "tools/position_text.h"

#include <cstdio>

namespace Velmar {

namespace {

const char* const BorderLine = "|---|---|---|---|---|---|---|---|\n";

// The letter of the piece on a square, a blank when it is empty.
char squareLetter(const ChessPosition& position, int square) {
    const int type = position.board[square];
    if (type == NoPiece) return ' ';
    // The colour is not stored in board, so it is read from White's occupancy bit for the square;
    // white letters sit 8 entries further into PieceLetters.
    const bool white = (position.occupiedBy[White] >> square) & 1;
    return PieceLetters[(white ? 8 : 0) + type];
}

}  // namespace

std::string boardPicture(const ChessPosition& position) {
    std::string text = "\n";
    text += BorderLine;
    for (int rank = 7; rank >= 0; --rank) {
        text += '|';
        for (int file = 0; file < 8; ++file) {
            text += ' ';
            text += squareLetter(position, makeSquare(file, rank));
            text += " |";
        }
        text += '\n';
        text += BorderLine;
    }
    text += position.sideToMove == White ? "White to play\n" : "Black to play\n";
    return text;
}

std::string positionToFEN(const ChessPosition& position) {
    std::string fen;
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            const char letter = squareLetter(position, makeSquare(file, rank));
            if (letter == ' ') {
                ++empty;
                continue;
            }
            // A run of empty squares becomes one digit before the next piece, so a rank with one
            // piece on file d gives "3", its letter, then "4" at the rank's end.
            if (empty) fen += char('0' + empty);
            empty = 0;
            fen += letter;
        }
        if (empty) fen += char('0' + empty);
        if (rank) fen += '/';
    }
    fen += position.sideToMove == White ? " w " : " b ";
    const uint8_t rights = position.castlingRights;
    if (rights & CastleWhiteKingSide) fen += 'K';
    if (rights & CastleWhiteQueenSide) fen += 'Q';
    if (rights & CastleBlackKingSide) fen += 'k';
    if (rights & CastleBlackQueenSide) fen += 'q';
    if (!(rights & 15)) fen += '-';
    fen += ' ';
    // epFile counts files from 1, and any value outside 1..8 writes "-"; the target square is on
    // rank 6 when White is to move and on rank 3 otherwise.
    if (position.epFile >= 1 && position.epFile <= 8) {
        fen += char('a' + position.epFile - 1);
        fen += position.sideToMove == White ? '6' : '3';
    } else {
        fen += '-';
    }
    return fen + " " + std::to_string(position.halfmoveClock) + " 1";
}

std::string hashKeyText(uint64_t key) {
    char text[24];
    // The digits are zero-padded to sixteen, so a key of 255 gives 00000000000000ff.
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(key));
    return text;
}

std::string evalText(int score) {
    char text[48];
    std::snprintf(text, sizeof text, "eval = %.2f", score / 100.0);
    return text;
}

}  // namespace Velmar
