#include "reel_viewer.h"

#include "navigation_provider.h"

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
