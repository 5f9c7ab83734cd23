#pragma once
// Lets a few requests run at a time, in the order they came. With a thread per
// session, hundreds of runnable threads on a few cores share the processor in
// slices, so every request takes as long as the slowest; in order, each takes
// little longer than its own work.
#include <condition_variable>
#include <deque>
#include <mutex>

namespace corvexa::server {

class RequestGate {
public:
    explicit RequestGate(int slots) : m_free(slots) {}
    RequestGate(const RequestGate&) = delete;
    RequestGate& operator=(const RequestGate&) = delete;

    void enter();
    void leave();

private:
    struct Waiter {
        std::condition_variable admitted;
        bool in = false;
    };
    std::mutex m_mutex;
    std::deque<Waiter*> m_queue;
    int m_free;
};

} // namespace corvexa::server
