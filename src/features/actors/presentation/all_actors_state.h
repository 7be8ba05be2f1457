#pragma once

#include "presentation/shell/screen_state.h"
#include "actor_environment.h"
#include "actor_tiles_model.h"

#include <QHash>
#include <QObject>
#include <QQmlEngine>
#include <QSet>
#include <QVariantMap>

#include <QCoroTask>

// The state of the actor directory (route "/all-actors"): pages of 100 people loaded as the
// user nears the end, and the name search through the server, ranked here and remembered per
// text for the life of the process. Tiles without a portrait ask the portrait look-up.
class AllActorsState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(ActorTilesModel *tiles READ tiles CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool loadingMore READ loadingMore NOTIFY changed)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY changed)
    Q_PROPERTY(int offset READ offset NOTIFY changed)
    Q_PROPERTY(QString query READ query NOTIFY changed)
    Q_PROPERTY(bool searchMode READ searchMode NOTIFY changed)
    Q_PROPERTY(bool showCount READ showCount NOTIFY changed)
    Q_PROPERTY(QString countText READ countText NOTIFY changed)
    Q_PROPERTY(bool showSpinner READ showSpinner NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    Q_PROPERTY(double barOpacity READ barOpacity NOTIFY offsetChanged)

public:
    static constexpr int kPageSize = 100;
    static constexpr double kPrefetchPx = 600;

    explicit AllActorsState(QObject *parent = nullptr);
    ~AllActorsState() override;

    [[nodiscard]] ActorTilesModel *tiles() { return &m_tiles; }
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] QString error() const { return m_error; }
    [[nodiscard]] bool loadingMore() const { return m_loadingMore; }
    [[nodiscard]] bool hasMore() const { return m_hasMore; }
    [[nodiscard]] int offset() const { return m_offset; }
    [[nodiscard]] QString query() const { return m_query; }
    [[nodiscard]] bool searchMode() const { return !m_query.isEmpty(); }
    [[nodiscard]] bool showCount() const { return !m_loading && !searchMode(); }
    [[nodiscard]] QString countText() const;
    [[nodiscard]] bool showSpinner() const { return !searchMode() && m_hasMore && !m_loading && m_error.isEmpty(); }
    [[nodiscard]] QString emptyText() const;
    [[nodiscard]] double barOpacity() const;
    [[nodiscard]] const QList<QVariantMap> &actors() const { return m_actors; }
    [[nodiscard]] const QList<QVariantMap> &results() const { return m_results; }

    Q_INVOKABLE void loadFirst();
    // The view's scroll position and its largest scroll offset.
    Q_INVOKABLE void setScroll(double offset, double maxOffset);
    Q_INVOKABLE void runSearch(const QString &text);
    Q_INVOKABLE void openActor(int index);
    Q_INVOKABLE void requestPortrait(int index);
    Q_INVOKABLE void back();
    // The header's way to the people the user marked.
    Q_INVOKABLE void openFavorites();

    QCoro::Task<> loadFirstPage();
    QCoro::Task<> loadMore();
    QCoro::Task<> search(QString text);

    // The process-wide answers by trimmed text (tests look into it).
    static bool searchCached(const QString &text);
    static void clearSearchCache();

Q_SIGNALS:
    void changed();
    void offsetChanged();
    void pageFinished(bool ok);
    void searchFinished(const QString &text, bool ok);

protected:
    void componentComplete() override { start(); }
    void started() override;

private:
    ActorTile tileOf(const QVariantMap &record) const;
    QList<ActorTile> tilesOf(const QList<QVariantMap> &records) const;
    void showList();

    ActorEnvironment m_env;

    ActorTilesModel m_tiles;
    QList<QVariantMap> m_actors;
    QList<QVariantMap> m_results;
    bool m_showingSearch = false;
    bool m_loading = true;
    QString m_error;
    bool m_loadingMore = false;
    bool m_hasMore = true;
    int m_offset = 0;
    QString m_query;
    double m_lastOffset = 0;
    QHash<qint64, QString> m_portraits;
    QSet<qint64> m_portraitAsked;
};
