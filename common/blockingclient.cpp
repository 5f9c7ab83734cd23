/*
 * Runs a strict one-request-one-answer conversation over a single QSslSocket. connectTo resets the
 * per-connection state and, when TLS is asked for, hands over to encrypt. exchange writes one
 * frame and feeds socket bytes into the FrameDecoder until AnswerParts reports the whole answer.
 * note then takes the statement time-out and the cancel key out of hello and login answers. A
 * time-out, a decode error or an oversized answer goes through brokenAnswer, which marks the
 * client broken and aborts the socket, so every later request fails at once.
 * cancelRunningStatement needs a prior connectTo and a login that delivered a cancel key.
 */
#include "blockingclient.h"

#include "common/answerparts.h"

#include <QDeadlineTimer>
#include <QScopeGuard>
#include <QSslConfiguration>
#include <climits>

namespace corvexa::wire {

// m_ownTimeoutMs keeps the value given here, so connectTo can restore m_timeoutMs after an earlier
// hello raised it. The handler stores every certificate error for encrypt to report. It ignores
// the errors only when a pin is set and the peer shows exactly the first pinned certificate.
// Otherwise the errors stand and the handshake fails.
BlockingClient::BlockingClient(int timeoutMs) : m_ownTimeoutMs(timeoutMs), m_timeoutMs(timeoutMs) {
    // A pinned certificate stands for itself, whoever signed it.
    QObject::connect(&m_socket, &QSslSocket::sslErrors, &m_socket, [this](const QList<QSslError>& errors) {
        m_sslErrors = errors;
        if (!m_pinned.isEmpty() && m_socket.peerCertificate() == m_pinned.first()) m_socket.ignoreSslErrors();
    });
}

bool BlockingClient::connectTo(const QString& host, quint16 port, const TlsOptions& tls) {
    // A fresh decoder drops buffered bytes and any sticky error from the previous connection, so a
    // reconnect starts on a frame boundary.
    m_decoder = FrameDecoder();
    m_broken = false;
    m_certificateRefused = false;
    m_error.clear();
    m_cancelKey.clear();
    // Undoes a longer time-out taken from the previous server's hello.
    m_timeoutMs = m_ownTimeoutMs;
    m_host = host;
    m_port = port;
    m_tls = tls;
    // The TLS path waits for the whole handshake within the same time-out. The plain path only
    // waits for the TCP connection.
    if (tls.enabled) return encrypt(host, port, tls);
    m_socket.connectToHost(host, port);
    return m_socket.waitForConnected(m_timeoutMs);
}

bool BlockingClient::encrypt(const QString& host, quint16 port, const TlsOptions& tls) {
    // The stored text takes precedence over the socket's own message in errorString, and the abort
    // leaves the socket unconnected, so isConnected reports false.
    auto fail = [&](const QString& why) {
        m_error = why;
        m_socket.abort();
        return false;
    };
    if (!QSslSocket::supportsSsl()) return fail(QStringLiteral("本机不支持加密连接（缺少 TLS 组件）"));
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setProtocol(QSsl::TlsV1_2OrLater);
    // The sslErrors handler reads m_pinned and fills m_sslErrors during the handshake, so both are
    // reset for this attempt before connectToHostEncrypted starts.
    m_pinned.clear();
    m_sslErrors.clear();
    if (!tls.caFile.isEmpty()) {
        // setCaCertificates replaces the default authorities, so with a CA file only the
        // authorities in that file can vouch for the server.
        const auto authorities = QSslCertificate::fromPath(tls.caFile, QSsl::Pem);
        if (authorities.isEmpty()) return fail(QStringLiteral("不能读取证书文件“%1”").arg(tls.caFile));
        config.setCaCertificates(authorities);
    }
    if (!tls.pinFile.isEmpty()) {
        m_pinned = QSslCertificate::fromPath(tls.pinFile, QSsl::Pem);
        if (m_pinned.isEmpty()) return fail(QStringLiteral("不能读取证书文件“%1”").arg(tls.pinFile));
    }
    m_socket.setSslConfiguration(config);
    m_socket.connectToHostEncrypted(host, port);
    const bool encrypted = m_socket.waitForEncrypted(m_timeoutMs);
    QStringList reasons;
    for (const QSslError& e : std::as_const(m_sslErrors))
        reasons << e.errorString();
    auto refuse = [&](const QString& why) {
        m_certificateRefused = true;
        return fail(why);
    };
    // The system authorities can accept some other valid certificate without raising any error,
    // and the handler then has nothing to compare. This check catches that case after the
    // handshake.
    if (!m_pinned.isEmpty() && m_socket.state() == QAbstractSocket::ConnectedState &&
        m_socket.peerCertificate() != m_pinned.first())
        return refuse(QStringLiteral("服务器的证书与设置中指定的证书不符，已拒绝连接。"));
    if (!encrypted) {
        // With a pin, any remaining error means the peer did not show the pinned certificate,
        // because the handler ignores the errors for that one.
        if (!m_pinned.isEmpty() && !reasons.isEmpty())
            return refuse(QStringLiteral("服务器的证书与设置中指定的证书不符，已拒绝连接。"));
        if (!reasons.isEmpty())
            return refuse(QStringLiteral("服务器的证书未通过检查，已拒绝连接：%1")
                              .arg(reasons.join(QStringLiteral("；"))));
        // No certificate errors were collected, so the failure came from the network or the
        // handshake itself, and certificateRefused stays false.
        return fail(QStringLiteral("不能与服务器建立加密连接：%1").arg(m_socket.errorString()));
    }
    return true;
}

// Only a positive statementTimeoutMs changes the wait. The new wait is the larger of the
// construction time-out and limit plus the margin, clamped to INT_MAX. With a 30000 ms client, a
// limit of 60000 gives 90000; a limit of 1000 gives 31000.
void BlockingClient::note(const Message& answer) {
    if (answer.kind == u"hello") {
        // The margin covers the answer's way back and a busy server.
        constexpr qint64 kMarginMs = 30000;
        const qint64 limit = answer.body.value(QStringLiteral("statementTimeoutMs")).toInteger(0);
        if (limit > 0)
            m_timeoutMs = int(qMax<qint64>(m_ownTimeoutMs, qMin<qint64>(limit + kMarginMs, INT_MAX)));
    } else if (answer.kind == u"login" && answer.body.contains(QStringLiteral("cancelKey"))) {
        // The key stays until the next connectTo clears it, and it is what makes
        // cancelRunningStatement possible.
        m_cancelKey = answer.body.value(QStringLiteral("cancelKey")).toByteArray();
    }
}

// Uses a separate short-lived client with its own socket, id counter and decoder. This client's
// socket may be blocked in a read in another thread, and only fields written by connectTo and
// login are read here.
bool BlockingClient::cancelRunningStatement(QString* error) const {
    if (m_cancelKey.isEmpty()) {
        if (error) *error = QStringLiteral("尚未登录");
        return false;
    }
    BlockingClient side(m_ownTimeoutMs);
    if (!side.connectTo(m_host, m_port, m_tls) || !side.hello()) {
        if (error) *error = side.errorString();
        return false;
    }
    QCborMap body;
    body.insert(QStringLiteral("key"), m_cancelKey);
    const Message answer = side.request(QStringLiteral("cancel"), body);
    // An answer of kind "error" fills error and returns false, because a missing "cancelled" reads
    // as false. A "done" answer leaves error untouched.
    if (answer.kind != u"done" && error) *error = answer.body.value(QStringLiteral("message")).toString();
    return answer.body.value(QStringLiteral("cancelled")).toBool();
}

void BlockingClient::disconnect() {
    m_socket.abort();
}

// The error answer carries the id of the request that failed. Once m_broken is set, isConnected
// and lostConnection report the loss and exchange refuses every later request.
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

// Without a waiter this is one blocking read of the whole time-out. With one, it reads in slices
// of at most kWaitSliceMs. After each empty slice it reports the time since the request was sent
// and sets told, so that exchange sends waitOver exactly once.
bool BlockingClient::waitForBytes(const QElapsedTimer& sent, bool& told) {
    if (!m_waiter) return m_socket.waitForReadyRead(m_timeoutMs);
    QDeadlineTimer deadline(m_timeoutMs);
    for (;;) {
        // The waiter's events may have read them already.
        if (m_socket.bytesAvailable() > 0) return true;
        if (m_socket.waitForReadyRead(int(qMin<qint64>(deadline.remainingTime(), kWaitSliceMs)))) return true;
        // An empty slice leaves SocketTimeoutError behind. Any other error means the connection is
        // gone, and the full deadline ends the wait.
        if (m_socket.error() != QAbstractSocket::SocketTimeoutError || deadline.hasExpired()) return false;
        told = true;
        m_waiter->stillWaiting(sent.elapsed());
    }
}

Message BlockingClient::exchange(const QString& kind, const QCborMap& body, std::optional<RowSet>* rows) {
    // A re-entrant request from the waiter's event handling is answered locally, without taking an
    // id or marking the connection broken.
    if (m_waiting) {
        QCborMap error;
        error.insert(QStringLiteral("message"), QStringLiteral("上一个请求还在等待服务器的应答，请稍后再试"));
        return {QStringLiteral("error"), m_id, error};
    }
    // The id advances even when the request is then refused as unconnected, so the error answer
    // carries a number no frame used.
    ++m_id;
    if (m_broken || m_socket.state() != QAbstractSocket::ConnectedState)
        return brokenAnswer(QStringLiteral("没有与服务器的连接"));
    m_socket.write(encodeFrame({kind, m_id, body}));
    m_socket.flush();
    m_waiting = true;
    bool told = false;
    QElapsedTimer sent;
    sent.start();
    // Runs on every return, including broken answers. It clears the re-entrance guard and calls
    // waitOver only if stillWaiting was ever called.
    const auto over = qScopeGuard([&] {
        m_waiting = false;
        if (told) m_waiter->waitOver();
    });
    // Parts of a large row set are decoded as they come, while the server
    // still reads the rest.
    AnswerParts parts(m_id);
    qsizetype received = 0;
    for (;;) {
        Message answer;
        // The decoder is asked first because bytes read for an earlier frame, or by the waiter's
        // events, may already hold a complete one.
        while (!(rows ? m_decoder.next(answer, *rows) : m_decoder.next(answer))) {
            if (m_decoder.hasError()) return brokenAnswer(m_decoder.errorText());
            if (!waitForBytes(sent, told)) {
                // The time-out text is in seconds; 90000 ms reads as 90.
                return brokenAnswer(m_socket.error() == QAbstractSocket::SocketTimeoutError
                                        ? QStringLiteral("服务器在 %1 秒内没有应答").arg(m_timeoutMs / 1000.0)
                                        : m_socket.errorString());
            }
            const QByteArray bytes = m_socket.readAll();
            received += bytes.size();
            // Counts the bytes of every part of this answer together, not of each frame.
            if (received > kMaxAnswerBytes)
                return brokenAnswer(QStringLiteral("服务器的应答超过 %1 字节").arg(kMaxAnswerBytes));
            m_decoder.feed(bytes);
        }
        switch (parts.add(answer, rows)) {
        case AnswerParts::Step::More:
            continue;
        case AnswerParts::Step::Done:
            // Parts that only carry rows are not noted; only the final answer is.
            note(answer);
            return answer;
        case AnswerParts::Step::Broken:
            return brokenAnswer(parts.error());
        }
    }
}

bool BlockingClient::hello() {
    QCborMap body;
    body.insert(QStringLiteral("version"), kProtocolVersion);
    // An "error" answer, a lost connection and a refused version all give false.
    return request(QStringLiteral("hello"), body).kind == u"hello";
}

QString BlockingClient::login(const QString& user, const QString& password) {
    QCborMap body;
    body.insert(QStringLiteral("user"), user);
    body.insert(QStringLiteral("password"), password);
    Message answer = request(QStringLiteral("login"), body);
    // On an answer of another kind, the error text is returned in place of the login result.
    if (answer.kind != u"login") return answer.body.value(QStringLiteral("message")).toString();
    return answer.body.value(QStringLiteral("result")).toString();
}

Message BlockingClient::open(const QString& provider, const QCborMap& params, const QString& command) {
    QCborMap body;
    body.insert(QStringLiteral("provider"), provider);
    body.insert(QStringLiteral("params"), params);
    // An empty command is left out of the body, not sent as an empty text.
    if (!command.isEmpty()) body.insert(QStringLiteral("command"), command);
    return request(QStringLiteral("open"), body);
}

Message BlockingClient::apply(const QString& provider, const QCborArray& changes, const QCborMap& params,
                              const QString& command, const QString& applyId) {
    QCborMap body;
    body.insert(QStringLiteral("provider"), provider);
    body.insert(QStringLiteral("params"), params);
    if (!command.isEmpty()) body.insert(QStringLiteral("command"), command);
    body.insert(QStringLiteral("changes"), changes);
    if (!applyId.isEmpty()) body.insert(QStringLiteral("applyId"), applyId);
    return request(QStringLiteral("apply"), body);
}

Message BlockingClient::call(const QString& method, const QCborValue& arg) {
    QCborMap body;
    body.insert(QStringLiteral("method"), method);
    // A default QCborValue is undefined, so call with no argument sends no "arg" key at all.
    if (!arg.isUndefined()) body.insert(QStringLiteral("arg"), arg);
    return request(QStringLiteral("call"), body);
}

} // namespace corvexa::wire
