#include "reel_viewer.h"

#include "navigation_provider.h"
#include "foundation/json_read.h"

std::unique_ptr<ReelViewer> ReelViewer::create(NavigationProvider *navigation)
{
    return std::make_unique<ReelsRouteViewer>(navigation);
}

ReelsRouteViewer::ReelsRouteViewer(NavigationProvider *navigation)
    : m_navigation(navigation)
{
}

void ReelsRouteViewer::open(const ReelsOpenTarget &target)
{
    if (m_navigation)
        m_navigation->push(QStringLiteral("/reels"), QVariant::fromValue(target));
}

void ReelsRouteViewer::openList(const QList<QJsonObject> &reels, int index)
{
    if (index < 0 || index >= reels.size())
        return;
    const qint64 id = JsonRead::integer(reels.at(index).value(QStringLiteral("id")));
    if (id <= 0)
        return;
    ReelsOpenTarget target;
    target.reelId = id;
    open(target);
}
