#pragma once

#include "data/stores/cw_items.h"
#include "data/api/server_config.h"
#include "data/models/movie.h"
#include "foundation/list_model.h"

#include <QHash>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <QCoroTask>

#include <functional>
#include <optional>

Q_DECLARE_LOGGING_CATEGORY(lcContinueWatching)

class CwBackdropStore;
class CwHiddenStore;
class LocalPositionStore;
class LocalWatchTracker;
class OfflineWatchStore;

// The rows of the continue-watching row, one item map each. A reload that keeps the same items
// in the same order changes only the rows whose values moved; any other reload resets the view.
class CwRowsModel : public ListModel<QJsonObject>
{
    Q_OBJECT

public:
    enum Role {
        ItemRole = Qt::UserRole + 1,
        KeyRole,
        TitleRole,
        BackdropRole,
        ProgressRole,
        RemainingRole,
        EpisodeLabelRole,
        FromDownloadsRole,
    };

    explicit CwRowsModel(ServerConfig server, QObject *parent = nullptr);

    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;

    void setItems(QList<QJsonObject> items);
    // The item at `row`, or an empty map.
    [[nodiscard]] QJsonObject itemAt(int row) const;

protected:
    void fetchNextPage() override {}

private:
    ServerConfig m_server;
};

// Builds and keeps the continue-watching rows: the server's list, the local positions and watch
// times, the offline records and the hidden set, with backdrops filled from the stores, the
// catalogue and, once per title and process, the title's details.
//
// Loads may overlap. A load that started before another one that already landed is dropped, so
// an old answer never replaces a newer one; an offline re-merge that finds the rows replaced
// since it began is dropped too (the replacing load merged the offline records itself).
class ContinueWatchingFeed : public QObject
{
    Q_OBJECT

public:
    // The catalogue lists the artwork is taken from, in the order they are asked.
    struct Catalogue
    {
        QList<Movie> all;
        QList<Movie> series;
        QList<Movie> bestRecentSeries;
        QList<Movie> updatedSeries;
    };

    // Backdrops found by details requests, and the ids already asked for: shared by every feed
    // of the process so that a title is asked for at most once.
    struct BackdropMemory
    {
        QHash<qint64, QString> urls;
        QSet<qint64> tried;
        static BackdropMemory *process();
    };

    struct Sources
    {
        // The server's list; absent when the request failed (an empty list is an answer).
        std::function<QCoro::Task<std::optional<QList<QJsonObject>>>()> serverList;
        // Details of titles, some at a time; titles that fail are left out.
        std::function<QCoro::Task<QList<Movie>>(QList<qint64> ids)> detailsBatch;
        // The signed-in user, absent when nobody is.
        std::function<std::optional<qint64>()> userId;
        std::function<Catalogue()> catalogue;
        LocalPositionStore *positions = nullptr;
        LocalWatchTracker *tracker = nullptr;
        OfflineWatchStore *offline = nullptr;
        CwHiddenStore *hidden = nullptr;
        CwBackdropStore *backdrops = nullptr;
        // Null: BackdropMemory::process().
        BackdropMemory *memory = nullptr;
    };

    ContinueWatchingFeed(ServerConfig server, Sources sources, QObject *parent = nullptr);

    [[nodiscard]] CwRowsModel *rows() const { return m_rows; }
    [[nodiscard]] QList<QJsonObject> items() const { return m_rows->rows(); }
    [[nodiscard]] QStringList hiddenSet() const { return m_hidden; }

    // Loads the user's hidden set and the two local stores.
    void prepareUser();
    // Full rebuild from the server. A failed request keeps the rows and only re-merges the
    // offline records.
    QCoro::Task<> load();
    // Re-merges the offline records into the current rows.
    QCoro::Task<> mergeOffline();
    // The rows from the home data's continue-watching records.
    void applyFromHomeData(const QList<Movie> &records);
    // The hidden store changed: re-read the set and drop what it hides.
    void onHiddenChanged();
    // Hides an item on this device (and forgets its offline record); after the confirmation.
    void remove(const QJsonObject &item);

Q_SIGNALS:
    void itemsChanged();

private:
    cw_items::Local local() const;
    // The finishing steps every path runs: offline merge (optional), backdrops, sort, hidden.
    void finish(QList<QJsonObject> &items, bool mergeOfflineRecords);
    void fillMissingBackdrops(QList<QJsonObject> &items);
    QCoro::Task<> fetchBackdrops(QList<qint64> ids);
    void apply(QList<QJsonObject> items);
    BackdropMemory &memory() const;

    ServerConfig m_server;
    Sources m_sources;
    CwRowsModel *m_rows;
    QStringList m_hidden;
    // Loads by start order; the highest one applied so far.
    quint64 m_loadsStarted = 0;
    quint64 m_lastLoadApplied = 0;
    // Raised whenever the rows are replaced.
    quint64 m_rowsVersion = 0;
};
