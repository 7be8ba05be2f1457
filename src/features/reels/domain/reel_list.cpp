/*
 * Holds a screen's reels as JSON objects and flips likes and saves on them ahead of the server's
 * answer. A toggle writes the new values through the list, which signals the change, then awaits
 * the API call. On a refusal or an exception it looks the reel up by id and writes the old values
 * back. The list may be destroyed during that wait, so it is held through a QPointer.
 */
#include "reel_list.h"

#include "reel_record.h"

#include "data/api/api_service.h"

#include <QPointer>

qsizetype ReelList::indexOfId(qint64 reelId) const
{
    for (qsizetype i = 0; i < m_reels.size(); ++i) {
        if (ReelRecord::idOf(m_reels.at(i)) == reelId)
            return i;
    }
    return -1;
}

void ReelList::setReels(QList<QJsonObject> reels)
{
    Q_EMIT aboutToReset();
    m_reels = std::move(reels);
    Q_EMIT reset();
}

void ReelList::replace(qsizetype index, QJsonObject reel)
{
    if (!contains(index))
        return;
    m_reels[index] = std::move(reel);
    Q_EMIT reelChanged(index);
}

ReelReactions::ReelReactions(ApiService *api, std::function<std::optional<qint64>()> currentUserId, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_currentUserId(std::move(currentUserId))
{
}

QCoro::Task<bool> ReelReactions::toggleLike(ReelList *list, qsizetype index)
{
    return toggle(list, index, Kind::Like);
}

QCoro::Task<bool> ReelReactions::toggleSave(ReelList *list, qsizetype index)
{
    return toggle(list, index, Kind::Save);
}

QCoro::Task<bool> ReelReactions::toggle(ReelList *listPtr, qsizetype index, Kind kind)
{
    // An empty callback counts as having no signed-in user.
    const std::optional<qint64> user = m_currentUserId ? m_currentUserId() : std::nullopt;
    if (!user || !listPtr || !listPtr->contains(index) || !m_api)
        co_return false;
    QJsonObject reel = listPtr->at(index);
    const qint64 reelId = ReelRecord::idOf(reel);
    if (reelId <= 0)
        co_return false;
    const ReelRecord::Toggle change = kind == Kind::Like ? ReelRecord::likeToggle(reel) : ReelRecord::saveToggle(reel);
    ReelRecord::apply(reel, change.written);
    listPtr->replace(index, reel);

    const QPointer<ReelList> list(listPtr);
    ApiService *api = m_api;
    bool taken = false;
    try {
        if (kind == Kind::Like)
            taken = co_await api->toggleReelLike(*user, reelId);
        else
            taken = co_await api->toggleReelSave(*user, reelId);
    } catch (const std::exception &) {
        taken = false;
    }
    if (taken || !list)
        co_return taken;
    // The list may have been reloaded or reordered while the request ran.
    qsizetype at = index;
    // An index past the end of a shortened list reads as an empty object with id -1, so that case
    // also goes on to the search by id.
    if (ReelRecord::idOf(list->at(at)) != reelId)
        at = list->indexOfId(reelId);
    if (at < 0)
        co_return false;
    QJsonObject current = list->at(at);
    // Only the toggled keys are restored, on the reel as it is now, so other fields that changed
    // during the wait survive.
    ReelRecord::apply(current, change.previous, change.absent);
    list->replace(at, current);
    co_return false;
}
