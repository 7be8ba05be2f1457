#pragma once

#include "data/api/server_config.h"
#include "foundation/list_model.h"
#include "foundation/load_generation.h"
#include "presentation/shell/screen_state.h"

#include <QJsonObject>
#include <QPointer>
#include <QQmlEngine>

#include <QCoroTask>

class ApiService;
class NavigationProvider;
class ReelEditStore;
class ScreenCache;

// One tile of the manage grid.
struct ManageReelTile
{
    qint64 id = 0;
    // The local picture of an edit not uploaded yet, as a file URL; empty when none.
    QString localCover;
    // The server's cover through the path rule; empty when none.
    QString coverUrl;
    QString videoUrl;
    bool published = false;
    QString timeAgo;
    QString likesText;
    QString viewsText;
};

class ManageReelTilesModel : public ListModel<ManageReelTile>
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the manage-reels screen")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Roles {
        ReelIdRole = Qt::UserRole + 1,
        LocalCoverRole,
        CoverUrlRole,
        VideoUrlRole,
        PublishedRole,
        TimeAgoRole,
        LikesTextRole,
        ViewsTextRole,
    };
    using ListModel<ManageReelTile>::ListModel;

    [[nodiscard]] int count() const { return rowCount(); }
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    void setTiles(QList<ManageReelTile> tiles);

Q_SIGNALS:
    void countChanged();

protected:
    void fetchNextPage() override {}
};

// The manage-reels screen ("/manage-reels"): the signed-in user's own reels, published or not,
// with the totals of reels, likes and views, and per reel watching, editing and deleting.
//
// The last list the server sent is kept in the screen cache under the user's id (the cache is
// emptied at sign-out), so a second opening shows it at once, with the local edits laid over
// it, and refreshes behind it. Any change announced on ReelsEvents reloads the list.
class ManageReelsScreenState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(bool showTotals READ showTotals NOTIFY changed)
    Q_PROPERTY(QString reelsTotal READ reelsTotal NOTIFY changed)
    Q_PROPERTY(QString likesTotal READ likesTotal NOTIFY changed)
    Q_PROPERTY(QString viewsTotal READ viewsTotal NOTIFY changed)
    Q_PROPERTY(QAbstractItemModel *tiles READ tiles CONSTANT)
    // The delete confirmation is open for a tile.
    Q_PROPERTY(bool deleteDialogOpen READ deleteDialogOpen NOTIFY changed)

public:
    static inline const QString kCacheKey = QStringLiteral("manage_reels");

    explicit ManageReelsScreenState(QObject *parent = nullptr);
    explicit ManageReelsScreenState(ScreenContext context, QObject *parent = nullptr);
    ~ManageReelsScreenState() override;

    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] bool deleteDialogOpen() const { return m_pendingDelete >= 0; }
    [[nodiscard]] QString error() const { return m_error; }
    [[nodiscard]] int count() const { return int(m_reels.size()); }
    [[nodiscard]] bool showTotals() const { return !m_loading && m_error.isEmpty() && !m_reels.isEmpty(); }
    [[nodiscard]] QString reelsTotal() const;
    [[nodiscard]] QString likesTotal() const;
    [[nodiscard]] QString viewsTotal() const;
    [[nodiscard]] QAbstractItemModel *tiles() const;
    [[nodiscard]] ManageReelTilesModel *tileModel() const { return m_tiles; }
    [[nodiscard]] const QList<QJsonObject> &reels() const { return m_reels; }
    // The cache entry of the signed-in user.
    [[nodiscard]] QString cacheKey() const;

    // Pull-to-refresh.
    Q_INVOKABLE void reload();
    // "مشاهده": the full-screen viewer over this list at the tile.
    Q_INVOKABLE void view(int index);
    // The edit button: "/edit-reel" with the reel's id (0 when it has none).
    Q_INVOKABLE void edit(int index);
    // The delete button: asks first.
    Q_INVOKABLE void askDelete(int index);
    // The dialog's answer: "حذف" deletes the reel it was opened for.
    Q_INVOKABLE void answerDelete(bool confirmed);
    // Deletes the tile's reel at once.
    Q_INVOKABLE void deleteAt(int index);
    // The app bar's "ريل جدید".
    Q_INVOKABLE void createReel();
    Q_INVOKABLE void back();

    QCoro::Task<bool> loadReels();
    QCoro::Task<bool> deleteReel(qint64 reelId);

Q_SIGNALS:
    void changed();
    // Tests wait on these.
    void loadFinished(bool ok);
    void deleteFinished(bool ok);

protected:
    void started() override;

private:
    void show(const QList<QJsonObject> &serverList);
    [[nodiscard]] ReelEditStore *edits() const;

    QPointer<ApiService> m_api;
    QPointer<NavigationProvider> m_nav;
    ServerConfig m_server;
    ManageReelTilesModel *m_tiles;
    QList<QJsonObject> m_reels;
    bool m_loading = true;
    int m_pendingDelete = -1;
    QString m_error;
    LoadGeneration m_generation;
};
