#pragma once

#include "features/watch_party/domain/watch_party_records.h"

#include <QJsonObject>
#include <QList>
#include <QLoggingCategory>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <exception>
#include <optional>

class ApiService;
class Clock;
class QNetworkAccessManager;

Q_DECLARE_LOGGING_CATEGORY(lcWatchPartyApi)

// A failed room action. The message is what the user may be shown: the server's `message`, the
// action's fixed sentence, or the sentence of a transfer failure's class; its text form is
// "Exception: " followed by the message, which the watch-party views show unchanged.
class WatchPartyException : public std::exception
{
public:
    enum class Kind {
        Refused,   // the server answered, without `status` "success"
        Transport, // no answer: time-out, connection, cancelled
        BadAnswer, // an answer that is not JSON, or of the wrong shape
    };
    WatchPartyException(QString message, Kind kind);

    [[nodiscard]] const QString &message() const { return m_message; }
    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] QString toString() const { return QStringLiteral("Exception: ") + m_message; }
    [[nodiscard]] const char *what() const noexcept override { return m_what.constData(); }

    // The text form of any failure of a room operation: this type's, "TypeError: " and the
    // record's complaint for a key of the wrong type, else "Exception: " and its what().
    static QString textOf(const std::exception &failure);
    // No answer came (time-out, connection): the failure says nothing about the request.
    static bool isTransport(const std::exception &failure);

private:
    QString m_message;
    Kind m_kind;
    QByteArray m_what;
};

// The client of the room actions of the product API (the "wp_" actions). Apart from the main
// API client: its own success rule (`status` "success" whatever the HTTP status), the sign-in
// token only as a header, one attempt per call, failures as WatchPartyException. It takes the
// script's address and the token from the main client at every request.
class WatchPartyApi : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 kTimeoutMs = 15000;
    static constexpr int kHistoryLimit = 50;

    // `api`: where the origin and the token come from (not owned; none: every call fails).
    // `clock` null: the system clock.
    WatchPartyApi(ApiService *api, Clock *clock, QObject *parent = nullptr);
    ~WatchPartyApi() override;

    void setTimeoutMs(qint64 ms) { m_timeoutMs = ms; }

    // `data` with `room` and `members`.
    QCoro::Task<QJsonObject> createRoom(qint64 movieId, QString quality, std::optional<qint64> episodeId);
    QCoro::Task<QJsonObject> joinRoom(QString roomId);
    QCoro::Task<> leaveRoom(QString roomId);
    QCoro::Task<> closeRoom(QString roomId);
    QCoro::Task<QJsonObject> getRoom(QString roomId);
    // None when the user is in no room.
    QCoro::Task<std::optional<QJsonObject>> getActiveRoom();
    QCoro::Task<QString> getCentrifugoToken();
    // The answer is not read: only a failed transfer fails.
    QCoro::Task<> heartbeat(QString roomId, double position);
    QCoro::Task<> sendChatMessage(QString roomId, QString text);
    QCoro::Task<QList<WatchPartyMessage>> getChatHistory(QString roomId);
    QCoro::Task<> syncPlayback(QString roomId, QString actionType, double position);
    QCoro::Task<> kickUser(QString roomId, qint64 userId);
    QCoro::Task<> updateUserStatus(QString roomId, QString status);
    QCoro::Task<QList<WatchPartyMovie>> searchMovies(QString query);

    // A position as the form carries it: the shortest decimal that reads back the same, always
    // with a fraction ("12.0", "75.25").
    static QString positionText(double seconds);

private:
    using Params = QList<QPair<QString, QString>>;
    enum class Method { Get, Post };
    // The envelope's `data`; throws WatchPartyException. `checked` false: the answer is not read.
    QCoro::Task<QJsonValue> send(Method method, QString action, Params params, QString failure, bool checked = true);
    static QJsonObject requireObject(const QJsonValue &data, const QString &failure);

    QPointer<ApiService> m_api;
    Clock *m_clock;
    QNetworkAccessManager *m_nam;
    qint64 m_timeoutMs = kTimeoutMs;
};
