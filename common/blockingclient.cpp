#include "blockingclient.h"

#include "common/answerparts.h"

namespace corvexa::wire {

bool BlockingClient::connectTo(const QString& host, quint16 port) {
    m_decoder = FrameDecoder();
    m_broken = false;
    m_socket.connectToHost(host, port);
    return m_socket.waitForConnected(m_timeoutMs);
}

void BlockingClient::disconnect() {
    m_socket.abort();
}

Message BlockingClient::brokenAnswer(const QString& reason) {
    m_broken = true;
    m_socket.abort();
    QCborMap error;
    error.insert(QStringLiteral("message"), reason);
    return {QStringLiteral("error"), m_id, error};
}

Message BlockingClient::request(const QString& kind, const QCborMap& body) {
    return exchange(kind, body, nullptr);
}

Message BlockingClient::request(const QString& kind, const QCborMap& body, std::optional<RowSet>& rows) {
    return exchange(kind, body, &rows);
}

Message BlockingClient::exchange(const QString& kind, const QCborMap& body, std::optional<RowSet>* rows) {
    ++m_id;
    if (m_broken || m_socket.state() != QAbstractSocket::ConnectedState)
        return brokenAnswer(QStringLiteral("没有与服务器的连接"));
    m_socket.write(encodeFrame({kind, m_id, body}));
    m_socket.flush();
    // Parts of a large row set are decoded as they come, while the server
    // still reads the rest.
    AnswerParts parts(m_id);
    qsizetype received = 0;
    for (;;) {
        Message answer;
        while (!(rows ? m_decoder.next(answer, *rows) : m_decoder.next(answer))) {
            if (m_decoder.hasError()) return brokenAnswer(m_decoder.errorText());
            if (!m_socket.waitForReadyRead(m_timeoutMs)) {
                return brokenAnswer(m_socket.error() == QAbstractSocket::SocketTimeoutError
                                        ? QStringLiteral("服务器在 %1 秒内没有应答").arg(m_timeoutMs / 1000.0)
                                        : m_socket.errorString());
            }
            const QByteArray bytes = m_socket.readAll();
            received += bytes.size();
            if (received > kMaxAnswerBytes)
                return brokenAnswer(QStringLiteral("服务器的应答超过 %1 字节").arg(kMaxAnswerBytes));
            m_decoder.feed(bytes);
        }
        switch (parts.add(answer, rows)) {
        case AnswerParts::Step::More:
            continue;
        case AnswerParts::Step::Done:
            return answer;
        case AnswerParts::Step::Broken:
            return brokenAnswer(parts.error());
        }
    }
}

bool BlockingClient::hello() {
    QCborMap body;
    body.insert(QStringLiteral("version"), kProtocolVersion);
    return request(QStringLiteral("hello"), body).kind == u"hello";
}

QString BlockingClient::login(const QString& user, const QString& password) {
    QCborMap body;
    body.insert(QStringLiteral("user"), user);
    body.insert(QStringLiteral("password"), password);
    Message answer = request(QStringLiteral("login"), body);
    if (answer.kind != u"login") return answer.body.value(QStringLiteral("message")).toString();
    return answer.body.value(QStringLiteral("result")).toString();
}

Message BlockingClient::open(const QString& provider, const QCborMap& params, const QString& command) {
    QCborMap body;
    body.insert(QStringLiteral("provider"), provider);
    body.insert(QStringLiteral("params"), params);
    if (!command.isEmpty()) body.insert(QStringLiteral("command"), command);
    return request(QStringLiteral("open"), body);
}

Message BlockingClient::apply(const QString& provider, const QCborArray& changes, const QCborMap& params,
                              const QString& command) {
    QCborMap body;
    body.insert(QStringLiteral("provider"), provider);
    body.insert(QStringLiteral("params"), params);
    if (!command.isEmpty()) body.insert(QStringLiteral("command"), command);
    body.insert(QStringLiteral("changes"), changes);
    return request(QStringLiteral("apply"), body);
}

Message BlockingClient::call(const QString& method, const QCborValue& arg) {
    QCborMap body;
    body.insert(QStringLiteral("method"), method);
    if (!arg.isUndefined()) body.insert(QStringLiteral("arg"), arg);
    return request(QStringLiteral("call"), body);
}

} // namespace corvexa::wire
