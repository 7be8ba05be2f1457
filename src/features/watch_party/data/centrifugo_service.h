#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QLoggingCategory>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>

class Clock;
class ClockTimer;
class QWebSocket;

Q_DECLARE_LOGGING_CATEGORY(lcCentrifugo)

// One event of the real-time channel: a publication (its payload's `type` and the payload) or a
// presence message ("join", "leave"), with the channel it came on.
struct CentrifugoEvent
{
    QString type;
    QJsonObject data;
    QString channel;
};
Q_DECLARE_METATYPE(CentrifugoEvent)

// One WebSocket connection to the real-time server (the Centrifugo JSON client protocol,
// version 2): connect with a token, subscribe to channels, answer pings, turn pushes into
// CentrifugoEvents, reconnect after a loss and subscribe the wanted channels again.
class CentrifugoService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isConnected READ isConnected NOTIFY changed)
    Q_PROPERTY(bool isConnecting READ isConnecting NOTIFY changed)

public:
    struct Timing
    {
        qint64 readyTimeoutMs = 10000;   // the socket must open within this
        qint64 replyTimeoutMs = 15000;   // each command's reply
        qint64 livenessGraceMs = 10000;  // silence allowed beyond the server's ping interval
        QList<qint64> reconnectDelaysMs{2000, 4000, 8000, 16000, 32000};
    };
    // Asks the owner for a fresh connection token (wp_get_token); an empty text or a failure
    // means none could be had.
    using TokenProvider = std::function<QCoro::Task<QString>()>;

    static constexpr const char *kClientName = "nivra-desktop";
    static constexpr const char *kClientVersion = "1.0.0";
    static constexpr const char *kPath = "/centrifugo/connection/websocket";

    CentrifugoService(QUrl url, Clock *clock, QObject *parent = nullptr);
    ~CentrifugoService() override;

    // The endpoint of an API origin: wss:// for https, ws:// for http, the origin's host and
    // port, the fixed path.
    static QUrl urlForOrigin(const QString &origin);
    // NIVRA_REALTIME_URL when set, else the endpoint of the origin.
    static QUrl defaultUrl(const QString &origin);

    [[nodiscard]] QUrl url() const { return m_url; }
    void setTiming(const Timing &timing) { m_timing = timing; }
    void setTokenProvider(TokenProvider provider) { m_tokenProvider = std::move(provider); }

    [[nodiscard]] bool isConnected() const { return m_isConnected; }
    [[nodiscard]] bool isConnecting() const { return m_isConnecting; }
    [[nodiscard]] int reconnectAttempts() const { return m_reconnectAttempts; }
    // The channels wanted, in first-requested order, and whether each is subscribed now.
    [[nodiscard]] QList<QPair<QString, bool>> subscriptions() const { return m_subscriptions; }
    [[nodiscard]] bool isSubscribed(const QString &channel) const;

    // Connects with a token and the user id; ends when the attempt is over. Never fails: a
    // failed attempt schedules a reconnection.
    QCoro::Task<> connect(QString token, QString userId);
    // True when the channel is (now or already) subscribed; false when it was queued for the
    // next connection or refused.
    QCoro::Task<bool> subscribe(QString channel);
    // Drops the connection, the channels and any reconnection; nothing reconnects by itself.
    void disconnect();
    // disconnect(), and no events are delivered any more.
    void dispose();

    // ---- reading what the server sends ----
    // Static and apart from the connection, so that any bytes can be put through them: the
    // client splits a frame into messages, reads each with readMessage() and, once it knows
    // which command a reply answers, reads the reply with readReply(). Unreadable parts are
    // logged and left out; nothing here throws.

    // A command's outcome: its result, the server's error, or none (no reply in time, no socket).
    struct Reply
    {
        enum class Kind { Result, None, Error };
        Kind kind = Kind::None;
        QJsonObject result;
        int code = 0;
        QString message;
    };
    // What a push asks of the client: an event to deliver, or a channel the server dropped.
    struct PushOutcome
    {
        std::optional<CentrifugoEvent> event;
        std::optional<QString> unsubscribed;
    };
    // One message of a frame.
    struct Message
    {
        enum class Kind {
            Ignored, // not a JSON object, of no known shape, or a reply whose id is no number
            Ping,    // "{}": answered with "{}"
            Reply,   // a command's answer: `id` and the whole message in `object`
            Push,    // `push` holds what it asks
        };
        Kind kind = Kind::Ignored;
        quint32 id = 0;
        QJsonObject object;
        PushOutcome push;
    };

    // The messages of a text frame: one a line, blank lines left out.
    static QList<QByteArray> frameMessages(const QString &text);
    static Message readMessage(const QByteArray &line);
    // The reply `message` (id `id`) to a command of `method`: the server's error, else the
    // result under the method's name, else under the first other key, else under "result"
    // (null or missing: an empty result). Absent when that result is there but no object.
    static std::optional<Reply> readReply(const QJsonObject &message, quint32 id, const QString &method);
    // A push (an object, or JSON text of one).
    static PushOutcome readPush(const QJsonValue &value);

Q_SIGNALS:
    // The notifier: after a connection (once its channels are subscribed again), after a loss,
    // after disconnect().
    void changed();
    // A connection is ready with its channels; `afterLoss` tells a reconnection after a lost
    // connection from the first connection since the owner's connect().
    void connected(bool afterLoss);
    // The event stream, delivered once the frame that carried the event is handled whole.
    void eventReceived(const CentrifugoEvent &event);
    // A reconnection was scheduled (for diagnostics and tests).
    void reconnectScheduled(qint64 delayMs, int attempt);
    // Every text frame the service wrote (tests compare them byte for byte).
    void frameSent(const QByteArray &frame);

private:
    struct Waiter;
    // Holds a plain pointer: the waiting coroutine keeps the waiter alive in a named local, and
    // g++ 12 may destroy a co_await operand's temporaries twice, so they must not own anything.
    struct WaiterAwaiter
    {
        Waiter *waiter;
        bool await_ready() const noexcept;
        void await_suspend(std::coroutine_handle<> handle) noexcept;
        void await_resume() const noexcept {}
    };

    QCoro::Task<Reply> sendCommand(quint64 generation, QString method, QList<QPair<QString, QJsonValue>> params);
    QCoro::Task<> resubscribe(quint64 generation);
    QCoro::Task<> reconnectNow();
    void onFrame(quint64 generation, const QString &text);
    void handleMessage(const QByteArray &line);
    void emitEvent(CentrifugoEvent event);
    void deliverEvents();
    void onSocketError(quint64 generation);
    void onSocketClosed(quint64 generation);
    void lose(quint64 generation, std::optional<int> closeCode);
    void failAttempt(quint64 generation, const QString &why);
    void dropSocket(bool politely);
    void finishPending();
    void scheduleReconnect();
    void restartLiveness();
    void setSubscription(const QString &channel, bool subscribed);
    void removeSubscription(const QString &channel);
    [[nodiscard]] bool hasSubscription(const QString &channel) const;
    bool writeFrame(const QByteArray &frame);

    QUrl m_url;
    Clock *m_clock;
    Timing m_timing;
    TokenProvider m_tokenProvider;
    QWebSocket *m_socket = nullptr;
    quint64 m_generation = 0;     // names the current socket; bumped whenever one is dropped
    quint64 m_session = 0;        // bumped by disconnect()
    bool m_isConnected = false;
    bool m_isConnecting = false;
    bool m_hadConnection = false; // a connection was made since the owner's connect()
    bool m_needFreshToken = false;
    bool m_disposed = false;
    int m_reconnectAttempts = 0;
    quint32 m_commandId = 0;
    QList<QPair<QString, bool>> m_subscriptions;
    QHash<quint32, std::shared_ptr<Waiter>> m_pending;
    std::optional<QString> m_userId;
    std::optional<QString> m_token;
    ClockTimer *m_reconnectTimer = nullptr;
    ClockTimer *m_livenessTimer = nullptr;
    qint64 m_pingIntervalMs = 0;
    std::shared_ptr<Waiter> m_readyWaiter;
    QList<CentrifugoEvent> m_eventQueue;
};
