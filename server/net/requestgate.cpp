#include "requestgate.h"

namespace corvexa::server {

void RequestGate::enter() {
    std::unique_lock lock(m_mutex);
    if (m_free > 0 && m_queue.empty()) {
        --m_free;
        return;
    }
    Waiter me;
    m_queue.push_back(&me);
    me.admitted.wait(lock, [&me] { return me.in; });
}

// The slot goes straight to the longest waiter, so nobody overtakes it.
void RequestGate::leave() {
    std::lock_guard lock(m_mutex);
    if (m_queue.empty()) {
        ++m_free;
        return;
    }
    Waiter* next = m_queue.front();
    m_queue.pop_front();
    next->in = true;
    next->admitted.notify_one();
}

} // namespace corvexa::server
