/*
 * Keeps one WebSocket session with a Centrifugo server alive from coroutines, socket signals and
 * timers that meet in shared waiters. A command is written as one JSON line and its coroutine
 * sleeps on a Waiter until a reply, a timeout or the loss of the socket finishes it. Incoming
 * frames are split into lines, read by static functions, then either matched to a waiter by id or
 * queued as events until the frame is done. The generation number ties signals and coroutines to
 * one socket: code that wakes up under a different number must stop. A loss drops the socket
 * first, then releases the waiters, then schedules a reconnection that subscribes the remembered
 * channels again.
 */
#include "centrifugo_service.h"

#include "foundation/clock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QWebSocket>

#include <utility>

// The threshold is info, so the debug lines (pings, received text, successful replies) stay silent
// unless logging rules turn them on.
Q_LOGGING_CATEGORY(lcCentrifugo, "nivra.watchparty.realtime", QtInfoMsg)

// A command waiting for its reply, or the socket waiting to open. The coroutine that waits holds
// one reference, the table of pending commands another; the first outcome wins.
struct CentrifugoService::Waiter
{
    // Kept so that the reply can be looked up under the command's own key, and for the timeout
    // log.
    QString method;
    Reply reply;
    bool done = false;
    // Empty until the coroutine has really suspended, so finish() may run before anybody waits and
    // then only stores the outcome.
    std::coroutine_handle<> handle;
    // A guarded pointer, because the timer is a child of the service and is also deleted through
    // finish().
    QPointer<ClockTimer> timer;

    // Stores the first outcome and resumes the coroutine inside this call: the code after the
    // co_await runs before finish() returns. Callers must therefore have their own state in order
    // before calling it.
    void finish(Reply outcome)
    {
        if (done)
            return;
        done = true;
        reply = std::move(outcome);
        // Deleting the timer also drops its timeout connection, whose lambda holds a reference to
        // this waiter. deleteLater() is needed because finish() may be running from that very
        // timer's signal.
        if (timer) {
            timer->stop();
            timer->deleteLater();
        }
        // The handle is emptied before the resume, so that it cannot be resumed a second time from
        // code the coroutine runs.
        if (handle)
            std::exchange(handle, {}).resume();
    }
};

bool CentrifugoService::WaiterAwaiter::await_ready() const noexcept
{
    // When the outcome came before the co_await, the coroutine goes straight on and reads the
    // stored reply; suspending then would leave it with nobody to wake it.
    return waiter->done;
}

void CentrifugoService::WaiterAwaiter::await_suspend(std::coroutine_handle<> handle) noexcept
{
    waiter->handle = handle;
}

namespace {

QString typeName(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Bool: return QStringLiteral("bool");
    case QJsonValue::Double: return QStringLiteral("number");
    case QJsonValue::String: return QStringLiteral("string");
    case QJsonValue::Array: return QStringLiteral("list");
    case QJsonValue::Object: return QStringLiteral("object");
    case QJsonValue::Undefined: return QStringLiteral("absent");
    }
    return QStringLiteral("unknown");
}

// A JSON value as compact JSON text (QJsonDocument holds no bare scalar: wrap and unwrap).
QByteArray valueJson(const QJsonValue &v)
{
    // For example the number 5 becomes "[5]", three bytes, and the middle one is returned. Strings
    // keep their quotes and escapes this way.
    const QByteArray list = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    return list.mid(1, list.size() - 2);
}

QString textForm(const QJsonValue &v)
{
    // A string is returned bare, without JSON quotes, and an absent value reads as "null"; the
    // rest is compact JSON.
    if (v.isString())
        return v.toString();
    if (v.isUndefined())
        return QStringLiteral("null");
    return QString::fromUtf8(valueJson(v));
}

// An object with its keys in the given order (QJsonObject would sort them).
QByteArray orderedObject(const QList<QPair<QString, QJsonValue>> &entries)
{
    // Keys go through valueJson() too, so they are quoted and escaped like values. One entry of
    // channel and "a" gives {"channel":"a"}; an empty list gives {}.
    QByteArray out = "{";
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (i > 0)
            out += ',';
        out += valueJson(entries.at(i).first) + ':' + valueJson(entries.at(i).second);
    }
    return out + '}';
}

} // namespace

CentrifugoService::CentrifugoService(QUrl url, Clock *clock, QObject *parent)
    : QObject(parent)
    , m_url(std::move(url))
    , m_clock(clock)
{
    qRegisterMetaType<CentrifugoEvent>();
    m_reconnectTimer = m_clock->createTimer(this);
    m_reconnectTimer->setSingleShot(true);
    // The timer has nobody to await the coroutine, so QCoro::connect lets it run on its own, bound
    // to this object.
    QObject::connect(m_reconnectTimer, &ClockTimer::timeout, this, [this] { QCoro::connect(reconnectNow(), this, [] {}); });
    m_livenessTimer = m_clock->createTimer(this);
    m_livenessTimer->setSingleShot(true);
    // Fires only when no frame has restarted it in time. No close code is passed on, so lose()
    // goes on to schedule a reconnection.
    QObject::connect(m_livenessTimer, &ClockTimer::timeout, this, [this] {
        if (!m_socket)
            return;
        qCInfo(lcCentrifugo).noquote() << QStringLiteral("Centrifugo: No frame for %1 s — the connection is lost")
                                              .arg(double(m_pingIntervalMs + m_timing.livenessGraceMs) / 1000.0);
        lose(m_generation, std::nullopt);
    });
}

CentrifugoService::~CentrifugoService()
{
    // A command or an opening still waited for ends here, or its coroutine (and its caller's) would
    // stay suspended to the process end. They are resumed while the members still stand; each finds
    // the generation moved on after its wait and returns without touching anything else.
    m_disposed = true;
    // The bump must come before finishPending(), since that resumes the coroutines at once and
    // they compare their generation with this one. The socket's signals are cut as well, because
    // the socket is a child and outlives this destructor's body.
    ++m_generation;
    if (m_socket)
        m_socket->disconnect(this);
    finishPending();
}

QUrl CentrifugoService::urlForOrigin(const QString &origin)
{
    const QUrl o(origin);
    QUrl u;
    // Only https, in any letter case, gives wss; every other scheme, an empty one included, gives
    // ws.
    u.setScheme(o.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? QStringLiteral("wss") : QStringLiteral("ws"));
    u.setHost(o.host());
    // QUrl reports -1 when the origin names no port; the result then names none either and the
    // scheme's default applies.
    if (o.port() != -1)
        u.setPort(o.port());
    u.setPath(QString::fromLatin1(kPath));
    return u;
}

QUrl CentrifugoService::defaultUrl(const QString &origin)
{
    // The value is trimmed, so a variable holding only spaces counts as not set.
    const QString env = qEnvironmentVariable("NIVRA_REALTIME_URL").trimmed();
    if (!env.isEmpty())
        return QUrl(env);
    return urlForOrigin(origin);
}

bool CentrifugoService::isSubscribed(const QString &channel) const
{
    // False covers two cases: a channel nobody asked for and one that is wanted but not confirmed.
    // hasSubscription() tells them apart.
    for (const auto &s : m_subscriptions) {
        if (s.first == channel)
            return s.second;
    }
    return false;
}

bool CentrifugoService::hasSubscription(const QString &channel) const
{
    for (const auto &s : m_subscriptions) {
        if (s.first == channel)
            return true;
    }
    return false;
}

void CentrifugoService::setSubscription(const QString &channel, bool subscribed)
{
    // An existing entry is changed in place, which keeps one entry per channel and the
    // first-requested order that resubscribe() follows.
    for (auto &s : m_subscriptions) {
        if (s.first == channel) {
            s.second = subscribed;
            return;
        }
    }
    m_subscriptions.append({channel, subscribed});
}

void CentrifugoService::removeSubscription(const QString &channel)
{
    m_subscriptions.removeIf([&](const QPair<QString, bool> &s) { return s.first == channel; });
}

QCoro::Task<> CentrifugoService::connect(QString token, QString userId)
{
    // A second call during an attempt or a live connection is dropped and its token is not stored.
    // To switch tokens, disconnect() has to come first.
    if (m_isConnected || m_isConnecting) {
        qCInfo(lcCentrifugo).noquote() << "Centrifugo: Already connected/connecting, skip";
        co_return;
    }
    // A caller may connect while a retry is still scheduled; this attempt takes its place.
    m_reconnectTimer->stop();
    m_isConnecting = true;
    m_userId = userId;
    m_token = token;
    dropSocket(true);
    // Bumped here as well, since dropSocket() bumps only when there was a socket. Each attempt
    // thus has a number of its own, which the lambdas below capture to ignore signals meant for
    // another socket.
    const quint64 gen = ++m_generation;

    m_socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    auto ready = std::make_shared<Waiter>();
    m_readyWaiter = ready;
    QObject::connect(m_socket, &QWebSocket::connected, this, [this, gen] {
        if (gen == m_generation && m_readyWaiter)
            m_readyWaiter->finish(Reply{Reply::Kind::Result, {}, 0, {}});
    });
    QObject::connect(m_socket, &QWebSocket::textMessageReceived, this, [this, gen](const QString &text) { onFrame(gen, text); });
    QObject::connect(m_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, [this, gen] { onSocketError(gen); });
    QObject::connect(m_socket, &QWebSocket::disconnected, this, [this, gen] { onSocketClosed(gen); });
    // The opening has its own time limit. On timeout the waiter gets a default Reply, of kind
    // None, which is told apart from the Result given by the connected signal.
    ready->timer = m_clock->createTimer(this);
    ready->timer->setSingleShot(true);
    QObject::connect(ready->timer, &ClockTimer::timeout, this, [ready] { ready->finish(Reply{}); });
    ready->timer->start(m_timing.readyTimeoutMs);
    Q_EMIT changed();
    m_socket->open(m_url);

    // The awaiter holds a bare pointer; the local `ready` keeps the waiter alive across the
    // suspension, even after m_readyWaiter is cleared.
    co_await WaiterAwaiter{ready.get()};
    if (gen != m_generation)
        co_return; // lost or replaced meanwhile; whoever dropped the socket took care of it
    m_readyWaiter.reset();
    if (ready->reply.kind != Reply::Kind::Result) {
        failAttempt(gen, QStringLiteral("the socket did not open within %1 s").arg(double(m_timing.readyTimeoutMs) / 1000.0));
        co_return;
    }

    // Built before the co_await: g++ 12 cannot keep a braced list alive across one.
    QList<QPair<QString, QJsonValue>> params;
    // The entries are written in exactly this order: token, name, version.
    params.append({QStringLiteral("token"), token});
    params.append({QStringLiteral("name"), QString::fromLatin1(kClientName)});
    params.append({QStringLiteral("version"), QString::fromLatin1(kClientVersion)});
    const Reply reply = co_await sendCommand(gen, QStringLiteral("connect"), std::move(params));
    if (gen != m_generation)
        co_return;
    // The server answered but refused. Codes 109 and 113 make reconnectNow() ask the token
    // provider before trying again; other codes retry with the same token.
    if (reply.kind == Reply::Kind::Error) {
        // A token the server no longer takes: the next attempt asks the owner for a fresh one.
        if (reply.code == 109 || reply.code == 113)
            m_needFreshToken = true;
        failAttempt(gen, QStringLiteral("%1: %2").arg(reply.code).arg(reply.message));
        co_return;
    }
    // With the generation unchanged, None means that the reply timer ran out or that the frame
    // could not be written.
    if (reply.kind == Reply::Kind::None) {
        failAttempt(gen, QStringLiteral("no connect reply within %1 s").arg(double(m_timing.replyTimeoutMs) / 1000.0));
        co_return;
    }

    // Set before the two calls below: restartLiveness() does nothing while this is false, and
    // subscribe() would only queue the channels instead of sending them.
    m_isConnected = true;
    m_isConnecting = false;
    // A success starts the back-off over, so the next loss waits the first, shortest delay again.
    m_reconnectAttempts = 0;
    m_needFreshToken = false;
    const QJsonValue ping = reply.result.value(QStringLiteral("ping"));
    // The server gives its ping interval in seconds: 25 becomes 25000 ms. A missing, zero or
    // non-numeric value gives 0, which leaves the liveness timer off.
    m_pingIntervalMs = ping.isDouble() && ping.toDouble() > 0 ? qint64(ping.toDouble() * 1000) : 0;
    restartLiveness();
    qCInfo(lcCentrifugo).noquote() << "Centrifugo: Connected successfully!";

    // Awaited before the signals, so that listeners of connected() find each wanted channel
    // already tried on this connection.
    co_await resubscribe(gen);
    if (gen != m_generation)
        co_return;
    // The flag is cleared by disconnect() and set only after the channels were tried, so a
    // connection lost during resubscribe() does not count as the first one.
    const bool afterLoss = m_hadConnection;
    m_hadConnection = true;
    Q_EMIT changed();
    Q_EMIT connected(afterLoss);
}

QCoro::Task<> CentrifugoService::resubscribe(quint64 generation)
{
    // The names are copied because subscribe() suspends, and during the wait the list itself may
    // gain or lose entries. Channels are sent one at a time, each after the previous one's
    // outcome.
    QStringList channels;
    for (const auto &s : std::as_const(m_subscriptions))
        channels.append(s.first);
    for (const QString &channel : std::as_const(channels)) {
        if (generation != m_generation)
            co_return;
        if (!hasSubscription(channel))
            continue; // dropped meanwhile
        setSubscription(channel, false);
        co_await subscribe(channel);
    }
}

QCoro::Task<bool> CentrifugoService::subscribe(QString channel)
{
    if (isSubscribed(channel)) {
        qCInfo(lcCentrifugo).noquote() << "Centrifugo: Already subscribed to" << channel;
        co_return true;
    }
    // The entry is recorded with false, which is all the queue there is: resubscribe() sends it
    // once a connection stands.
    if (!m_isConnected) {
        qCInfo(lcCentrifugo).noquote() << "Centrifugo: Not connected — queuing subscribe to" << channel;
        setSubscription(channel, false);
        co_return false;
    }
    // Recorded before sending, so that a loss during the wait leaves the channel in the list for
    // the next connection.
    setSubscription(channel, false);
    const quint64 gen = m_generation;
    QList<QPair<QString, QJsonValue>> params;
    params.append({QStringLiteral("channel"), channel});
    const Reply reply = co_await sendCommand(gen, QStringLiteral("subscribe"), std::move(params));
    // The generation is compared before the reply is looked at, because a loss also finishes the
    // waiter with None.
    if (gen != m_generation)
        co_return false; // the connection went; a channel still wanted is sent on the next one
    switch (reply.kind) {
    case Reply::Kind::Result:
        // The channel may have been removed during the wait, by a server unsubscribe for instance;
        // setSubscription() would add it back.
        if (!hasSubscription(channel))
            co_return false;
        setSubscription(channel, true);
        co_return true;
    case Reply::Kind::None:
        qCInfo(lcCentrifugo).noquote() << "Centrifugo: Subscribe to" << channel << "got no reply — sent again after the next connection";
        co_return false;
    case Reply::Kind::Error: {
        // The code is part of the text, as in "103: permission denied". Errors other than 103 or a
        // "not connected" message remove the channel, so later connections do not ask for it
        // again.
        const QString text = QStringLiteral("%1: %2").arg(reply.code).arg(reply.message);
        qCInfo(lcCentrifugo).noquote() << "Centrifugo: Subscribe error for" << channel + QStringLiteral(":") << text;
        // 103 (permission denied) may pass once the membership is there: keep the channel for the
        // next connection, never in a loop on this one.
        if (!(reply.code == 103 || text.contains(QLatin1String("not connected"))))
            removeSubscription(channel);
        co_return false;
    }
    }
    co_return false;
}

QCoro::Task<CentrifugoService::Reply> CentrifugoService::sendCommand(quint64 generation, QString method,
                                                                     QList<QPair<QString, QJsonValue>> params)
{
    // A caller holding an old generation must not write to the socket that replaced its own; it
    // gets None without waiting.
    if (!m_socket || generation != m_generation) {
        qCInfo(lcCentrifugo).noquote() << "Centrifugo: Cannot send" << method << "— channel is null";
        co_return Reply{};
    }
    // Incremented before use, so ids begin at 1 and id 0 is left to pushes, as readMessage()
    // expects.
    const quint32 id = ++m_commandId;
    auto waiter = std::make_shared<Waiter>();
    waiter->method = method;
    // In the table before the write, so that an outcome arriving while writeFrame() emits its
    // signal still finds the waiter.
    m_pending.insert(id, waiter);
    // The command's name is itself the key of its parameters:
    // {"id":2,"subscribe":{"channel":"a"}}.
    const QByteArray frame = "{\"id\":" + QByteArray::number(id) + ",\"" + method.toUtf8() + "\":" + orderedObject(params) + '}';
    // The frame itself is never logged: the connect command carries the token.
    qCInfo(lcCentrifugo).noquote() << QStringLiteral("Centrifugo: → Sending %1 (id=%2)").arg(method).arg(id);
    if (!writeFrame(frame)) {
        m_pending.remove(id);
        qCInfo(lcCentrifugo).noquote() << "Centrifugo: Send error: the socket is not open";
        co_return Reply{};
    }
    waiter->timer = m_clock->createTimer(this);
    waiter->timer->setSingleShot(true);
    QObject::connect(waiter->timer, &ClockTimer::timeout, this, [this, id, waiter] {
        // The pointer is compared as well as the id, because disconnect() starts the ids over: an
        // old timer for id 1 must not remove a newer command 1.
        if (m_pending.value(id) == waiter)
            m_pending.remove(id);
        if (waiter->done)
            return;
        qCInfo(lcCentrifugo).noquote() << QStringLiteral("Centrifugo: ⏰ Timeout (id=%1, method=%2)").arg(id).arg(waiter->method);
        waiter->finish(Reply{});
    });
    waiter->timer->start(m_timing.replyTimeoutMs);
    co_await WaiterAwaiter{waiter.get()};
    co_return waiter->reply;
}

bool CentrifugoService::writeFrame(const QByteArray &frame)
{
    // The socket object exists from the start of an attempt, before it is open, so its state has
    // to be checked too. Nothing is queued: false means the frame is gone.
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState)
        return false;
    m_socket->sendTextMessage(QString::fromUtf8(frame));
    Q_EMIT frameSent(frame);
    return true;
}

void CentrifugoService::onFrame(quint64 generation, const QString &text)
{
    if (generation != m_generation)
        return;
    // Any frame proves that the connection lives, not just a ping.
    restartLiveness();
    const QList<QByteArray> lines = frameMessages(text);
    // Handling a message can resume a waiting coroutine, whose caller may delete this service; the
    // guard is tested before any member is touched again.
    QPointer<CentrifugoService> self(this);
    for (const QByteArray &line : lines) {
        handleMessage(line);
        if (!self)
            return;
        // The remaining lines belong to a connection that is over and are dropped, while events
        // already queued from earlier lines are still delivered below.
        if (generation != m_generation)
            break; // a message ended this connection
    }
    deliverEvents();
}

QList<QByteArray> CentrifugoService::frameMessages(const QString &text)
{
    // A frame may hold several messages, one per line; each is handled in order.
    QList<QByteArray> out;
    // JSON escapes line breaks inside strings, so a raw one can only stand between tokens or
    // messages. The text "{}", a blank line and {"id":1} gives two messages.
    const QList<QByteArray> lines = text.toUtf8().split('\n');
    for (const QByteArray &line : lines) {
        if (!line.trimmed().isEmpty())
            out.append(line);
    }
    return out;
}

void CentrifugoService::handleMessage(const QByteArray &line)
{
    // Read first, then acted on: a reply is only read once the command it answers is known.
    const Message message = readMessage(line);
    switch (message.kind) {
    case Message::Kind::Ignored:
        return;
    case Message::Kind::Ping:
        if (m_socket)
            writeFrame(QByteArrayLiteral("{}"));
        return;
    case Message::Kind::Reply: {
        // Taken out of the table before finish(), which runs the coroutine at once and may let it
        // send new commands that change the table. Nothing is found when the command has already
        // timed out.
        const std::shared_ptr<Waiter> waiter = m_pending.take(message.id);
        if (!waiter) {
            qCInfo(lcCentrifugo).noquote() << QStringLiteral("Centrifugo: Reply (id=%1) for no waiting command — ignored").arg(message.id);
            return;
        }
        // A reply that cannot be read leaves the waiter out of the table: its own timer ends it.
        if (const std::optional<Reply> reply = readReply(message.object, message.id, waiter->method))
            waiter->finish(*reply);
        return;
    }
    case Message::Kind::Push:
        // Removing the entry also means that the next connection will not subscribe this channel
        // again.
        if (message.push.unsubscribed)
            removeSubscription(*message.push.unsubscribed);
        if (message.push.event)
            emitEvent(*message.push.event);
        return;
    }
}

CentrifugoService::Message CentrifugoService::readMessage(const QByteArray &line)
{
    Message out;
    if (line.trimmed() == "{}") {
        qCDebug(lcCentrifugo).noquote() << "Centrifugo: ← Ping — sending Pong {}";
        out.kind = Message::Kind::Ping;
        return out;
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
    // Covers both text that does not parse, which gives a null document, and valid JSON of another
    // shape such as a list. The message stays Ignored.
    if (!doc.isObject()) {
        qCInfo(lcCentrifugo).noquote() << "Centrifugo: Error parsing message:"
                                       << (error.error != QJsonParseError::NoError ? error.errorString() : QStringLiteral("not a JSON object"));
        return out;
    }
    const QString shown = QString::fromUtf8(line);
    qCDebug(lcCentrifugo).noquote() << "Centrifugo: ← Received:" << (shown.size() > 300 ? shown.left(300) : shown);
    const QJsonObject obj = doc.object();
    // The default of -1 keeps a missing or non-integer id from being taken for 0.
    const QJsonValue idValue = obj.value(QStringLiteral("id"));
    // Pushes come without an id or with id 0.
    const bool isReply = obj.contains(QStringLiteral("id")) && !(idValue.toInteger(-1) == 0 && obj.contains(QStringLiteral("push")));
    // {"id":0,"push":{}} is a push, {"id":0} alone is a reply that matches no command, and
    // {"id":"7"} is ignored because its id is not a number.
    if (isReply) {
        if (!idValue.isDouble())
            return out;
        out.kind = Message::Kind::Reply;
        out.id = quint32(idValue.toInteger());
        out.object = obj;
        return out;
    }
    if (obj.contains(QStringLiteral("push"))) {
        out.kind = Message::Kind::Push;
        out.push = readPush(obj.value(QStringLiteral("push")));
        return out;
    }
    qCInfo(lcCentrifugo).noquote() << "Centrifugo: Unknown message format:" << obj.keys().join(QStringLiteral(", "));
    return out;
}

std::optional<CentrifugoService::Reply> CentrifugoService::readReply(const QJsonObject &message, quint32 id, const QString &method)
{
    // An error key wins over any result beside it. An object supplies code and message; any other
    // value becomes the text, with code 0.
    if (message.contains(QStringLiteral("error"))) {
        const QJsonValue e = message.value(QStringLiteral("error"));
        int code = 0;
        QString text;
        if (e.isObject()) {
            const QJsonValue m = e.toObject().value(QStringLiteral("message"));
            text = m.isString() ? m.toString() : QStringLiteral("Unknown error");
            code = int(e.toObject().value(QStringLiteral("code")).toInteger(0));
        } else {
            text = textForm(e);
        }
        qCInfo(lcCentrifugo).noquote() << QStringLiteral("Centrifugo: ❌ Command error (id=%1, code=%2): %3").arg(id).arg(code).arg(text);
        return Reply{Reply::Kind::Error, {}, code, text};
    }
    QString key;
    if (message.contains(method)) {
        key = method;
    } else {
        // QJsonObject iterates in key order, not in the order sent: with "result" and "data" both
        // present and no method key, "data" is chosen.
        for (auto it = message.begin(); it != message.end(); ++it) {
            if (it.key() != QLatin1String("id") && it.key() != QLatin1String("error")) {
                key = it.key();
                break;
            }
        }
    }
    if (key.isEmpty())
        key = QStringLiteral("result");
    const QJsonValue result = message.value(key);
    // null and absent pass and become an empty result, so a bare {"id":4} counts as success. A
    // list or a scalar gives no Reply at all.
    if (!result.isNull() && !result.isUndefined() && !result.isObject()) {
        qCInfo(lcCentrifugo).noquote() << "Centrifugo: Error parsing message: the reply under" << key << "is a" << typeName(result);
        return std::nullopt;
    }
    qCDebug(lcCentrifugo).noquote() << QStringLiteral("Centrifugo: ✅ Command reply (id=%1, key=%2)").arg(id).arg(key);
    return Reply{Reply::Kind::Result, result.toObject(), 0, {}};
}

namespace {

// The event of a publication: its payload (the `pub`'s data, else the push's own), read as an
// object whether it came as one or as JSON text; anything else is kept as text under "raw".
CentrifugoEvent publicationEvent(const QJsonObject &push, const QString &channel)
{
    // The inner data counts only when present and not null; otherwise the push's own "data" is
    // used, which may be absent too.
    const QJsonValue pub = push.value(QStringLiteral("pub"));
    QJsonValue payload;
    if (pub.isObject() && !pub.toObject().value(QStringLiteral("data")).isNull() && !pub.toObject().value(QStringLiteral("data")).isUndefined())
        payload = pub.toObject().value(QStringLiteral("data"));
    else
        payload = push.value(QStringLiteral("data"));

    QJsonObject data;
    if (payload.isString()) {
        const QJsonDocument doc = QJsonDocument::fromJson(payload.toString().toUtf8());
        if (doc.isObject()) {
            data = doc.object();
        } else {
            qCInfo(lcCentrifugo).noquote() << "Centrifugo: Failed to decode data string:" << payload.toString();
            data.insert(QStringLiteral("raw"), payload.toString());
        }
    } else if (payload.isObject()) {
        data = payload.toObject();
    } else {
        qCInfo(lcCentrifugo).noquote() << "Centrifugo: Unexpected data type:" << typeName(payload);
        // The number 5 becomes {"raw":"5"}, and an absent payload {"raw":"null"}, so listeners
        // still get an event.
        data.insert(QStringLiteral("raw"), textForm(payload));
    }
    const QJsonValue type = data.value(QStringLiteral("type"));
    qCInfo(lcCentrifugo).noquote() << QStringLiteral("Centrifugo: 📨 Publication on %1 — type=%2").arg(channel, type.isString() ? type.toString() : QStringLiteral("unknown"));
    // A type that is missing or no string leaves the event's type empty; "unknown" appears in the
    // log only.
    return CentrifugoEvent{type.toString(), data, channel};
}

} // namespace

CentrifugoService::PushOutcome CentrifugoService::readPush(const QJsonValue &value)
{
    PushOutcome out;
    QJsonObject push;
    if (value.isObject()) {
        push = value.toObject();
    } else if (value.isString()) {
        const QJsonDocument doc = QJsonDocument::fromJson(value.toString().toUtf8());
        if (!doc.isObject()) {
            qCInfo(lcCentrifugo).noquote() << "Centrifugo: Failed to decode push string";
            return out;
        }
        push = doc.object();
    } else {
        qCInfo(lcCentrifugo).noquote() << "Centrifugo: Unexpected push type:" << typeName(value);
        return out;
    }
    const QString channel = push.value(QStringLiteral("channel")).toString();
    auto presence = [&](const QString &kind) {
        // The channel goes in first, so a "channel" key inside the presence object replaces it in
        // the data; the event's own channel field still holds the push's. A presence value that is
        // no object adds nothing.
        QJsonObject data{{QStringLiteral("channel"), channel}};
        const QJsonObject info = push.value(kind).toObject();
        for (auto it = info.begin(); it != info.end(); ++it)
            data.insert(it.key(), it.value());
        qCInfo(lcCentrifugo).noquote() << (kind == QLatin1String("join") ? "Centrifugo: User joined" : "Centrifugo: User left") << channel << "—"
                                       << QString::fromUtf8(QJsonDocument(info).toJson(QJsonDocument::Compact));
        out.event = CentrifugoEvent{kind, data, channel};
    };
    // The first key found decides, in this order, so a push with both "pub" and "join" yields only
    // the publication.
    if (push.contains(QStringLiteral("pub"))) {
        out.event = publicationEvent(push, channel);
    } else if (push.contains(QStringLiteral("join"))) {
        presence(QStringLiteral("join"));
    } else if (push.contains(QStringLiteral("leave"))) {
        presence(QStringLiteral("leave"));
    } else if (push.contains(QStringLiteral("unsubscribe"))) {
        out.unsubscribed = channel;
        qCInfo(lcCentrifugo).noquote() << "Centrifugo: Unsubscribed from" << channel;
    } else if (push.contains(QStringLiteral("connect"))) {
        qCInfo(lcCentrifugo).noquote() << "Centrifugo: Server connect push";
    } else if (push.contains(QStringLiteral("disconnect"))) {
        // Only logged: the connection state changes when the socket itself closes, through
        // onSocketClosed().
        qCInfo(lcCentrifugo).noquote() << "Centrifugo: Server disconnect push:" << textForm(push.value(QStringLiteral("disconnect")));
    } else {
        // Fallback for pushes that name their kind in "type" instead of by key. Only a publication
        // gives an event here; join and leave are just logged.
        const QString type = push.value(QStringLiteral("type")).toString();
        if (type == QLatin1String("publication"))
            out.event = publicationEvent(push, channel);
        else if (type == QLatin1String("join") || type == QLatin1String("leave"))
            qCInfo(lcCentrifugo).noquote() << "Centrifugo: Presence push (type=" + type + ") on" << channel;
        else if (!type.isEmpty())
            qCInfo(lcCentrifugo).noquote() << "Centrifugo: Unhandled push (type=" + type + ") on" << channel;
        else
            qCInfo(lcCentrifugo).noquote() << "Centrifugo: Unrecognized push on" << channel << "— keys:" << push.keys().join(QStringLiteral(", "));
    }
    return out;
}

void CentrifugoService::emitEvent(CentrifugoEvent event)
{
    if (m_disposed)
        return;
    // Held until the whole frame is handled (onFrame delivers them), so listeners never see a
    // half-handled frame.
    m_eventQueue.append(std::move(event));
}

void CentrifugoService::deliverEvents()
{
    // The queue is emptied before the first signal, so a delivery started from within a listener
    // does not send the same events twice.
    const QList<CentrifugoEvent> events = std::exchange(m_eventQueue, {});
    for (const CentrifugoEvent &e : events) {
        // Checked before each event, because a listener may call dispose() and the rest must then
        // stay undelivered.
        if (m_disposed)
            return;
        Q_EMIT eventReceived(e);
    }
}

void CentrifugoService::onSocketError(quint64 generation)
{
    if (generation != m_generation || !m_socket)
        return;
    qCInfo(lcCentrifugo).noquote() << "Centrifugo: WebSocket error:" << m_socket->errorString();
    // lose() cuts the socket's signals, so a closing that follows the error is not counted as a
    // second loss.
    lose(generation, std::nullopt);
}

void CentrifugoService::onSocketClosed(quint64 generation)
{
    if (generation != m_generation || !m_socket)
        return;
    // Code and reason are read here because lose() gives the socket up.
    const int code = int(m_socket->closeCode());
    qCInfo(lcCentrifugo).noquote() << QStringLiteral("Centrifugo: WebSocket closed (code=%1%2)")
                                          .arg(code)
                                          .arg(m_socket->closeReason().isEmpty() ? QString() : QStringLiteral(", ") + m_socket->closeReason());
    lose(generation, code);
}

void CentrifugoService::lose(quint64 generation, std::optional<int> closeCode)
{
    if (generation != m_generation)
        return;
    m_isConnected = false;
    m_isConnecting = false;
    m_livenessTimer->stop();
    // Only the flags are cleared; the entries stay, as they tell resubscribe() what to send.
    for (auto &s : m_subscriptions)
        s.second = false;
    // The order matters: dropSocket() bumps the generation, and only then may finishPending() wake
    // the coroutines, which would otherwise take the loss for a missing reply on a live
    // connection.
    dropSocket(false);
    finishPending();
    Q_EMIT changed();
    if (closeCode) {
        const int code = *closeCode;
        // Tested before the range it lies in: 3500 retries with a fresh token, whereas 3501 or
        // 4500 stays offline and 3000 or 1006 retries with the present token.
        if (code == 3500) {
            m_needFreshToken = true;
        } else if ((code >= 3500 && code <= 3999) || (code >= 4500 && code <= 4999)) {
            qCInfo(lcCentrifugo).noquote() << QStringLiteral("Centrifugo: Terminal close code %1 — offline until the next connect").arg(code);
            return;
        }
    }
    scheduleReconnect();
}

void CentrifugoService::failAttempt(quint64 generation, const QString &why)
{
    // After this call the caller's generation is outdated whenever a socket was dropped, so
    // connect() returns right behind it.
    if (generation != m_generation)
        return;
    qCInfo(lcCentrifugo).noquote() << "Centrifugo: Connection error:" << why;
    m_isConnecting = false;
    m_isConnected = false;
    m_livenessTimer->stop();
    dropSocket(false);
    finishPending();
    Q_EMIT changed();
    scheduleReconnect();
}

void CentrifugoService::dropSocket(bool politely)
{
    if (!m_socket)
        return;
    ++m_generation;
    QWebSocket *socket = std::exchange(m_socket, nullptr);
    // Signals are cut before close() or abort(), so that ending the socket on purpose is not
    // reported back as a loss.
    socket->disconnect(this);
    if (politely && socket->state() == QAbstractSocket::ConnectedState)
        socket->close();
    else
        socket->abort();
    // Deferred, since this may run inside one of the socket's own signals.
    socket->deleteLater();
}

void CentrifugoService::finishPending()
{
    // The table is swapped out first: a resumed coroutine may lead to new commands, which must
    // neither disturb this loop nor be finished by it.
    const auto pending = std::exchange(m_pending, {});
    for (const auto &w : pending)
        w->finish(Reply{});
    if (auto ready = std::exchange(m_readyWaiter, nullptr))
        ready->finish(Reply{});
}

void CentrifugoService::restartLiveness()
{
    // Starting the running timer again moves the deadline. With a 25 s ping and the default grace
    // of 10 s, the connection counts as lost after 35 s of silence.
    if (m_pingIntervalMs > 0 && m_socket && m_isConnected)
        m_livenessTimer->start(m_pingIntervalMs + m_timing.livenessGraceMs);
}

void CentrifugoService::scheduleReconnect()
{
    // disconnect() clears the token and the user id, which is what keeps a deliberate end from
    // reconnecting.
    if (m_disposed || !m_token || !m_userId)
        return;
    const QList<qint64> &delays = m_timing.reconnectDelaysMs;
    qint64 delay = 0;
    // With the default delays, attempts 1 to 5 wait 2, 4, 8, 16 and 32 s. From the sixth on it is
    // 32 s each time while any channel is wanted; with none, the retries end.
    if (m_reconnectAttempts < delays.size()) {
        delay = delays.at(m_reconnectAttempts);
    } else if (!m_subscriptions.isEmpty() && !delays.isEmpty()) {
        // A guest whose room is still entered keeps trying, or it would stay out of step.
        delay = delays.last();
    } else {
        qCInfo(lcCentrifugo).noquote() << "Centrifugo: Max reconnect attempts reached";
        return;
    }
    ++m_reconnectAttempts;
    qCInfo(lcCentrifugo).noquote() << QStringLiteral("Centrifugo: Reconnecting in %1s (attempt %2)").arg(double(delay) / 1000.0).arg(m_reconnectAttempts);
    m_reconnectTimer->stop();
    m_reconnectTimer->start(delay);
    Q_EMIT reconnectScheduled(delay, m_reconnectAttempts);
}

QCoro::Task<> CentrifugoService::reconnectNow()
{
    if (!m_token || !m_userId || m_disposed)
        co_return;
    // Without a provider the stored token is simply tried again, even when a fresh one is wanted.
    if (m_needFreshToken && m_tokenProvider) {
        // Remembered across the wait: a disconnect() meanwhile bumps m_session, and the token then
        // belongs to a session that has ended.
        const quint64 session = m_session;
        QPointer<CentrifugoService> self(this);
        QString fresh;
        try {
            fresh = co_await m_tokenProvider();
        } catch (...) {
            // A throwing provider is treated like one that returned an empty text.
            fresh.clear();
        }
        // `self` has to be tested first, as the other conditions read members of an object that
        // may be gone.
        if (!self || session != m_session || m_disposed || !m_token || !m_userId)
            co_return;
        if (fresh.isEmpty()) {
            qCInfo(lcCentrifugo).noquote() << "Centrifugo: No fresh token could be had";
            // Counts as a used attempt and moves the back-off on. m_needFreshToken stays set, so
            // the next try asks the provider again.
            scheduleReconnect();
            co_return;
        }
        m_token = fresh;
        m_needFreshToken = false;
    }
    // connect() takes both texts by value, so its coroutine keeps its copies even if disconnect()
    // resets the members during the wait.
    co_await connect(*m_token, *m_userId);
}

void CentrifugoService::disconnect()
{
    // Invalidates a token request still in flight, which the generation does not cover because no
    // socket exists then.
    ++m_session;
    m_reconnectTimer->stop();
    m_livenessTimer->stop();
    m_subscriptions.clear();
    m_isConnected = false;
    m_isConnecting = false;
    m_reconnectAttempts = 0;
    // Command ids start at 1 again in the next session, which is why the timeout handler compares
    // waiters and not just ids.
    m_commandId = 0;
    m_userId.reset();
    m_token.reset();
    m_needFreshToken = false;
    m_hadConnection = false;
    // Comes after the state is cleared, so coroutines woken by finishPending() find no channels
    // and no token to go on with.
    dropSocket(true);
    finishPending();
    Q_EMIT changed();
}

void CentrifugoService::dispose()
{
    disconnect();
    // From here on emitEvent() drops events and scheduleReconnect() does nothing. No code here
    // sets the flag back, so a disposed service stays silent.
    m_disposed = true;
    m_eventQueue.clear();
}
