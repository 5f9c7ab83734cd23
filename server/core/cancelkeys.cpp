#include "cancelkeys.h"

#include "db/database.h"

#include <QRandomGenerator>

namespace corvexa::server {

QByteArray CancelKeys::add(db::Database* db) {
    QByteArray key(16, Qt::Uninitialized);
    std::lock_guard lock(m_lock);
    do {
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(key.data()), 4);
    } while (m_sessions.contains(key));
    m_sessions.insert(key, db);
    return key;
}

void CancelKeys::remove(const QByteArray& key) {
    std::lock_guard lock(m_lock);
    m_sessions.remove(key);
}

bool CancelKeys::cancel(const QByteArray& key) {
    std::lock_guard lock(m_lock);
    db::Database* db = m_sessions.value(key);
    return db && db->cancelRunning();
}

} // namespace corvexa::server
