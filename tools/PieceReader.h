#pragma once

#include "core/CallLogReader.h"

#include <cstddef>
#include <string_view>

namespace tellaro::logtool {

// What is done with the pieces of a log that a PieceReader reads. Each piece
// is read into a slot (0 to PieceReader::Slots() - 1) that no other piece
// uses until the piece has been taken.
class PieceSink
{
public:
    virtual ~PieceSink() = default;
    // A call of the piece in `slot`, in the order of its lines, on the thread
    // reading the piece (any thread). Its Line counts from the piece's first
    // line; its views point into the log.
    virtual void Call(std::size_t slot, const LoggedCall& call) = 0;
    // After the piece's last call, on the same thread.
    virtual void Finish(std::size_t slot) { (void)slot; }
    // The piece read, on the thread that called PieceReader::Read, in the
    // order of the log, before the piece's unreadable lines are handed over
    // (an exception thrown here names none of them). The slot is free for
    // another piece once they are.
    virtual void Take(std::size_t slot) = 0;
};

// Reads a log with CallLogReader on several threads at once: the log is cut
// into pieces at line ends (LinePieces), each read by the first thread free,
// the calling thread among them, at most Slots() pieces ahead of the first
// one not yet taken. Whatever happens on the other threads, the calling
// thread sees the log as reading it in order would: the pieces taken in
// order, the unreadable lines in order with their line numbers in the log,
// nothing after the zero byte that ends the text.
class PieceReader
{
public:
    // Up to `threads` threads (1: the calling thread alone), pieces of about
    // `pieceSize` bytes.
    PieceReader(const CallLogReader& reader, unsigned threads, std::size_t pieceSize);

    // As many threads as the machine runs at once, pieces small enough that
    // a thread that starts late still takes its share.
    static PieceReader ForThisMachine(const CallLogReader& reader);

    const CallLogReader& Reader() const { return m_reader; }
    unsigned Threads() const { return m_threads; }
    std::size_t Slots() const { return 2 * static_cast<std::size_t>(m_threads); }

    // Reads `log` into `sink`, unreadable lines to `unreadable` on the calling
    // thread. An exception thrown while a piece is read is thrown again here
    // when that piece's turn comes, after the unreadable lines read before
    // it; one thrown by Take or `unreadable` ends the reading at once. Either
    // way every other thread has stopped when Read returns or throws.
    // Returns the lines of the text and where it ended (at its first zero
    // byte, or the log's end).
    CallLogReader::TextRead Read(
        std::string_view log, PieceSink& sink, const CallLogReader::UnreadableSink& unreadable) const;

private:
    const CallLogReader& m_reader;
    unsigned m_threads;
    std::size_t m_pieceSize;
};

} // namespace tellaro::logtool
