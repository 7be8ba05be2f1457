#pragma once

#include "data/api/server_config.h"
#include "foundation/list_model.h"
#include "presentation/shell/screen_state.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QQmlEngine>

#include <QCoroTask>

class ApiService;
class NavigationProvider;

// One cell of the saved reels grid.
struct SavedReelCell
{
    // The cover (`thumbnail`, else `cover`, else `thumbnail_url`), absolute; empty: none.
    QString coverUrl;
    // The video whose first frame stands in for a missing or broken cover; empty: none.
    QString videoUrl;
    // The view count in Persian digits (۰ when missing).
    QString viewsText;

    bool operator==(const SavedReelCell &) const = default;
};

class SavedReelCellModel : public ListModel<SavedReelCell>
{
    Q_OBJECT

public:
    enum Role {
        CoverUrlRole = Qt::UserRole + 1,
        VideoUrlRole,
        ViewsTextRole,
    };
    using ListModel::ListModel;

    void setCells(QList<SavedReelCell> cells) { replaceRows(std::move(cells)); }
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

protected:
    void fetchNextPage() override {}
};

// "/saved-reels": the reels the signed-in user saved, as a grid of covers, shown at once from
// the screen cache (the user's own entry; the cache is emptied at sign-out) and refreshed from
// the server behind it. A tap opens the full-screen viewer over the whole list at that reel.
class SavedReelsScreenState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QAbstractItemModel *cells READ cells CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    // "۱۲ ریلز ذخیره‌شده".
    Q_PROPERTY(QString countText READ countText NOTIFY changed)
    // "loading", "error", "empty" or "grid".
    Q_PROPERTY(QString viewMode READ viewMode NOTIFY changed)

public:
    explicit SavedReelsScreenState(QObject *parent = nullptr);
    explicit SavedReelsScreenState(ScreenContext context, QObject *parent = nullptr);

    [[nodiscard]] QAbstractItemModel *cells() const;
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] QString error() const { return m_error; }
    [[nodiscard]] int count() const { return int(m_reels.size()); }
    [[nodiscard]] QString countText() const;
    [[nodiscard]] QString viewMode() const;
    [[nodiscard]] const QList<QJsonObject> &reels() const { return m_reels; }
    // The screen-cache key of the signed-in user's list.
    [[nodiscard]] QString cacheKey() const;

    Q_INVOKABLE void reload();
    Q_INVOKABLE void openReel(int index);
    Q_INVOKABLE void back();

    QCoro::Task<> loadSavedReels();

Q_SIGNALS:
    void changed();
    // Tests wait on this.
    void loadFinished(bool ok);

protected:
    void started() override;

private:
    void show(QList<QJsonObject> reels);

    QPointer<ApiService> m_api;
    QPointer<NavigationProvider> m_nav;
    ServerConfig m_server;
    SavedReelCellModel *m_cells;
    QList<QJsonObject> m_reels;
    bool m_loading = true;
    QString m_error;
};
