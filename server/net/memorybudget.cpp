/*
 * Counts held bytes against a limit: answers wait until they fit their connection's share and the
 * limit, frames count only if they fit at once, and each removal wakes the waiters.
 */
#include "net/memorybudget.h"

namespace corvexa::server {

bool MemoryBudget::addWhenRoom(std::atomic<qint64>& own, qint64 bytes, Clock::time_point deadline,
                               const std::atomic<bool>& gone) {
    std::unique_lock<std::mutex> lock(m_mutex);
    const bool room = m_freed.wait_until(lock, deadline, [&] {
        if (gone) return true;
        const qint64 held = own.load();
        // A connection holding nothing always gets in, even over the limit, so one large answer is
        // never stuck.
        return held == 0 || (held + bytes <= m_share && m_used.load() + bytes <= m_limit);
    });
    if (!room || gone) return false;
    own += bytes;
    m_used += bytes;
    return true;
}

bool MemoryBudget::tryAdd(qint64 bytes) {
    if (m_used.fetch_add(bytes) + bytes <= m_limit) return true;
    m_used -= bytes;
    return false;
}

void MemoryBudget::remove(qint64 bytes) {
    if (bytes <= 0) return;
    m_used -= bytes;
    wake();
}

void MemoryBudget::wake() {
    { const std::lock_guard<std::mutex> lock(m_mutex); }
    m_freed.notify_all();
}

} // namespace corvexa::server
