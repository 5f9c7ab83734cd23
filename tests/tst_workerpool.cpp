// The server's worker pool: each connection's jobs in order and one at a
// time, help for a worker stuck behind a long job, and nothing dropped when
// the pool or the closing queue goes away.
#include "net/workerpool.h"

#include <QtTest>
#include <atomic>
#include <future>
#include <vector>

using namespace corvexa::server;
using namespace std::chrono_literals;

class TestWorkerPool : public QObject {
    Q_OBJECT

private slots:
    void linesRunInOrderOneAtATime() {
        constexpr int kLines = 4, kJobs = 300;
        struct Seen {
            std::vector<int> order;
            std::atomic<int> running{0};
            std::atomic<bool> overlapped{false};
        };
        std::vector<Seen> seen(kLines);
        {
            WorkerPool pool(3);
            std::vector<std::shared_ptr<JobLine>> lines;
            for (int l = 0; l < kLines; ++l)
                lines.push_back(std::make_shared<JobLine>(pool));
            for (int j = 0; j < kJobs; ++j) {
                for (int l = 0; l < kLines; ++l) {
                    lines[l]->post([&s = seen[l], j] {
                        if (s.running.fetch_add(1) != 0) s.overlapped = true;
                        s.order.push_back(j);
                        std::this_thread::yield();
                        s.running.fetch_sub(1);
                    });
                }
            }
        }
        for (const Seen& s : seen) {
            QVERIFY(!s.overlapped);
            QCOMPARE(int(s.order.size()), kJobs);
            QVERIFY(std::is_sorted(s.order.begin(), s.order.end()));
        }
    }

    // A job that waits for one posted after it (a session waiting for another
    // session's lock) gets a worker beside it, even in a pool of one; the
    // added worker leaves once idle.
    void stuckJobGetsHelp() {
        WorkerPool::Timing timing;
        timing.longJob = 20ms;
        timing.look = 5ms;
        timing.idleExit = 100ms;
        WorkerPool pool(1, timing);
        std::promise<void> released;
        std::future<void> release = released.get_future();
        std::atomic<bool> waited{false}, done{false};
        pool.post([&] {
            waited = release.wait_for(10s) == std::future_status::ready;
            done = true;
        });
        pool.post([&] { released.set_value(); });
        QTRY_VERIFY_WITH_TIMEOUT(done.load(), 10000);
        QVERIFY(waited.load());
        QTRY_COMPARE_WITH_TIMEOUT(pool.workerCount(), 1, 5000);
    }

    void queuedJobsRunBeforeTheEnd() {
        std::atomic<int> pooled{0}, idle{0};
        {
            IdleQueue closing; // outlives the pool, whose last jobs still post to it
            WorkerPool pool(1);
            for (int i = 0; i < 50; ++i) {
                pool.post([&] {
                    std::this_thread::sleep_for(1ms);
                    ++pooled;
                    closing.post([&] { ++idle; });
                });
            }
        }
        QCOMPARE(pooled.load(), 50);
        QCOMPARE(idle.load(), 50);
    }
};

QTEST_GUILESS_MAIN(TestWorkerPool)
#include "tst_workerpool.moc"
