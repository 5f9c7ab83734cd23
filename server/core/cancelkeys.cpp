#include "cancelkeys.h"

#include <QRandomGenerator>

namespace corvexa::server {

QByteArray CancelKeys::add(std::function<bool()> cancel) {
    QByteArray key(16, Qt::Uninitialized);
    std::lock_guard lock(m_lock);
    do {
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(key.data()), 4);
    } while (m_sessions.contains(key));
    m_sessions.insert(key, std::move(cancel));
    return key;
}

void CancelKeys::remove(const QByteArray& key) {
    std::lock_guard lock(m_lock);
    m_sessions.remove(key);
}

bool CancelKeys::cancel(const QByteArray& key) {
    std::lock_guard lock(m_lock);
    auto it = m_sessions.constFind(key);
    return it != m_sessions.constEnd() && (*it)();
}

} // namespace corvexa::server
