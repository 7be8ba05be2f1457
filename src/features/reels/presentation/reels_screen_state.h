#pragma once

#include "data/models/route_args.h"
#include "features/reels/presentation/reel_pager_state.h"
#include "foundation/load_generation.h"

#include <QJsonObject>
#include <QPointer>
#include <QQmlEngine>

#include <QCoroTask>

#include <exception>
#include <memory>
#include <optional>

class ClockTimer;
class ScreenCache;

// Tab 2 and the route "/reels": one reel at a time in a vertical pager over the for-you feed
// (shuffled anew at each load) or the following feed. The current reel plays and the next is
// opened ahead through the player pool.
//
// What the user saw (the list, the page and the feed tab) is kept in the screen cache when the
// screen goes, so the next instance shows it at once; the cache is emptied at sign-out, so a
// second account never sees the first one's feed.
//
// Keys (Space, the up and down arrows) reach the feed only while it is the visible top screen
// with no field focused and nothing over it: typing in a sheet never pages the feed beneath.
class ReelsScreenState : public ReelPagerState
{
    Q_OBJECT
    QML_ELEMENT

    // Set by the route: a reel to open at, and a target to open its comments at.
    Q_PROPERTY(double reelId READ reelIdValue WRITE setReelIdValue NOTIFY argumentsChanged)
    Q_PROPERTY(QVariant openTarget READ openTargetValue WRITE setOpenTargetValue NOTIFY argumentsChanged)
    // The page is on screen (the shell's tab page is visible).
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)

    Q_PROPERTY(int tab READ tab NOTIFY tabChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY tabChanged)
    // Opened as the route "/reels" (over the shell), not as the tab.
    Q_PROPERTY(bool routeInstance READ routeInstance NOTIFY tabChanged)

public:
    static constexpr int kCommentsDelayMs = 450;

    explicit ReelsScreenState(QObject *parent = nullptr);
    explicit ReelsScreenState(ScreenContext context, QObject *parent = nullptr);
    ~ReelsScreenState() override;

    [[nodiscard]] double reelIdValue() const { return m_initialReelId ? double(*m_initialReelId) : 0; }
    void setReelIdValue(double id);
    [[nodiscard]] QVariant openTargetValue() const;
    void setOpenTargetValue(const QVariant &target);
    [[nodiscard]] bool shown() const { return m_shown; }
    void setShown(bool shown);

    [[nodiscard]] int tab() const { return m_tab; }
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] QString emptyText() const;
    [[nodiscard]] bool routeInstance() const { return m_ownDepth > 0; }
    // The feed takes keys now.
    [[nodiscard]] bool keysActive() const override;
    // A screen is pushed over this one.
    [[nodiscard]] bool covered() const;

    // ---- inputs of the view ----
    Q_INVOKABLE void switchTab(int tab);
    Q_INVOKABLE void refresh();
    void openAuthor(int index) override;
    void openTitle(int index) override;
    Q_INVOKABLE void createReel();

    QCoro::Task<bool> loadReels(bool silent);

Q_SIGNALS:
    void argumentsChanged();
    void shownChanged();
    void tabChanged();
    void loadingChanged();
    // Tests wait on this.
    void loadFinished(bool ok);

protected:
    void started() override;

private:
    [[nodiscard]] ScreenCache *cache() const;
    [[nodiscard]] QString cacheKey(const char *name) const;
    [[nodiscard]] std::optional<qint64> wantedId() const;
    void setLoading(bool loading);
    void showList(QList<QJsonObject> list, int page);
    void showPage(int page);
    void remember();
    void maybeOpenCommentsForTarget(int page);
    void onReelsChanged();
    void onNavigationChanged();
    QCoro::Task<QList<QJsonObject>> fetchFollowingOnly();
    QCoro::Task<> runRefresh();
    QCoro::Task<> resumeCurrent();

    std::optional<qint64> m_initialReelId;
    std::optional<ReelsOpenTarget> m_openTarget;
    bool m_shown = true;
    int m_tab = 0;
    bool m_loading = true;
    LoadGeneration m_generation;
    bool m_targetHandled = false;
    bool m_wasCovered = false;
    // How many routes were pushed when the screen started: a "/reels" route counts itself.
    int m_ownDepth = 0;
    std::exception_ptr m_lastLoadError;
};
