/*
 * Opens reels in one of two ways: a single target is pushed as a route, while a list is wrapped in
 * a request object and handed to the root screens. The request carries the reels and passes
 * changed ones back through a callback.
 */
#include "reel_viewer.h"

#include "navigation_provider.h"
#include "root_screens.h"

ReelViewerRequest::ReelViewerRequest(QList<QJsonObject> reels, int startIndex, QObject *receiver,
                                     ReelChanged onChanged, QObject *parent)
    : QObject(parent)
    , m_reels(std::move(reels))
    , m_startIndex(startIndex)
    , m_hasReceiver(receiver != nullptr)
    , m_receiver(receiver)
    , m_onChanged(std::move(onChanged))
{
}

void ReelViewerRequest::reelChanged(int index, const QJsonObject &reel)
{
    if (index < 0 || index >= m_reels.size())
        return;
    m_reels[index] = reel;
    // The QPointer is null both for a receiver that died and for one never given; m_hasReceiver
    // tells them apart, and only the first silences the callback.
    if (!m_onChanged || (m_hasReceiver && !m_receiver))
        return;
    m_onChanged(index, reel);
}

bool showReelViewer(const QList<QJsonObject> &reels, int index, QObject *receiver, ReelViewerRequest::ReelChanged onChanged)
{
    if (reels.isEmpty())
        return false;
    auto *request = new ReelViewerRequest(reels, index, receiver, std::move(onChanged));
    // open() owns the request from here on and deletes it itself when it returns -1, so it must
    // not be freed here.
    return RootScreens::instance()->open(QStringLiteral("ReelViewerOverlay"),
                                         {{QStringLiteral("request"), QVariant::fromValue<QObject *>(request)}}, request)
        >= 0;
}

std::unique_ptr<ReelViewer> ReelViewer::create(NavigationProvider *navigation)
{
    return std::make_unique<AppReelViewer>(navigation);
}

AppReelViewer::AppReelViewer(NavigationProvider *navigation)
    : m_navigation(navigation)
{
}

void AppReelViewer::open(const ReelsOpenTarget &target)
{
    if (m_navigation)
        m_navigation->push(QStringLiteral("/reels"), QVariant::fromValue(target));
}

void AppReelViewer::openList(const QList<QJsonObject> &reels, int index, QObject *receiver,
                             ReelViewerRequest::ReelChanged onChanged)
{
    showReelViewer(reels, index, receiver, std::move(onChanged));
}
