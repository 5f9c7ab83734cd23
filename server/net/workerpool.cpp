/*
 * Runs posted jobs on a pool of threads that take them oldest first from one locked queue, while a
 * watcher thread adds a worker when jobs wait and too few workers are on short jobs, and joins
 * added workers that leave after idling. JobLine runs one connection's jobs through that pool one
 * at a time, posting itself again after each one, and can be held while a job's work goes on
 * elsewhere. IdleQueue is a separate single thread with its own queue.
 */
#include "workerpool.h"

#include <algorithm>
#include <vector>

#ifdef __linux__
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace corvexa::server {

// The lock is held while the base workers start, so no new thread looks at the shared state until
// the constructor returns.
WorkerPool::WorkerPool(int workers, Timing timing) : m_base(std::max(1, workers)), m_timing(timing) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    for (int i = 0; i < m_base; ++i)
        startWorker();
    m_watcher = std::thread([this] { watch(); });
}

WorkerPool::~WorkerPool() {
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    // Idle workers wake, find the queue empty and leave; busy ones leave only after draining it;
    // the watcher stops at its next check.
    m_jobs.notify_all();
    m_full.notify_all();
    m_watcher.join();
    // No worker is started or forgotten any more: join them all.
    for (Worker& worker : m_workers)
        if (worker.thread.joinable()) worker.thread.join();
}

int WorkerPool::defaultWorkers(int perCore) {
    // Example: four cores and perCore 4 give 16; a machine reporting 0 or 1 cores still gets 2 ×
    // perCore.
    return std::max(2, int(std::thread::hardware_concurrency())) * std::max(1, perCore);
}

void WorkerPool::post(std::function<void()> job) {
    bool idle = false, wakeWatcher = false;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back(std::move(job));
        idle = m_idle > 0;
        // A watcher that already looks every few milliseconds needs no call.
        wakeWatcher = !idle && !m_watching;
    }
    if (idle)
        m_jobs.notify_one();
    else if (wakeWatcher)
        m_full.notify_one();
}

int WorkerPool::workerCount() const {
    const std::lock_guard<std::mutex> lock(m_mutex);
    return liveWorkers();
}

// Called with the lock held. m_workers is a list, so the Worker pointer given to the thread stays
// valid while the watcher erases other entries.
void WorkerPool::startWorker() {
    m_workers.emplace_back();
    Worker* worker = &m_workers.back();
    worker->thread = std::thread([this, worker] { work(worker); });
}

namespace {
// Named for top and perf.
void nameThread(const char* name) {
#ifdef __linux__
    pthread_setname_np(pthread_self(), name);
#else
    (void)name;
#endif
}
} // namespace

void WorkerPool::work(Worker* me) {
    nameThread("worker");
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        ++m_idle;
        while (m_queue.empty() && !m_stopping) {
            const bool woken = m_jobs.wait_for(lock, m_timing.idleExit) == std::cv_status::no_timeout;
            // A worker leaves only on a timeout with nothing queued, and only while more than
            // m_base are live, so the pool never drops below its base; a wake-up that finds the
            // queue already emptied just waits again.
            if (!woken && m_queue.empty() && !m_stopping && liveWorkers() > m_base) {
                --m_idle;
                me->gone = true;
                return;
            }
        }
        --m_idle;
        if (m_queue.empty()) { // stopping, and nothing left to do
            me->gone = true;
            return;
        }
        std::function<void()> job = std::move(m_queue.front());
        m_queue.pop_front();
        me->busy = true;
        me->since = Clock::now();
        lock.unlock();
        job();
        // Destroying the job under the lock would deadlock if something it captured posted to this
        // pool from its destructor, since the mutex is not recursive.
        job = nullptr; // what the job held is let go outside the lock
        lock.lock();
        me->busy = false;
    }
}

int WorkerPool::liveWorkers() const {
    return int(std::count_if(m_workers.begin(), m_workers.end(), [](const Worker& w) { return !w.gone; }));
}

// True when jobs wait, no worker is free, and fewer than the pool's size are
// on jobs that are still short: the others are stuck behind something slow.
bool WorkerPool::needsWorker(Clock::time_point now) const {
    // Example: base 4, five live workers, two on jobs older than longJob and three on newer ones:
    // moving is 3, so one more worker is added.
    if (m_queue.empty() || m_idle > 0) return false;
    const int moving = int(std::count_if(m_workers.begin(), m_workers.end(), [&](const Worker& w) {
        return !w.gone && (!w.busy || now - w.since < m_timing.longJob);
    }));
    return moving < m_base;
}

void WorkerPool::watch() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stopping) {
        if (needsWorker(Clock::now())) startWorker();
        // Workers that left are joined outside the lock.
        std::vector<std::thread> gone;
        for (auto it = m_workers.begin(); it != m_workers.end();) {
            if (it->gone) {
                gone.push_back(std::move(it->thread));
                it = m_workers.erase(it);
            } else {
                ++it;
            }
        }
        if (!gone.empty()) {
            lock.unlock();
            for (std::thread& t : gone)
                t.join();
            lock.lock();
            continue;
        }
        // post() reads m_watching to know whether this loop already polls: with jobs waiting and
        // no idle worker it looks every m_timing.look, otherwise it sleeps until post() wakes it
        // or idleExit passes, which also lets leavers be joined.
        m_watching = !m_queue.empty() && m_idle == 0;
        m_full.wait_for(lock, m_watching ? m_timing.look : m_timing.idleExit);
    }
}

void JobLine::post(std::function<void()> job) {
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_jobs.push_back(std::move(job));
        // Only the first job of an idle line posts to the pool. shared_from_this() keeps the line
        // alive while queued and needs the line to be owned by a shared_ptr.
        if (m_running) return;
        m_running = true;
    }
    m_pool.post([line = shared_from_this()] { line->runNext(); });
}

void JobLine::runNext() {
    std::function<void()> job;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        job = std::move(m_jobs.front());
        m_jobs.pop_front();
        m_inJob = true;
    }
    job();
    job = nullptr;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_inJob = false;
        // A held line stays marked running, so post() only queues; whichever of this check and
        // resume() comes second moves the line on.
        if (m_held) return; // resume() goes on
    }
    next();
}

void JobLine::next() {
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_jobs.empty()) {
            m_running = false;
            return;
        }
    }
    m_pool.post([line = shared_from_this()] { line->runNext(); });
}

void JobLine::hold() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_held = true;
}

void JobLine::resume() {
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_held = false;
        // Resumed before the job returned: runNext() then sees m_held cleared and calls next()
        // itself, so next() runs once either way.
        if (m_inJob) return; // the job goes on when it returns
    }
    next();
}

// m_thread is the last member, so the mutex, condition variable and queue exist before the thread
// first locks them.
IdleQueue::IdleQueue() : m_thread([this] { work(); }) {}

IdleQueue::~IdleQueue() {
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_posted.notify_one();
    m_thread.join();
}

void IdleQueue::post(std::function<void()> job) {
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_posted.notify_one();
}

void IdleQueue::work() {
    nameThread("closing");
#ifdef __linux__
    // Linux gives each thread its own nice value.
    setpriority(PRIO_PROCESS, pid_t(gettid()), 10);
#endif
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_posted.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
        if (m_jobs.empty()) return;
        std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        lock.unlock();
        job();
        job = nullptr;
        lock.lock();
    }
}

} // namespace corvexa::server
