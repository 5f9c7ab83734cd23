#pragma once
// One budget for the bytes the server holds for its clients: frames read in
// part and answers not yet taken by the client. An answer waits before it
// adds more (the statement behind it is stepped no further) while its
// connection holds more than its share, or while the whole server is over
// the budget and the connection holds anything; a frame that does not fit
// closes its connection.
#include <QtGlobal>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace corvexa::server {

class MemoryBudget {
public:
    using Clock = std::chrono::steady_clock;
    MemoryBudget(qint64 limit, qint64 share) : m_limit(limit), m_share(share) {}

    // Counts bytes the connection whose count is own is about to hold,
    // after waiting for room; false (nothing counted) when the deadline
    // passes or gone becomes true first.
    bool addWhenRoom(std::atomic<qint64>& own, qint64 bytes, Clock::time_point deadline,
                     const std::atomic<bool>& gone);
    // Counts bytes if they fit now.
    bool tryAdd(qint64 bytes);
    void remove(qint64 bytes);
    // Wakes the waiters to look at gone again.
    void wake();
    qint64 used() const { return m_used.load(); }
    qint64 limit() const { return m_limit; }

private:
    const qint64 m_limit;
    const qint64 m_share; // what one connection's answers may hold whatever the others hold
    std::atomic<qint64> m_used{0};
    std::mutex m_mutex;
    std::condition_variable m_freed;
};

} // namespace corvexa::server
