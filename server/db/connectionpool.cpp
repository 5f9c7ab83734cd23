/*
 * Hands out database connections by turns. At most m_size leases are out at once, and a taker that
 * finds no turn free, or finds others already waiting, is queued as a callback in first-come
 * order. A returned connection goes straight to the first waiter together with its turn, or else
 * to the idle list. A lease may carry no connection; ready() opens one on demand or replaces one
 * that was lost.
 */
#include "db/connectionpool.h"

#include <future>
#include <thread>

namespace corvexa::db {

ConnectionPool::Lease& ConnectionPool::Lease::operator=(Lease&& other) noexcept {
    if (this != &other) {
        release();
        m_pool = std::exchange(other.m_pool, nullptr);
        m_db = std::move(other.m_db);
    }
    return *this;
}

void ConnectionPool::Lease::release() {
    if (ConnectionPool* pool = std::exchange(m_pool, nullptr)) pool->giveBack(std::move(m_db));
}

ConnectionPool::ConnectionPool(int size, Opener open) : m_size(std::max(1, size)), m_open(std::move(open)) {}

ConnectionPool::~ConnectionPool() = default;

int ConnectionPool::defaultSize(int perCore) {
    // For example, 8 hardware threads and perCore 2 give 16; an unknown count (0) is taken as 2.
    return std::max(2, int(std::thread::hardware_concurrency())) * std::max(1, perCore);
}

int ConnectionPool::waiting() const {
    const std::lock_guard<std::mutex> lock(m_mutex);
    return int(m_waiting.size());
}

ConnectionPool::Lease ConnectionPool::tryTake(Given given) {
    Lease lease;
    const std::lock_guard<std::mutex> lock(m_mutex);
    // Queueing behind the existing waiters keeps a newcomer from overtaking them when a turn
    // frees.
    if (m_turns >= m_size || !m_waiting.empty()) {
        m_waiting.push_back(std::move(given));
        return lease;
    }
    ++m_turns;
    lease.m_pool = this;
    if (!m_idle.empty()) {
        lease.m_db = std::move(m_idle.back());
        m_idle.pop_back();
    }
    return lease;
}

ConnectionPool::Lease ConnectionPool::take() {
    auto promise = std::make_shared<std::promise<Lease>>();
    std::future<Lease> future = promise->get_future();
    Lease lease = tryTake([promise](Lease given) { promise->set_value(std::move(given)); });
    // Without a turn, the queued callback fulfils the promise when giveBack passes one on, and
    // this thread blocks until then.
    return lease ? std::move(lease) : future.get();
}

bool ConnectionPool::ready(Lease& lease, QString* error) {
    if (lease.m_db && !lease.m_db->connectionLost()) return true;
    close(std::move(lease.m_db));
    lease.m_db = m_open(error);
    if (!lease.m_db) return false;
    ++m_opened;
    return true;
}

void ConnectionPool::close(std::unique_ptr<Database> db) {
    if (!db) return;
    db.reset();
    --m_opened;
}

// A connection comes back outside any transaction: one a session left open
// is rolled back here, and one that cannot be is not used again.
void ConnectionPool::giveBack(std::unique_ptr<Database> db) {
    // A connection whose rollback fails is closed, and the next turn gets none until ready() opens
    // one.
    if (db && db->inTransaction() && !db->exec(QStringLiteral("ROLLBACK"))) close(std::move(db));
    if (db && db->connectionLost()) close(std::move(db));
    Given next;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_waiting.empty()) {
            --m_turns;
            if (db) m_idle.push_back(std::move(db));
            return;
        }
        next = std::move(m_waiting.front());
        m_waiting.pop_front();
    }
    // The turn passes on as it is.
    Lease lease;
    lease.m_pool = this;
    lease.m_db = std::move(db);
    next(std::move(lease));
}

} // namespace corvexa::db
