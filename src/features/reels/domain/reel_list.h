#pragma once

#include <QJsonObject>
#include <QList>
#include <QObject>

#include <QCoroTask>

#include <functional>
#include <optional>

class ApiService;

// A screen's own copies of the reels it shows, in order. Writes go through here so that the
// view hears of each changed reel.
class ReelList : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    [[nodiscard]] const QList<QJsonObject> &reels() const { return m_reels; }
    [[nodiscard]] qsizetype size() const { return m_reels.size(); }
    [[nodiscard]] bool contains(qsizetype index) const { return index >= 0 && index < m_reels.size(); }
    // The reel at `index`; an empty map outside the list.
    [[nodiscard]] QJsonObject at(qsizetype index) const { return contains(index) ? m_reels.at(index) : QJsonObject(); }
    // Where the reel with this id is; -1 when it is not in the list.
    [[nodiscard]] qsizetype indexOfId(qint64 reelId) const;

    void setReels(QList<QJsonObject> reels);
    // Replaces the reel at `index` (nothing outside the list).
    void replace(qsizetype index, QJsonObject reel);

Q_SIGNALS:
    // The whole list is about to be replaced: what is read now is still the old list.
    void aboutToReset();
    // The whole list was replaced.
    void reset();
    void reelChanged(qsizetype index);

private:
    QList<QJsonObject> m_reels;
};

// The like and save toggles of the feed and the full-screen viewer: the reel changes at once,
// the server is told behind it, and a refusal puts back exactly what the toggle wrote (on the
// same reel, found by its id should the list have moved meanwhile). Nothing happens without a
// signed-in user or for a reel without an id.
class ReelReactions : public QObject
{
    Q_OBJECT

public:
    ReelReactions(ApiService *api, std::function<std::optional<qint64>()> currentUserId, QObject *parent = nullptr);

    // Resolve once the server answered (or nothing was sent); true when it took the change.
    QCoro::Task<bool> toggleLike(ReelList *list, qsizetype index);
    QCoro::Task<bool> toggleSave(ReelList *list, qsizetype index);

private:
    enum class Kind { Like, Save };
    QCoro::Task<bool> toggle(ReelList *list, qsizetype index, Kind kind);

    ApiService *m_api;
    std::function<std::optional<qint64>()> m_currentUserId;
};
