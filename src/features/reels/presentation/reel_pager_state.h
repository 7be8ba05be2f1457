#pragma once

#include "data/api/server_config.h"
#include "features/reels/domain/reel_feed_rules.h"
#include "presentation/shell/screen_state.h"

#include <QAbstractListModel>
#include <QJsonObject>
#include <QPointer>
#include <QQmlEngine>
#include <QSet>

#include <QCoroTask>

#include <memory>
#include <optional>

class ApiService;
class Clock;
class NavigationProvider;
class ReelController;
class ReelFeedPool;
class ReelList;
class ReelReactions;
struct Movie;

// The cards of a reels pager, one row per reel of a ReelList, in its order. A like or a save
// changes one row; a new list resets the model.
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

// What the reels feed and the full-screen viewer share: one reel a page in a vertical pager over
// a list of reels with its own pool of players, the wheel, flick and arrow paging, Space, likes
// and saves, one view per reel and the watch time of each page, and the reels' one mute flag
// (process-wide, never stored): muting in one pager mutes every other.
class ReelPagerState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the base of the reels pagers")

    Q_PROPERTY(int count READ count NOTIFY listChanged)
    Q_PROPERTY(int currentPage READ currentPage NOTIFY currentPageChanged)
    Q_PROPERTY(QAbstractItemModel *cards READ cards CONSTANT)
    Q_PROPERTY(bool muted READ muted NOTIFY mutedChanged)
    Q_PROPERTY(bool videoLoading READ videoLoading NOTIFY videoLoadingChanged)
    Q_PROPERTY(int spaceTicks READ spaceTicks NOTIFY spaceTicksChanged)
    // The entries of the pool changed: cards look up their controller again.
    Q_PROPERTY(int poolRevision READ poolRevision NOTIFY poolChanged)

public:
    ReelPagerState(ScreenContext context, QObject *parent);
    ~ReelPagerState() override;

    // Tests put a clock of their own in place before the screen starts.
    void setClock(Clock *clock);

    // The one mute flag of the reels screens, for the process (starts clear).
    [[nodiscard]] static bool processMuted();
    static void setProcessMuted(bool muted);

    [[nodiscard]] int count() const;
    [[nodiscard]] int currentPage() const { return m_currentPage; }
    [[nodiscard]] QAbstractItemModel *cards() const;
    [[nodiscard]] bool muted() const { return processMuted(); }
    [[nodiscard]] bool videoLoading() const;
    [[nodiscard]] int spaceTicks() const { return m_spaceTicks; }
    [[nodiscard]] int poolRevision() const { return m_poolRevision; }
    [[nodiscard]] ReelFeedPool *pool() const { return m_pool; }
    [[nodiscard]] ReelList *list() const { return m_list; }
    [[nodiscard]] QList<qint64> reelIds() const;
    [[nodiscard]] QSet<qint64> viewedIds() const { return m_viewedIds; }
    // The pager takes keys now.
    [[nodiscard]] virtual bool keysActive() const = 0;

    // ---- inputs of the view ----
    // A wheel event's angle delta (Qt's sign: positive rolls away from the user).
    Q_INVOKABLE void wheel(double angleDeltaX, double angleDeltaY);
    // The end of a vertical drag; positive: the pointer moved down.
    Q_INVOKABLE void flick(double velocityY);
    Q_INVOKABLE void toggleMute();
    Q_INVOKABLE void toggleLike(int index);
    Q_INVOKABLE void toggleSave(int index);
    Q_INVOKABLE void openCommentsAt(int index);
    Q_INVOKABLE virtual void openAuthor(int index) = 0;
    Q_INVOKABLE virtual void openTitle(int index) = 0;
    // The pool entry of the reel on `index`, or null.
    Q_INVOKABLE QObject *controllerObjectAt(int index) const;
    [[nodiscard]] ReelController *controllerAt(int index) const;
    // The key handler (the app-wide keyboard hands every key here while the screen exists).
    bool handleKey(int key, bool press, bool autoRepeat);
    // Moves to `page` (the inputs above, and tests).
    void goToPage(int page);

Q_SIGNALS:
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
    // Tests wait on this.
    void viewRecorded(qint64 reelId);

protected:
    void setCurrentPage(int page);
    // The page shows now: the watch time of the page left is kept, every other player pauses and
    // the page's reel loads.
    void onPageChanged(int page);
    // Starts the page's reel and records its view.
    void startPage(int page);
    // Adds the time since the page's view clock started (0.5 s or more) to the reel's total.
    void commitWatchTime(int page);
    // A reel's view is sent once per pager (and its clock starts).
    void recordView(int page);
    void openComments(qint64 reelId, std::optional<qint64> highlight, std::optional<qint64> expandParent);
    // The title page's record of the reel on `index`, or none.
    [[nodiscard]] std::optional<Movie> titleAt(int index) const;
    // The author of the reel on `index`, or none.
    [[nodiscard]] std::optional<qint64> authorAt(int index) const;

    QPointer<ApiService> m_api;
    QPointer<NavigationProvider> m_nav;
    Clock *m_clock = nullptr;
    ServerConfig m_server;
    ReelList *m_list;
    ReelFeedPool *m_pool = nullptr;
    ReelCardModel *m_cards = nullptr;
    ReelReactions *m_reactions = nullptr;
    std::unique_ptr<ReelFeedInput> m_input;
    int m_currentPage = 0;
    int m_spaceTicks = 0;
    int m_poolRevision = 0;
    QSet<qint64> m_viewedIds;
    std::optional<qint64> m_watchStartMs;
    bool m_closed = false;

private:
    QCoro::Task<> react(int index, bool like);
};
