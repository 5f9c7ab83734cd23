#include "loginthrottle.h"

#include <QElapsedTimer>

namespace corvexa::server {

namespace {
QString nameKey(const QString& name) {
    return QStringLiteral("n:") + name.trimmed().toUpper();
}
QString addressKey(const QString& address) {
    return QStringLiteral("a:") + address;
}
qint64 steadyNow() {
    static QElapsedTimer started = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return started.elapsed();
}
} // namespace

LoginThrottle::LoginThrottle(Clock now, int failures, qint64 windowMs, qint64 pauseMs)
    : m_now(now ? std::move(now) : Clock(steadyNow)), m_limit(failures), m_window(windowMs),
      m_pause(pauseMs) {}

bool LoginThrottle::paused(const QString& key, qint64 now) const {
    const auto it = m_records.constFind(key);
    return it != m_records.constEnd() && it->pausedUntil > now;
}

bool LoginThrottle::allows(const QString& name, const QString& address) {
    const QMutexLocker lock(&m_mutex);
    const qint64 now = m_now();
    return !paused(nameKey(name), now) && (address.isEmpty() || !paused(addressKey(address), now));
}

// Counts a failure under the key; true when it starts a pause.
bool LoginThrottle::count(const QString& key, qint64 now) {
    Record& r = m_records[key];
    while (!r.failures.isEmpty() && r.failures.first() <= now - m_window)
        r.failures.removeFirst();
    r.failures << now;
    if (r.failures.size() < m_limit || r.pausedUntil > now) return false;
    r.pausedUntil = now + m_pause;
    r.failures.clear(); // after the pause the count starts again
    return true;
}

bool LoginThrottle::failed(const QString& name, const QString& address) {
    const QMutexLocker lock(&m_mutex);
    const qint64 now = m_now();
    // Records of names and addresses long quiet are dropped, so that the
    // table cannot grow without end under a scan.
    if (m_records.size() > 10000) {
        for (auto it = m_records.begin(); it != m_records.end();) {
            const bool quiet =
                it->pausedUntil <= now && (it->failures.isEmpty() || it->failures.last() <= now - m_window);
            it = quiet ? m_records.erase(it) : std::next(it);
        }
    }
    bool started = count(nameKey(name), now);
    if (!address.isEmpty()) started = count(addressKey(address), now) || started;
    return started;
}

void LoginThrottle::succeeded(const QString& name) {
    const QMutexLocker lock(&m_mutex);
    m_records.remove(nameKey(name));
}

} // namespace corvexa::server
