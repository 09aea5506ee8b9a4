#include "tools/PieceReader.h"

#include "tools/LinePieces.h"
#include "tools/ThreadGroup.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tellaro::logtool {

namespace {

// 256 KiB: a 50 MB log is two hundred pieces, so that threads the system
// starts late (a few milliseconds on a busy machine) still share the work,
// and the export's buffers of a piece stay small.
constexpr std::size_t PieceSizeForThisMachine = 256 * 1024;
constexpr unsigned MostThreads = 16;

// A piece being read, or read and waiting for its turn; on cache lines of
// its own, as the threads write their slots while they read.
struct alignas(128) Slot
{
    bool read = false;
    CallLogReader::TextRead extent;
    std::vector<UnreadableLogLine> unreadable; // their lines counted from the piece's first
    std::exception_ptr error;
};

// What the threads share; every member but the pieces' contents under `mutex`.
struct Work
{
    const CallLogReader& reader;
    PieceSink& sink;
    const std::vector<std::string_view>& pieces;
    std::vector<Slot> slots;
    std::mutex mutex;
    // Each side is woken only when what it waits for has come: a wake-up
    // costs a switch of threads, on a virtual machine a costly one.
    std::condition_variable pieceRead; // for the calling thread
    std::condition_variable slotFree; // for the other threads
    bool calledWaits = false;
    std::size_t helpersWaiting = 0;
    std::size_t next = 0; // the first piece no thread has begun
    std::size_t taken = 0; // the first piece not yet taken
    bool stop = false;

    // Reads the next piece when there is one and a slot for it: the lock is
    // let go while reading. False when there is nothing to read now.
    bool ReadOne(std::unique_lock<std::mutex>& lock)
    {
        if (stop || next >= pieces.size() || next >= taken + slots.size())
            return false;
        const std::size_t index = next++;
        const std::size_t slotIndex = index % slots.size();
        Slot& slot = slots[slotIndex];
        lock.unlock();
        try {
            slot.extent = reader.Read(
                pieces[index], [&](const LoggedCall& call) { sink.Call(slotIndex, call); },
                [&](const UnreadableLogLine& line) { slot.unreadable.push_back(line); });
            sink.Finish(slotIndex);
        } catch (...) {
            slot.error = std::current_exception();
        }
        lock.lock();
        slot.read = true;
        if (index == taken && calledWaits)
            pieceRead.notify_one();
        return true;
    }

    void Help()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            if (ReadOne(lock))
                continue;
            if (stop || next >= pieces.size())
                return;
            ++helpersWaiting;
            slotFree.wait(lock);
            --helpersWaiting;
        }
    }

    // The calling thread's wait for piece `index`, reading others meanwhile.
    void WaitFor(std::size_t index)
    {
        Slot& slot = slots[index % slots.size()];
        std::unique_lock lock(mutex);
        while (!slot.read) {
            if (ReadOne(lock))
                continue;
            calledWaits = true;
            pieceRead.wait(lock);
            calledWaits = false;
        }
    }

    // Piece `index` taken: its slot is free for another.
    void Free(std::size_t index)
    {
        const std::lock_guard lock(mutex);
        // Its list of lines keeps its memory: the thread that read the
        // piece took it from its own pool, which, given memory back from
        // another thread, returns it to the system, and the system then
        // makes every processor of the process forget those pages.
        Slot& slot = slots[index % slots.size()];
        slot.read = false;
        slot.extent = {};
        slot.unreadable.clear();
        slot.error = nullptr;
        taken = index + 1;
        if (helpersWaiting > 0)
            slotFree.notify_one();
    }
};

// The other threads, stopped and joined however the reading ends.
class Helpers
{
public:
    explicit Helpers(Work& work)
        : m_work(work)
        , m_help([this] { m_work.Help(); })
    { }
    ~Helpers()
    {
        {
            const std::lock_guard lock(m_work.mutex);
            m_work.stop = true;
        }
        m_work.slotFree.notify_all();
    }
    Helpers(const Helpers&) = delete;
    Helpers& operator=(const Helpers&) = delete;

    // Up to `count` threads: where the system starts fewer, the pieces are
    // read by those it started and the calling thread.
    void Start(std::size_t count) { m_threads.Start(count, m_help); }

private:
    Work& m_work;
    const std::function<void()> m_help;
    // Joined once the stop is set, before the function it runs is gone.
    ThreadGroup m_threads;
};

} // namespace

PieceReader::PieceReader(const CallLogReader& reader, unsigned threads, std::size_t pieceSize)
    : m_reader(reader)
    , m_threads(std::clamp(threads, 1u, MostThreads))
    , m_pieceSize(std::max<std::size_t>(pieceSize, 1))
{ }

PieceReader PieceReader::ForThisMachine(const CallLogReader& reader)
{
    return PieceReader(reader, std::max(std::thread::hardware_concurrency(), 1u), PieceSizeForThisMachine);
}

CallLogReader::TextRead PieceReader::Read(
    std::string_view log, PieceSink& sink, const CallLogReader::UnreadableSink& unreadable) const
{
    const std::vector<std::string_view> pieces = LinePieces(log, m_pieceSize);
    Work work { m_reader, sink, pieces, std::vector<Slot>(Slots()), {}, {}, {} };
    Helpers helpers(work);
    helpers.Start(std::min<std::size_t>(m_threads, pieces.size()) - (pieces.empty() ? 0 : 1));

    CallLogReader::TextRead whole { 0, log.size() };
    for (std::size_t index = 0; index < pieces.size(); ++index) {
        const std::size_t slotIndex = index % work.slots.size();
        Slot& slot = work.slots[slotIndex];
        work.WaitFor(index);
        // A piece is taken before its unreadable lines are handed over, so
        // that a sink that cannot use the piece can stop before any of them
        // are named; one that failed was read only up to its error.
        if (!slot.error)
            sink.Take(slotIndex);
        for (UnreadableLogLine& line : slot.unreadable) {
            line.Line += whole.lines;
            unreadable(line);
        }
        if (slot.error)
            std::rethrow_exception(slot.error);
        whole.lines += slot.extent.lines;
        const bool ended = slot.extent.size < pieces[index].size();
        if (ended)
            whole.size = static_cast<std::size_t>(pieces[index].data() - log.data()) + slot.extent.size;
        work.Free(index);
        if (ended)
            break;
    }
    return whole;
}

} // namespace tellaro::logtool
