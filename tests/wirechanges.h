#pragma once
// Applies as a client of the wire writes them, for the server's tests and
// benchmarks: a row's fields, and one change (insert, update or delete) with
// its new values and the values it was read with.
#include "common/value.h"
#include "common/wire.h"

#include <QCborMap>
#include <initializer_list>
#include <utility>

namespace corvexa::test {

inline QCborMap fields(std::initializer_list<std::pair<const char*, Value>> list) {
    QCborMap m;
    for (const auto& [k, v] : list)
        m.insert(QString::fromLatin1(k), wire::encodeValue(v));
    return m;
}

inline QCborMap change(const char* kind, QCborMap values, QCborMap original) {
    QCborMap m;
    m.insert(QStringLiteral("kind"), QString::fromLatin1(kind));
    m.insert(QStringLiteral("values"), values);
    m.insert(QStringLiteral("original"), original);
    return m;
}

} // namespace corvexa::test
