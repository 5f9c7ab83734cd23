#pragma once
// The threads that answer requests. A few workers keep taking the oldest job
// from one queue, so under load requests are answered in the order they came
// and no thread waits to be woken between two of them. A job that takes long
// (a slow statement, a wait for another session's lock) gets a worker added
// beside it, so the ones queued behind it keep moving; added workers leave
// again when they have had nothing to do for a while.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace corvexa::server {

class WorkerPool {
public:
    using Clock = std::chrono::steady_clock;
    struct Timing {
        std::chrono::milliseconds longJob{30};     // a job running longer no longer counts as moving
        std::chrono::milliseconds look{10};        // how often a full pool is looked at
        std::chrono::milliseconds idleExit{10000}; // an added worker idle this long leaves
    };

    explicit WorkerPool(int workers, Timing timing);
    explicit WorkerPool(int workers) : WorkerPool(workers, Timing{}) {}
    // Runs the queued jobs to the end, then joins every thread.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void post(std::function<void()> job);

    int workerCount() const;
    // The machine's cores, at least two, times perCore: workers a pool starts with by default.
    static int defaultWorkers(int perCore = 1);

private:
    struct Worker {
        std::thread thread;
        bool busy = false;
        bool gone = false;
        Clock::time_point since; // when its present job started
    };

    void work(Worker* me);
    void watch();
    bool needsWorker(Clock::time_point now) const;
    int liveWorkers() const; // with the lock held
    void startWorker();
    void joinGone();

    const int m_base;
    const Timing m_timing;
    mutable std::mutex m_mutex;
    std::condition_variable m_jobs; // a job was posted, or the pool stops
    std::condition_variable m_full; // a job waits and no worker is idle
    std::deque<std::function<void()>> m_queue;
    std::list<Worker> m_workers;
    int m_idle = 0;
    bool m_watching = false; // the watcher looks at the pool every m_timing.look
    bool m_stopping = false;
    std::thread m_watcher;
};

// Jobs of one connection, run one at a time in the order they were posted, on
// the pool. After each job the line goes to the back of the pool's queue, so a
// connection that sends many requests at once holds up nobody.
//
// A job that must wait for something (a database connection) without taking
// a worker calls hold() before it asks for it: the line's next job then
// waits until whoever finishes the held job's work calls resume(), which may
// come before the job itself has returned.
class JobLine : public std::enable_shared_from_this<JobLine> {
public:
    explicit JobLine(WorkerPool& pool) : m_pool(pool) {}
    void post(std::function<void()> job);
    // Only from the line's running job.
    void hold();
    // From any thread, once after each hold().
    void resume();

private:
    void runNext();
    void next(); // with the lock free: the next job, if any, or the line stops

    WorkerPool& m_pool;
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_jobs;
    bool m_running = false;
    bool m_inJob = false; // a job of the line runs now
    bool m_held = false;
};

// One thread at a low priority for what can wait until the workers are not
// busy: it still gets a share of the processor, so nothing waits for ever.
// Its jobs are run out before it is destroyed.
class IdleQueue {
public:
    IdleQueue();
    ~IdleQueue();
    IdleQueue(const IdleQueue&) = delete;
    IdleQueue& operator=(const IdleQueue&) = delete;

    void post(std::function<void()> job);

private:
    void work();

    std::mutex m_mutex;
    std::condition_variable m_posted;
    std::deque<std::function<void()>> m_jobs;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace corvexa::server
