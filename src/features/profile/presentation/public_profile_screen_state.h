#pragma once

#include "presentation/shell/screen_state.h"
#include "data/api/server_config.h"
#include "foundation/list_model.h"
#include "foundation/load_generation.h"

#include <QHash>
#include <QJsonObject>
#include <QPointer>
#include <QQmlEngine>
#include <QSet>
#include <QStringList>

#include <QCoroTask>

#include <optional>

class ApiService;
class NavigationProvider;
class ScreenCache;

// One tile of the public profile's grids: a playlist card, a reel or a watched title.
struct PublicProfileTile
{
    QString imageUrl;
    QString title;
    QString videoUrl;
    // Below 0: the tile draws no progress.
    double progress = -1;
    qint64 titleCount = 0;
    qint64 likeCount = 0;
};

class PublicProfileTileModel : public ListModel<PublicProfileTile>
{
    Q_OBJECT

public:
    enum Role { ImageUrlRole = Qt::UserRole + 1, TitleRole, VideoUrlRole, ProgressRole, TitleCountRole, LikeCountRole };
    using ListModel::ListModel;

    void setTiles(QList<PublicProfileTile> tiles) { replaceRows(std::move(tiles)); }
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

protected:
    void fetchNextPage() override {}
};

// "/public-profile": any user's profile, the signed-in user's own included. What was last shown
// of that user comes from the screen cache at once and the server's answer replaces it; the
// follow button changes at once and settles on what the server answers; the watched tab is
// fetched once, when it is first shown, and its series totals are completed one request at a
// time behind it. The signed-in user's own profile loads again, quietly, when the session's
// profile fields change (the edit form saved) and no longer match what the page shows.
//
// Every cached entry depends on who looks (the follow status, whether private content is
// visible), so the screen cache is emptied at sign-out with the rest of the user's data.
class PublicProfileScreenState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT

    // A double for QML, which has no 64-bit integer; ids stay far below 2^53.
    Q_PROPERTY(double userId READ userIdValue WRITE setUserIdValue NOTIFY userIdChanged)
    // Where the profile's request stands. Never Empty: a user's page always has its header, and
    // a tab without tiles shows its own notice. statusText is what the screen says of it: the
    // reason on an error, nothing over the page.
    Q_PROPERTY(Status status READ status NOTIFY viewChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY viewChanged)
    Q_PROPERTY(QString error READ error NOTIFY viewChanged)
    Q_PROPERTY(bool contentVisible READ contentVisible NOTIFY viewChanged)
    Q_PROPERTY(bool ownProfile READ ownProfile NOTIFY viewChanged)

    Q_PROPERTY(QString displayName READ displayName NOTIFY viewChanged)
    Q_PROPERTY(QString username READ username NOTIFY viewChanged)
    Q_PROPERTY(QString initial READ initial NOTIFY viewChanged)
    Q_PROPERTY(bool verified READ verified NOTIFY viewChanged)
    Q_PROPERTY(QString avatarUrl READ avatarUrl NOTIFY viewChanged)
    Q_PROPERTY(QString bio READ bio NOTIFY viewChanged)
    Q_PROPERTY(QString memberSince READ memberSince NOTIFY viewChanged)
    Q_PROPERTY(QString followersText READ followersText NOTIFY countsChanged)
    Q_PROPERTY(QString followingText READ followingText NOTIFY countsChanged)

    // "follow", "following" or "requested".
    Q_PROPERTY(QString followStatus READ followStatus NOTIFY followChanged)
    Q_PROPERTY(QString actionLabel READ actionLabel NOTIFY followChanged)
    Q_PROPERTY(int actionIcon READ actionIcon NOTIFY followChanged)
    Q_PROPERTY(bool actionHighlighted READ actionHighlighted NOTIFY followChanged)
    Q_PROPERTY(bool unfollowDialogOpen READ unfollowDialogOpen NOTIFY followChanged)
    Q_PROPERTY(QString unfollowText READ unfollowText NOTIFY viewChanged)

    Q_PROPERTY(int tab READ tab NOTIFY tabChanged)
    Q_PROPERTY(QAbstractItemModel *playlists READ playlistsModel CONSTANT)
    Q_PROPERTY(QAbstractItemModel *reels READ reelsModel CONSTANT)
    Q_PROPERTY(QAbstractItemModel *watched READ watchedModel CONSTANT)
    // 0..1: how far the header has folded away (eased), from the page's scroll offset.
    Q_PROPERTY(double headerCollapse READ headerCollapse NOTIFY scrollChanged)

public:
    enum class Status { Loading, Ready, Empty, Error };
    Q_ENUM(Status)

    static constexpr double kCollapseDistance = 220;

    explicit PublicProfileScreenState(QObject *parent = nullptr);
    // Tests hand in their own context.
    explicit PublicProfileScreenState(ScreenContext context, QObject *parent = nullptr);
    ~PublicProfileScreenState() override;

    [[nodiscard]] double userIdValue() const { return double(m_userId); }
    void setUserIdValue(double id);
    void setUserId(qint64 id);

    [[nodiscard]] Status status() const;
    [[nodiscard]] QString statusText() const;
    [[nodiscard]] QString error() const { return m_error.value_or(QString()); }
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] bool contentVisible() const { return m_canSeeContent || ownProfile(); }
    [[nodiscard]] bool ownProfile() const;
    [[nodiscard]] QString displayName() const;
    [[nodiscard]] QString username() const;
    [[nodiscard]] QString initial() const;
    [[nodiscard]] bool verified() const;
    [[nodiscard]] QString avatarUrl() const;
    [[nodiscard]] QString bio() const;
    [[nodiscard]] QString memberSince() const;
    [[nodiscard]] qint64 followersCount() const;
    [[nodiscard]] qint64 followingCount() const;
    [[nodiscard]] QString followersText() const;
    [[nodiscard]] QString followingText() const;
    [[nodiscard]] QString followStatus() const { return m_followStatus; }
    [[nodiscard]] QString actionLabel() const;
    [[nodiscard]] int actionIcon() const;
    [[nodiscard]] bool actionHighlighted() const;
    [[nodiscard]] bool unfollowDialogOpen() const { return m_unfollowOpen; }
    [[nodiscard]] QString unfollowText() const;
    [[nodiscard]] int tab() const { return m_tab; }
    [[nodiscard]] double headerCollapse() const;
    [[nodiscard]] double scrollOffset() const { return m_scrollOffset; }
    [[nodiscard]] bool followBusy() const { return m_followBusy; }

    [[nodiscard]] QList<QJsonObject> playlistMaps() const { return m_playlists; }
    [[nodiscard]] QList<QJsonObject> reelMaps() const { return m_reels; }
    [[nodiscard]] QList<QJsonObject> watchedMaps() const { return m_watched; }
    [[nodiscard]] QSet<QString> loadedTabs() const { return m_loadedTabs; }
    [[nodiscard]] PublicProfileTileModel *playlistTiles() const { return m_playlistsModel; }
    [[nodiscard]] PublicProfileTileModel *reelTiles() const { return m_reelsModel; }
    [[nodiscard]] PublicProfileTileModel *watchedTiles() const { return m_watchedModel; }
    [[nodiscard]] QAbstractItemModel *playlistsModel() const;
    [[nodiscard]] QAbstractItemModel *reelsModel() const;
    [[nodiscard]] QAbstractItemModel *watchedModel() const;

    // The tab last chosen on a user's profile in this process (-1: a screen without a user).
    [[nodiscard]] static std::optional<int> rememberedTab(qint64 userId);
    static void forgetRememberedTabs();

    // ---- actions ----
    Q_INVOKABLE void retry();
    Q_INVOKABLE void back();
    Q_INVOKABLE void selectTab(int index);
    Q_INVOKABLE void setScrollOffset(double offset);
    // The action button: edit on one's own profile, else the follow state machine.
    Q_INVOKABLE void tapAction();
    Q_INVOKABLE void toggleFollow();
    Q_INVOKABLE void answerUnfollow(bool confirmed);
    Q_INVOKABLE void openFollowList(bool followers);
    Q_INVOKABLE void openPlaylist(int index);
    Q_INVOKABLE void openReel(int index);
    Q_INVOKABLE void openWatched(int index);
    Q_INVOKABLE void openAvatar();
    // The menu's share and copy items and the bio card's copy button.
    Q_INVOKABLE void copyLink();
    Q_INVOKABLE void report();

    // `quiet`: what is shown stays until the answer replaces it, without the loading state, the
    // entrance or the tab fade.
    QCoro::Task<> loadProfile(bool quiet = false);

Q_SIGNALS:
    void userIdChanged();
    void viewChanged();
    void countsChanged();
    void followChanged();
    void tabChanged();
    void scrollChanged();
    // The header's entrance plays again; the tab content fades in again.
    void entranceRequested();
    void tabFadeRequested();
    void followListRequested(double userId, bool followers);
    void avatarViewerRequested(const QString &url);
    // Tests wait on these.
    void loadFinished();
    void followFinished();
    void watchedFinished();

protected:
    void started() override;

private:
    [[nodiscard]] std::optional<qint64> validUserId() const;
    [[nodiscard]] std::optional<qint64> viewerId() const;
    [[nodiscard]] ScreenCache *cache() const;
    [[nodiscard]] QString key(const char *prefix, qint64 id) const;
    [[nodiscard]] QString imageUrl(const QString &path) const;
    void push(const QString &route, const QVariant &argument = {});
    void setFollowStatus(const QString &status);
    void rebuildTiles();
    void onSessionChanged();
    void rebuildWatchedTiles();
    void storeWatched(qint64 id);
    void afterLoad(qint64 id);
    QCoro::Task<> loadLiveFollowStats();
    QCoro::Task<> loadTab(QString key);
    QCoro::Task<> loadWatched(qint64 id);
    QCoro::Task<> fetchMissingSeriesTotals(qint64 id);
    QCoro::Task<> sendToggle(QString before);
    QCoro::Task<> onReelsChanged();
    QCoro::Task<> openTitle(qint64 titleId);
    static QString tabKey(int index);

    QPointer<ApiService> m_api;
    QPointer<NavigationProvider> m_nav;
    ServerConfig m_server;

    qint64 m_userId = 0;
    int m_tab = 0;
    QString m_followStatus = QStringLiteral("follow");
    bool m_canSeeContent = false;
    std::optional<QJsonObject> m_user;
    QList<QJsonObject> m_playlists;
    QList<QJsonObject> m_reels;
    QList<QJsonObject> m_watched;
    std::optional<qint64> m_liveFollowers;
    std::optional<qint64> m_liveFollowing;
    bool m_loading = true;
    std::optional<QString> m_error;
    QSet<QString> m_loadedTabs;
    double m_scrollOffset = 0;
    bool m_unfollowOpen = false;
    bool m_followBusy = false;

    LoadGeneration m_loads;
    LoadGeneration m_statLoads;
    PublicProfileTileModel *m_playlistsModel;
    PublicProfileTileModel *m_reelsModel;
    PublicProfileTileModel *m_watchedModel;

    static QHash<qint64, int> s_lastTabByUser;
};
