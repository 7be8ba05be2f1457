#pragma once

#include "data/models/route_args.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class NavigationProvider;

// What the full-screen reel viewer opens with: the caller's reels, the page to start at, and
// where the viewer's likes and saves go back to. It lives as long as the viewer.
class ReelViewerRequest : public QObject
{
    Q_OBJECT

public:
    // The viewer wrote into the reel at `index` (a like or a save, or their rollback).
    using ReelChanged = std::function<void(int index, const QJsonObject &reel)>;

    ReelViewerRequest(QList<QJsonObject> reels, int startIndex, QObject *receiver = nullptr,
                      ReelChanged onChanged = {}, QObject *parent = nullptr);

    [[nodiscard]] const QList<QJsonObject> &reels() const { return m_reels; }
    [[nodiscard]] int startIndex() const { return m_startIndex; }
    // Hands the changed reel to the caller while the caller lives.
    void reelChanged(int index, const QJsonObject &reel);

private:
    QList<QJsonObject> m_reels;
    int m_startIndex;
    bool m_hasReceiver;
    QPointer<QObject> m_receiver;
    ReelChanged m_onChanged;
};

// Opens the full-screen reel viewer (the QML type ReelViewerOverlay) over everything, at `index`
// of `reels` (an index before the list opens its first reel, one past it the last). A like or a
// save in the viewer reaches `onChanged` while `receiver` lives (no receiver: while the viewer
// is open). False when nothing was opened: an empty list, or no root view to show it.
bool showReelViewer(const QList<QJsonObject> &reels, int index, QObject *receiver = nullptr,
                    ReelViewerRequest::ReelChanged onChanged = {});

// Opens reels full screen over whatever shows. Screens that lead to a reel (a notification's
// link, a profile's grid) ask this, not a route.
class ReelViewer
{
public:
    virtual ~ReelViewer() = default;
    // Opens the reels feed at the reel of `target`, with its comments at the target's comment
    // when one is given.
    virtual void open(const ReelsOpenTarget &target) = 0;
    // Opens the reels of a list (a profile's grid) at `index` in the full-screen viewer (see
    // showReelViewer); an empty list opens nothing.
    virtual void openList(const QList<QJsonObject> &reels, int index, QObject *receiver = nullptr,
                          ReelViewerRequest::ReelChanged onChanged = {}) = 0;

    // The app's viewer, reached through `navigation`.
    static std::unique_ptr<ReelViewer> create(NavigationProvider *navigation);
};

// The app's: a target opens the feed route, a list the full-screen viewer.
class AppReelViewer : public ReelViewer
{
public:
    explicit AppReelViewer(NavigationProvider *navigation);
    void open(const ReelsOpenTarget &target) override;
    void openList(const QList<QJsonObject> &reels, int index, QObject *receiver = nullptr,
                  ReelViewerRequest::ReelChanged onChanged = {}) override;

private:
    QPointer<NavigationProvider> m_navigation;
};
