#pragma once
// Database connections shared by the server's sessions. A session takes a
// turn at one for a request, or for as long as its transaction is open, and
// gives it back; while every connection is taken, those asking wait in turn,
// first come, first served. Connections are opened when first needed; one
// the database dropped is closed when it is next taken or given back, and a
// new one opened in its place.
#include "db/database.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace corvexa::db {

class ConnectionPool {
public:
    using Opener = std::function<std::unique_ptr<Database>(QString* error)>;

    // A turn at one connection, given back when the lease ends. A turn may
    // come without its connection opened yet: ready() opens it.
    class Lease {
    public:
        Lease() = default;
        Lease(Lease&& other) noexcept { *this = std::move(other); }
        Lease& operator=(Lease&& other) noexcept;
        ~Lease() { release(); }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;

        explicit operator bool() const { return m_pool != nullptr; }
        Database* get() const { return m_db.get(); }
        Database* operator->() const { return m_db.get(); }
        Database& operator*() const { return *m_db; }
        void release();

    private:
        friend class ConnectionPool;
        ConnectionPool* m_pool = nullptr;
        std::unique_ptr<Database> m_db;
    };
    using Given = std::function<void(Lease)>;

    ConnectionPool(int size, Opener open);
    // Every lease must have ended.
    ~ConnectionPool();
    ConnectionPool(const ConnectionPool&) = delete;
    ConnectionPool& operator=(const ConnectionPool&) = delete;

    // A turn at once when a connection is free or may still be opened; else
    // an empty lease, and given is called with the turn later, from the
    // thread that ends the turn before it.
    Lease tryTake(Given given);
    // A turn, waited for in this thread.
    Lease take();
    // The turn's connection, opened if it has none or the database dropped
    // it; false with the reason (the lease then still holds the turn).
    bool ready(Lease& lease, QString* error);

    int size() const { return m_size; }
    int openConnections() const { return m_opened.load(); }
    int waiting() const;
    // Connections of at most this many per core, at least two cores.
    static int defaultSize(int perCore = 4);

private:
    void giveBack(std::unique_ptr<Database> db);
    void close(std::unique_ptr<Database> db);

    const int m_size;
    const Opener m_open;
    mutable std::mutex m_mutex;
    std::vector<std::unique_ptr<Database>> m_idle; // the last one given back first: its pages are warm
    int m_turns = 0;                               // turns under way
    std::deque<Given> m_waiting;
    std::atomic<int> m_opened{0};
};

} // namespace corvexa::db
