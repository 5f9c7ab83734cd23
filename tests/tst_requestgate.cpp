// The server's request gate: never more requests inside than it has slots,
// and waiting requests come in in the order they came.
#include "net/requestgate.h"

#include <QtTest>
#include <atomic>
#include <thread>
#include <vector>

using corvexa::server::RequestGate;

class TestRequestGate : public QObject {
    Q_OBJECT
private slots:
    void slotsAreNeverExceeded_data() {
        QTest::addColumn<int>("capacity");
        QTest::newRow("one") << 1;
        QTest::newRow("three") << 3;
    }
    void slotsAreNeverExceeded() {
        QFETCH(int, capacity);
        RequestGate gate(capacity);
        std::atomic<int> inside{0}, most{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 16; ++t) {
            threads.emplace_back([&] {
                for (int i = 0; i < 200; ++i) {
                    gate.enter();
                    const int now = ++inside;
                    for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
                    }
                    std::this_thread::yield();
                    --inside;
                    gate.leave();
                }
            });
        }
        for (auto& t : threads)
            t.join();
        QVERIFY(most.load() <= capacity);
        QVERIFY(most.load() >= 1);
    }

    // While the only slot is taken, each newcomer queues; they are let in
    // one by one in the order they queued.
    void waitersComeInInOrder() {
        RequestGate gate(1);
        gate.enter();
        std::vector<int> order;
        std::mutex orderMutex;
        std::vector<std::thread> threads;
        for (int t = 0; t < 5; ++t) {
            threads.emplace_back([&, t] {
                gate.enter();
                {
                    std::lock_guard lock(orderMutex);
                    order.push_back(t);
                }
                gate.leave();
            });
            // The next one starts only once this one waits.
            QThread::msleep(50);
        }
        gate.leave();
        for (auto& t : threads)
            t.join();
        QCOMPARE(order, (std::vector<int>{0, 1, 2, 3, 4}));
    }
};

QTEST_GUILESS_MAIN(TestRequestGate)
#include "tst_requestgate.moc"
