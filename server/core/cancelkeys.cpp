/*
 * Keeps a callback per random 16-byte key that stops its session's running statement, and, when
 * shared, passes cancels for unknown keys to other servers through two db::PgSignals channels.
 * cancel tries the local map first; otherwise askOthers sends "request keyhex" and waits up to
 * kAnswerWait while heard, on the listening thread, records the answer and wakes it. m_lock guards
 * the sessions and stays held while a callback runs; m_askLock guards the pending requests.
 */
#include "cancelkeys.h"

#include "db/database.h"
#include "db/pgsignals.h"

#include <QRandomGenerator>

namespace corvexa::server {

namespace {
// "request key": a server that gave the key stops its statement and answers
// "request 1" (stopped) or "request 0" (nothing ran); the others keep quiet.
const QString kAskChannel = QStringLiteral("corvexa_cancel");
const QString kAnswerChannel = QStringLiteral("corvexa_cancelled");
// A key no server gave is answered by nobody: that long, then false.
constexpr auto kAnswerWait = std::chrono::milliseconds(1000);
} // namespace

CancelKeys::CancelKeys() = default;
CancelKeys::~CancelKeys() = default;

bool CancelKeys::shareThrough(const QString& url, QString* error) {
    auto relay = std::make_unique<db::PgSignals>();
    // m_signals is set only after start succeeds, so after a failure cancel never asks other
    // servers.
    if (!relay->start(
            url, {kAskChannel, kAnswerChannel},
            [this](const QString& channel, const QString& payload) { heard(channel, payload); }, error))
        return false;
    m_signals = std::move(relay);
    return true;
}

QByteArray CancelKeys::add(std::function<bool()> cancel) {
    QByteArray key(16, Qt::Uninitialized);
    std::lock_guard lock(m_lock);
    do {
        // Four random 32-bit words fill the 16 bytes; a key already in use is drawn again.
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(key.data()), 4);
    } while (m_sessions.contains(key));
    m_sessions.insert(key, std::move(cancel));
    return key;
}

void CancelKeys::remove(const QByteArray& key) {
    std::lock_guard lock(m_lock);
    m_sessions.remove(key);
}

std::optional<bool> CancelKeys::cancelHere(const QByteArray& key) {
    std::lock_guard lock(m_lock);
    auto it = m_sessions.constFind(key);
    if (it == m_sessions.constEnd()) return std::nullopt;
    // The callback runs under m_lock, so remove waits until it returns.
    return (*it)();
}

bool CancelKeys::cancel(const QByteArray& key) {
    if (const auto here = cancelHere(key)) return *here;
    return m_signals && askOthers(key);
}

bool CancelKeys::askOthers(const QByteArray& key) {
    // A random request id tells concurrent asks apart; it is entered as -1 before sending, so an
    // answer that arrives quickly is not lost.
    const QString request = QString::number(QRandomGenerator::system()->generate64(), 16);
    std::unique_lock lock(m_askLock);
    m_asked.insert(request, -1);
    // The lock is released while sending, so heard can record the answer.
    lock.unlock();
    const bool sent = m_signals->send(kAskChannel, request + u' ' + QString::fromLatin1(key.toHex()));
    lock.lock();
    if (sent) m_answered.wait_for(lock, kAnswerWait, [&] { return m_asked.value(request) >= 0; });
    // A timeout leaves -1, which gives false; take removes the entry, so a late answer finds
    // nothing and is ignored.
    return m_asked.take(request) == 1;
}

// On the listening thread.
void CancelKeys::heard(const QString& channel, const QString& payload) {
    const QStringList parts = payload.split(u' ');
    // Anything other than exactly two space-separated parts is ignored.
    if (parts.size() != 2) return;
    if (channel == kAskChannel) {
        const auto here = cancelHere(QByteArray::fromHex(parts[1].toLatin1()));
        // A server that does not hold the key stays silent, so only its owner answers.
        if (here)
            m_signals->send(kAnswerChannel, parts[0] + (*here ? QStringLiteral(" 1") : QStringLiteral(" 0")));
    } else if (channel == kAnswerChannel) {
        std::lock_guard lock(m_askLock);
        auto it = m_asked.find(parts[0]);
        if (it == m_asked.end()) return;
        *it = parts[1] == u"1" ? 1 : 0;
        m_answered.notify_all();
    }
}

} // namespace corvexa::server
