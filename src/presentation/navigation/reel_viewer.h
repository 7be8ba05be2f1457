#pragma once

#include "data/models/route_args.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>

#include <memory>

class NavigationProvider;

// Opens reels full screen over whatever shows. Screens that lead to a reel (a notification's
// link) ask this, not a route, so the full-screen reel viewer can take over without them
// changing: only `create` and the implementation behind it change.
class ReelViewer
{
public:
    virtual ~ReelViewer() = default;
    // Opens the reel of `target`, with its comments at the target's comment when one is given.
    virtual void open(const ReelsOpenTarget &target) = 0;
    // Opens the reels of a list (a profile's grid) at `index`; an index outside the list or a
    // reel without a usable id opens nothing.
    virtual void openList(const QList<QJsonObject> &reels, int index) = 0;

    // The app's viewer, reached through `navigation`.
    static std::unique_ptr<ReelViewer> create(NavigationProvider *navigation);
};

// For now the reels feed stands in: it opens at the target's reel and comment.
class ReelsRouteViewer : public ReelViewer
{
public:
    explicit ReelsRouteViewer(NavigationProvider *navigation);
    void open(const ReelsOpenTarget &target) override;
    void openList(const QList<QJsonObject> &reels, int index) override;

private:
    QPointer<NavigationProvider> m_navigation;
};
