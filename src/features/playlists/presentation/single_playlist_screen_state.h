#pragma once

#include "playlist_card_model.h"
#include "playlist_fetch.h"
#include "presentation/shell/screen_state.h"
#include "data/api/server_config.h"
#include "foundation/load_generation.h"

#include <QJsonObject>
#include <QPointer>
#include <QQmlEngine>

#include <QCoroTask>

#include <optional>

class ApiService;
class NavigationProvider;

// "/single-playlist": one playlist with its cover, counts, description, owner and titles. What
// was last shown of the playlist comes from the screen cache at once and the server's answer
// replaces it; only the newest of overlapping loads applies its answer. The heart changes at
// once, sends one request at a time, rolls back silently when refused and settles on the
// server's count after a success.
class SinglePlaylistScreenState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT

    // The route argument: an integer, or a text the page parses.
    Q_PROPERTY(QVariant playlistId READ playlistIdValue WRITE setPlaylistId NOTIFY playlistIdChanged)
    Q_PROPERTY(Status status READ status NOTIFY viewChanged)
    // The Error status's sentence.
    Q_PROPERTY(QString error READ error NOTIFY viewChanged)
    Q_PROPERTY(QString name READ name NOTIFY viewChanged)
    Q_PROPERTY(QString bio READ bio NOTIFY viewChanged)
    Q_PROPERTY(QString coverUrl READ coverUrl NOTIFY viewChanged)
    Q_PROPERTY(QString itemsText READ itemsText NOTIFY viewChanged)
    Q_PROPERTY(QString likesText READ likesText NOTIFY likeChanged)
    Q_PROPERTY(QString ownerName READ ownerName NOTIFY viewChanged)
    Q_PROPERTY(QString ownerAvatarUrl READ ownerAvatarUrl NOTIFY viewChanged)
    Q_PROPERTY(QString ownerInitial READ ownerInitial NOTIFY viewChanged)
    Q_PROPERTY(bool ownerVerified READ ownerVerified NOTIFY viewChanged)
    Q_PROPERTY(bool ownerOpens READ ownerOpens NOTIFY viewChanged)
    Q_PROPERTY(bool isOwner READ isOwner NOTIFY viewChanged)
    Q_PROPERTY(bool liked READ liked NOTIFY likeChanged)
    Q_PROPERTY(QAbstractItemModel *titles READ titlesModel CONSTANT)
    Q_PROPERTY(int titleCount READ titleCount NOTIFY viewChanged)

public:
    // No Empty status: a playlist without titles still shows its page, with a line in place of
    // the grid.
    enum class Status { Loading, Ready, Error };
    Q_ENUM(Status)

    static inline const QString &kInvalidId = PlaylistFetch::kInvalidId;

    explicit SinglePlaylistScreenState(QObject *parent = nullptr);
    // Tests hand in their own context.
    explicit SinglePlaylistScreenState(ScreenContext context, QObject *parent = nullptr);
    ~SinglePlaylistScreenState() override;

    [[nodiscard]] QVariant playlistIdValue() const { return m_playlistId; }
    void setPlaylistId(const QVariant &id);
    // The playlist the page shows; 0 or less when the argument names none.
    [[nodiscard]] qint64 targetId() const;

    [[nodiscard]] Status status() const;
    [[nodiscard]] QString error() const { return m_error.value_or(QString()); }
    [[nodiscard]] bool hasData() const { return m_playlist.has_value(); }
    [[nodiscard]] QString name() const;
    [[nodiscard]] QString bio() const;
    [[nodiscard]] QString coverUrl() const;
    [[nodiscard]] QString itemsText() const;
    [[nodiscard]] QString likesText() const;
    [[nodiscard]] QString ownerName() const;
    [[nodiscard]] QString ownerAvatarUrl() const;
    [[nodiscard]] QString ownerInitial() const;
    [[nodiscard]] bool ownerVerified() const;
    [[nodiscard]] qint64 ownerId() const;
    [[nodiscard]] bool ownerOpens() const { return ownerId() > 0; }
    [[nodiscard]] bool isOwner() const;
    [[nodiscard]] bool liked() const { return m_liked; }
    [[nodiscard]] qint64 likeCount() const { return m_likes; }
    [[nodiscard]] bool likeBusy() const { return m_likeBusy; }
    [[nodiscard]] PlaylistTitlesModel *titles() const { return m_titles; }
    [[nodiscard]] int titleCount() const { return m_titles->rowCount(); }
    [[nodiscard]] QAbstractItemModel *titlesModel() const;

    // Columns of the poster grid for the page's width: the desktop grid from 800 px, else 3.
    Q_INVOKABLE static int posterColumns(double width);

    // ---- actions ----
    // The retry button and the pull to refresh.
    Q_INVOKABLE void reload();
    Q_INVOKABLE void toggleLike();
    Q_INVOKABLE void openTitle(int index);
    Q_INVOKABLE void openOwner();
    Q_INVOKABLE void edit();
    Q_INVOKABLE void back();

    QCoro::Task<> loadPlaylist();

Q_SIGNALS:
    void playlistIdChanged();
    void viewChanged();
    void likeChanged();
    // The heart's pulse plays from its start.
    void heartPulse();
    // Tests wait on these.
    void loadFinished();
    void likeFinished();

protected:
    void started() override;

private:
    [[nodiscard]] QString cacheKey(qint64 id) const;
    [[nodiscard]] QString text(const char *key) const;
    void apply(const QJsonObject &playlist);
    void push(const QString &route, const QVariant &argument = {});
    QCoro::Task<> sendLike(qint64 userId, qint64 playlistId, bool wasLiked);

    QPointer<ApiService> m_api;
    QPointer<NavigationProvider> m_nav;
    ServerConfig m_server;

    QVariant m_playlistId;
    std::optional<QJsonObject> m_playlist;
    bool m_loading = true;
    std::optional<QString> m_error;
    bool m_liked = false;
    qint64 m_likes = 0;
    bool m_likeBusy = false;
    LoadGeneration m_loads;
    PlaylistTitlesModel *m_titles;
};
