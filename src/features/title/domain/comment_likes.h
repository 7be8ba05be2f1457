#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>

#include <QCoroTask>

#include "data/api/api_service.h"

// The like marks of one comment list. A tap changes the mark at once; the server's like action
// toggles, so each comment has at most one request on its way, and when its answer differs from
// the user's latest wish one more request follows (the last wish wins). The server's answer
// (its state and count) replaces the local guess.
class CommentLikes : public QObject
{
    Q_OBJECT

public:
    struct Mark
    {
        bool liked = false;
        int count = 0;
    };

    explicit CommentLikes(QObject *parent = nullptr);

    void setApi(ApiService *api) { m_api = api; }
    // Forgets every mark and starts each comment from the server's flag and count.
    void reset();
    void seed(qint64 commentId, bool liked, int count);
    [[nodiscard]] Mark mark(qint64 commentId) const;
    [[nodiscard]] bool busy(qint64 commentId) const;
    // Flips the wish of one comment and sends what is needed.
    void toggle(qint64 commentId);

Q_SIGNALS:
    void markChanged(qint64 commentId);
    // A request failed: the mark went back to the server's last known state.
    void failed(qint64 commentId, const QString &message);

private:
    struct Entry
    {
        bool serverLiked = false;
        int serverCount = 0;
        bool wish = false;
        bool inFlight = false;
    };
    QCoro::Task<> send(qint64 commentId);

    QPointer<ApiService> m_api;
    QHash<qint64, Entry> m_entries;
    // Raised by reset(): answers to requests of an earlier list are dropped.
    quint64 m_generation = 0;
};
