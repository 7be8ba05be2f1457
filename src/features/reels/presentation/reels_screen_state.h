#pragma once

#include "data/api/server_config.h"
#include "data/models/route_args.h"
#include "features/reels/domain/reel_feed_rules.h"
#include "foundation/load_generation.h"
#include "presentation/shell/screen_state.h"

#include <QAbstractListModel>
#include <QJsonObject>
#include <QPointer>
#include <QQmlEngine>
#include <QSet>

#include <QCoroTask>

#include <exception>
#include <memory>
#include <optional>

class ApiService;
class Clock;
class ClockTimer;
class NavigationProvider;
class ReelController;
class ReelFeedPool;
class ReelList;
class ReelReactions;
class ScreenCache;

// The cards of the feed, one row per reel of a ReelList, in its order. A like or a save changes
// one row; a new list resets the model.
class ReelCardModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        ReelIdRole = Qt::UserRole + 1,
        ThumbnailRole,
        PosterNameRole,
        InitialRole,
        AvatarRole,
        VerifiedRole,
        CaptionRole,
        HasChipRole,
        ChipTitleRole,
        ChipYearRole,
        LikesTextRole,
        CommentsTextRole,
        LikedRole,
        SavedRole,
    };

    ReelCardModel(ReelList *list, const ServerConfig &server, QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

private:
    QPointer<ReelList> m_list;
    ServerConfig m_server;
};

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
class ReelsScreenState : public ScreenState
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
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY listChanged)
    Q_PROPERTY(int count READ count NOTIFY listChanged)
    Q_PROPERTY(int currentPage READ currentPage NOTIFY currentPageChanged)
    Q_PROPERTY(QAbstractItemModel *cards READ cards CONSTANT)
    Q_PROPERTY(bool muted READ muted NOTIFY mutedChanged)
    Q_PROPERTY(bool videoLoading READ videoLoading NOTIFY videoLoadingChanged)
    Q_PROPERTY(int spaceTicks READ spaceTicks NOTIFY spaceTicksChanged)
    // The entries of the pool changed: cards look up their controller again.
    Q_PROPERTY(int poolRevision READ poolRevision NOTIFY poolChanged)
    // Opened as the route "/reels" (over the shell), not as the tab.
    Q_PROPERTY(bool routeInstance READ routeInstance NOTIFY tabChanged)

public:
    static constexpr int kCommentsDelayMs = 450;

    explicit ReelsScreenState(QObject *parent = nullptr);
    explicit ReelsScreenState(ScreenContext context, QObject *parent = nullptr);
    ~ReelsScreenState() override;

    // The one mute flag of the reels screens, for the process (starts clear).
    // Tests put a clock of their own in place before the screen starts.
    void setClock(Clock *clock);

    [[nodiscard]] static bool processMuted();
    static void setProcessMuted(bool muted);

    [[nodiscard]] double reelIdValue() const { return m_initialReelId ? double(*m_initialReelId) : 0; }
    void setReelIdValue(double id);
    [[nodiscard]] QVariant openTargetValue() const;
    void setOpenTargetValue(const QVariant &target);
    [[nodiscard]] bool shown() const { return m_shown; }
    void setShown(bool shown);

    [[nodiscard]] int tab() const { return m_tab; }
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] QString emptyText() const;
    [[nodiscard]] int count() const;
    [[nodiscard]] int currentPage() const { return m_currentPage; }
    [[nodiscard]] QAbstractItemModel *cards() const;
    [[nodiscard]] bool muted() const { return processMuted(); }
    [[nodiscard]] bool videoLoading() const;
    [[nodiscard]] int spaceTicks() const { return m_spaceTicks; }
    [[nodiscard]] int poolRevision() const { return m_poolRevision; }
    [[nodiscard]] bool routeInstance() const { return m_ownDepth > 0; }
    [[nodiscard]] ReelFeedPool *pool() const { return m_pool; }
    [[nodiscard]] ReelList *list() const { return m_list; }
    [[nodiscard]] QList<qint64> reelIds() const;
    [[nodiscard]] QSet<qint64> viewedIds() const { return m_viewedIds; }
    // The feed takes keys now.
    [[nodiscard]] bool keysActive() const;
    // A screen is pushed over this one.
    [[nodiscard]] bool covered() const;

    // ---- inputs of the view ----
    // A wheel event's angle delta (Qt's sign: positive rolls away from the user).
    Q_INVOKABLE void wheel(double angleDeltaX, double angleDeltaY);
    // The end of a vertical drag; positive: the pointer moved down.
    Q_INVOKABLE void flick(double velocityY);
    Q_INVOKABLE void switchTab(int tab);
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void toggleMute();
    Q_INVOKABLE void toggleLike(int index);
    Q_INVOKABLE void toggleSave(int index);
    Q_INVOKABLE void openCommentsAt(int index);
    Q_INVOKABLE void openAuthor(int index);
    Q_INVOKABLE void openTitle(int index);
    Q_INVOKABLE void createReel();
    // The pool entry of the reel on `index`, or null.
    Q_INVOKABLE QObject *controllerObjectAt(int index) const;
    [[nodiscard]] ReelController *controllerAt(int index) const;
    // The key handler (the app-wide keyboard hands every key here while the screen exists).
    bool handleKey(int key, bool press, bool autoRepeat);
    // Moves to `page` (the inputs above, and tests).
    void goToPage(int page);

    QCoro::Task<bool> loadReels(bool silent);

Q_SIGNALS:
    void argumentsChanged();
    void shownChanged();
    void tabChanged();
    void loadingChanged();
    void listChanged();
    void currentPageChanged();
    void mutedChanged();
    void videoLoadingChanged();
    void spaceTicksChanged();
    void poolChanged();
    // The pager shows `page`: with the page animation, or at once.
    void pageRequested(int page, bool animate);
    // The view opens the comments sheet of a reel (ids of 0: none).
    void commentsRequested(double reelId, double highlightCommentId, double expandParentId);
    // Tests wait on these.
    void loadFinished(bool ok);
    void viewRecorded(qint64 reelId);

protected:
    void started() override;

private:
    [[nodiscard]] ScreenCache *cache() const;
    [[nodiscard]] QString cacheKey(const char *name) const;
    [[nodiscard]] std::optional<qint64> wantedId() const;
    void setLoading(bool loading);
    void setCurrentPage(int page);
    void showList(QList<QJsonObject> list, int page);
    void remember();
    void onPageChanged(int page);
    void commitWatchTime(int page);
    void recordView(int page);
    void maybeOpenCommentsForTarget(int page);
    void openComments(qint64 reelId, std::optional<qint64> highlight, std::optional<qint64> expandParent);
    void onReelsChanged();
    void onNavigationChanged();
    void startPage(int page);
    QCoro::Task<QList<QJsonObject>> fetchFollowingOnly();
    QCoro::Task<> runRefresh();
    QCoro::Task<> resumeCurrent();
    QCoro::Task<> react(int index, bool like);

    QPointer<ApiService> m_api;
    QPointer<NavigationProvider> m_nav;
    Clock *m_clock = nullptr;
    ServerConfig m_server;
    ReelList *m_list;
    ReelFeedPool *m_pool = nullptr;
    ReelCardModel *m_cards;
    ReelReactions *m_reactions = nullptr;
    std::unique_ptr<ReelFeedInput> m_input;

    std::optional<qint64> m_initialReelId;
    std::optional<ReelsOpenTarget> m_openTarget;
    bool m_shown = true;
    int m_tab = 0;
    bool m_loading = true;
    int m_currentPage = 0;
    int m_spaceTicks = 0;
    int m_poolRevision = 0;
    QSet<qint64> m_viewedIds;
    LoadGeneration m_generation;
    bool m_targetHandled = false;
    bool m_wasCovered = false;
    // How many routes were pushed when the screen started: a "/reels" route counts itself.
    int m_ownDepth = 0;
    std::optional<qint64> m_watchStartMs;
    bool m_closed = false;
    std::exception_ptr m_lastLoadError;
};
