#pragma once

#include "presentation/shell/screen_state.h"
#include "data/api/server_config.h"
#include "features/profile/domain/own_profile_view.h"
#include "foundation/list_model.h"
#include "foundation/load_generation.h"
#include "foundation/staged_build.h"

#include <QJsonObject>
#include <QLoggingCategory>
#include <QPointer>
#include <QQmlEngine>
#include <QSize>
#include <QStringList>

#include <QCoroTask>

#include <optional>

Q_DECLARE_LOGGING_CATEGORY(lcProfile)

class ApiService;
class AppBootstrap;
class AppStores;
class Clock;
class ClockTimer;
class FriendSearch;
class NavigationProvider;
class TabLifeCycle;
class UserListModel;
class UserSession;

// The tiles of the continue-watching tab.
class ProfileCwModel : public ListModel<OwnProfileView::CwTile>
{
    Q_OBJECT

public:
    enum Role { CaptionRole = Qt::UserRole + 1, ImageUrlRole, RemainingTextRole, EpisodeLabelRole, DownloadedRole, ProgressRole };
    using ListModel::ListModel;

    // A reload that brings the same tiles keeps the views (a click on a tile is not lost).
    void setTiles(QList<OwnProfileView::CwTile> tiles)
    {
        if (tiles != rows())
            replaceRows(std::move(tiles));
    }
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

protected:
    void fetchNextPage() override {}
};

// The cells of the playlists tab (at most ten).
class ProfilePlaylistsModel : public ListModel<OwnProfileView::PlaylistCell>
{
    Q_OBJECT

public:
    enum Role { NameRole = Qt::UserRole + 1, CoverUrlRole, TitlesRole, LikesRole };
    using ListModel::ListModel;

    // A reload that brings the same cells keeps the cards (a click on a card is not lost).
    void setCells(QList<OwnProfileView::PlaylistCell> cells)
    {
        if (cells != rows())
            replaceRows(std::move(cells));
    }
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

protected:
    void fetchNextPage() override {}
};

// Tab 3, the signed-in user's own profile: the header with the counts, the friend search, the
// username and bio boxes, and three tabs (continue watching, activities, playlists). It stays
// alive while other tabs show and reloads on the navigation, continue-watching, playlist and
// reel events, on a change of the signed-in user's data and on a change of the window's size.
//
// Loads may overlap (pull-to-refresh, the two silent reloads after the last route closes, a
// change of the user); only the newest load started applies its answer. Counts that could not
// be fetched keep what the screen shows and are never cached as 0.
class ProfileScreenState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(bool loading READ loading NOTIFY viewChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY viewChanged)
    Q_PROPERTY(QString error READ error NOTIFY viewChanged)
    // Only the skeleton shows: a first load that has nothing to show yet.
    Q_PROPERTY(bool showSkeleton READ showSkeleton NOTIFY viewChanged)
    // True from a pull-to-refresh until its load ends.
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)
    // What the continue-watching tab shows, and its sentence when that is the failure or the
    // empty line (nothing while loading or with tiles).
    Q_PROPERTY(CwStatus cwStatus READ cwStatus NOTIFY viewChanged)
    Q_PROPERTY(QString cwStatusText READ cwStatusText NOTIFY viewChanged)
    Q_PROPERTY(int tab READ tab WRITE setTab NOTIFY tabChanged)
    // When the tabs' contents are built: the one on the first screen at once, the others after
    // the page's first frame. Runs on the screen's clock.
    Q_PROPERTY(StagedBuild *staging READ staging CONSTANT)

    Q_PROPERTY(QString displayName READ displayName NOTIFY headerChanged)
    Q_PROPERTY(QString usernameText READ usernameText NOTIFY headerChanged)
    Q_PROPERTY(QString bio READ bio NOTIFY headerChanged)
    Q_PROPERTY(bool verified READ verified NOTIFY headerChanged)
    Q_PROPERTY(QString avatarUrl READ avatarUrl NOTIFY headerChanged)
    Q_PROPERTY(QString avatarLetter READ avatarLetter NOTIFY headerChanged)
    Q_PROPERTY(QString followersText READ followersText NOTIFY headerChanged)
    Q_PROPERTY(QString followingText READ followingText NOTIFY headerChanged)
    Q_PROPERTY(QString reelsText READ reelsText NOTIFY headerChanged)
    Q_PROPERTY(QString playlistsText READ playlistsText NOTIFY headerChanged)

    Q_PROPERTY(QAbstractItemModel *cwItems READ cwModel CONSTANT)
    Q_PROPERTY(QAbstractItemModel *playlists READ playlistsModel CONSTANT)
    // The friend search's latest list of similar users (roles of UserListModel).
    Q_PROPERTY(QAbstractItemModel *similarUsers READ similarUsersModel CONSTANT)
    Q_PROPERTY(int playlistCount READ playlistCount NOTIFY viewChanged)
    // The confirmation before a continue-watching row is removed.
    Q_PROPERTY(bool removeDialogOpen READ removeDialogOpen NOTIFY removeDialogChanged)
    Q_PROPERTY(QString removeDialogText READ removeDialogText NOTIFY removeDialogChanged)

public:
    // Ready: there are tiles to show; Empty: the profile loaded with none.
    enum class CwStatus { Loading, Ready, Empty, Error };
    Q_ENUM(CwStatus)

    // A burst of window-size changes becomes one reload this long after the last.
    static constexpr qint64 kResizeReloadMs = 300;

    explicit ProfileScreenState(QObject *parent = nullptr);
    // Tests hand in their context and a clock.
    explicit ProfileScreenState(ScreenContext context, Clock *clock = nullptr, QObject *parent = nullptr);
    ~ProfileScreenState() override;

    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] bool loaded() const { return m_loaded; }
    [[nodiscard]] QString error() const { return m_error.value_or(QString()); }
    [[nodiscard]] bool showSkeleton() const { return m_loading && !m_profile; }
    [[nodiscard]] bool refreshing() const { return m_refreshing; }
    [[nodiscard]] StagedBuild *staging() const { return m_staging; }
    [[nodiscard]] CwStatus cwStatus() const;
    [[nodiscard]] QString cwStatusText() const;
    [[nodiscard]] int tab() const { return m_tab; }
    void setTab(int tab);

    [[nodiscard]] QString displayName() const { return header().displayName; }
    [[nodiscard]] QString usernameText() const { return OwnProfileView::usernameBoxText(header().username); }
    [[nodiscard]] QString bio() const { return header().bio; }
    [[nodiscard]] bool verified() const { return header().verified; }
    [[nodiscard]] QString avatarUrl() const;
    [[nodiscard]] QString avatarLetter() const;
    [[nodiscard]] QString followersText() const { return header().followers; }
    [[nodiscard]] QString followingText() const { return header().following; }
    [[nodiscard]] QString reelsText() const { return header().reels; }
    [[nodiscard]] QString playlistsText() const { return header().playlists; }

    [[nodiscard]] ProfileCwModel *cwTiles() const { return m_cwModel; }
    [[nodiscard]] QAbstractItemModel *cwModel() const { return m_cwModel; }
    [[nodiscard]] ProfilePlaylistsModel *playlistCells() const { return m_playlistsModel; }
    [[nodiscard]] QAbstractItemModel *playlistsModel() const { return m_playlistsModel; }
    [[nodiscard]] UserListModel *similarUsers() const { return m_similarUsers; }
    [[nodiscard]] QAbstractItemModel *similarUsersModel() const;
    [[nodiscard]] int playlistCount() const { return int(m_playlists.size()); }
    [[nodiscard]] std::optional<QJsonObject> profile() const { return m_profile; }
    [[nodiscard]] QList<QJsonObject> cwItems() const { return m_cwItems; }
    [[nodiscard]] OwnProfileView::Counts counts() const { return m_counts; }
    [[nodiscard]] TabLifeCycle *lifeCycle() const { return m_lifeCycle; }
    [[nodiscard]] bool removeDialogOpen() const { return m_pendingRemoval.has_value(); }
    [[nodiscard]] QString removeDialogText() const;

    // ---- actions ----
    // Pull-to-refresh: a visible forced load; `refreshing` holds until it ends.
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void openFollowers();
    Q_INVOKABLE void openFollowing();
    Q_INVOKABLE void openReels();
    Q_INVOKABLE void openPlaylistManager();
    Q_INVOKABLE void searchFriend(const QString &text);
    // A row of the similar-users sheet (its "userId").
    Q_INVOKABLE void openSimilarUser(const QVariant &userId);
    [[nodiscard]] FriendSearch *friendSearch();
    Q_INVOKABLE void copyUsername();
    Q_INVOKABLE void openSettings();
    Q_INVOKABLE void openDownloads();
    // The activity tiles, 0..7 in their order on screen; 3 is the title request (the screen
    // opens its sheet itself).
    Q_INVOKABLE void openActivity(int index);
    Q_INVOKABLE void openPlaylist(int index);
    Q_INVOKABLE void createPlaylist();
    Q_INVOKABLE void explorePlaylists();
    Q_INVOKABLE void openCwItem(int index);
    // Asks first: the row goes only when the dialog is answered with true.
    Q_INVOKABLE void removeCwItem(int index);
    Q_INVOKABLE void answerRemoveDialog(bool remove);
    // The window's size as the screen sees it; a change after the first load reloads.
    Q_INVOKABLE void windowResized(int width, int height);

    // The full load: `force` runs it after a success, `silent` leaves the screen as it is.
    QCoro::Task<> loadData(bool force = false, bool silent = false);

Q_SIGNALS:
    void viewChanged();
    void headerChanged();
    void tabChanged();
    void refreshingChanged();
    // Emitted after a load or listener has applied its answer (tests wait on it).
    void loadFinished();
    void removeDialogChanged();
    // The friend search wants its field emptied, or lists the users it found (now in
    // similarUsers).
    void friendSearchCleared();
    void similarUsersFound();
    // A count pill asks for the sheet of that user's followers (true) or followed users.
    void followListRequested(qint64 userId, bool followers);

private:
    void attach();
    void started() override;
    void listen();
    [[nodiscard]] OwnProfileView::Header header() const;
    [[nodiscard]] std::optional<qint64> userId() const;
    [[nodiscard]] Clock *clock() const;
    [[nodiscard]] QString absoluteUrl(const QString &path) const;
    void seedStatsFromCache();
    QCoro::Task<> loadCwHidden();
    QCoro::Task<> loadLiveStats(qint64 user);
    QCoro::Task<> refetchPlaylists();
    QCoro::Task<> refetchReels();
    void onNavigationChanged();
    void onCwHiddenChanged();
    void onSignedOut();
    void setCwItems(QList<QJsonObject> items);
    void setPlaylists(QList<QJsonObject> playlists);
    void mergeOfflineNow();
    [[nodiscard]] QList<QJsonObject> buildCwRows(const QList<QJsonObject> &server, qint64 user) const;
    QCoro::Task<> openCwRow(QJsonObject row);
    void push(const QString &route, const QVariant &argument = QVariant());

    QPointer<UserSession> m_auth;
    QPointer<NavigationProvider> m_nav;
    QPointer<ApiService> m_api;
    AppStores *m_stores = nullptr;
    QPointer<Clock> m_clock;
    QPointer<AppBootstrap> m_catalogue;
    ServerConfig m_server;

    std::optional<QJsonObject> m_profile;
    QList<QJsonObject> m_cwItems;
    QList<QJsonObject> m_playlists;
    bool m_loading = true;
    bool m_loaded = false;
    bool m_refreshing = false;
    std::optional<QString> m_error;
    int m_tab = 1;
    QStringList m_cwHidden;
    OwnProfileView::Counts m_counts;

    LoadGeneration m_loads;
    LoadGeneration m_playlistFetches;
    LoadGeneration m_reelFetches;
    LoadGeneration m_statFetches;
    TabLifeCycle *m_lifeCycle = nullptr;
    ClockTimer *m_resizeReload = nullptr;
    std::optional<QSize> m_windowSize;
    std::optional<QJsonObject> m_pendingRemoval;
    bool m_listening = false;
    FriendSearch *m_friendSearch = nullptr;

    ProfileCwModel *m_cwModel;
    ProfilePlaylistsModel *m_playlistsModel;
    UserListModel *m_similarUsers;
    // Asks for the clock when it first needs one: the screen learns its clock when it starts.
    StagedBuild *m_staging = new StagedBuild([this] { return clock(); }, this);
};
