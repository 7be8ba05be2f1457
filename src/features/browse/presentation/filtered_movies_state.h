/*
 * Declares the screen state that QML binds to for one filter, given as a type, a value and an
 * optional label. The filter properties notify through filterChanged and the list's state through
 * changed, so typing in a filter does not refresh the grid's bindings. The public coroutines do
 * the loading, and the invokable retry() and viewMore() merely start them. The paging fields
 * belong together: they describe how far the current list has been collected and are reset as a
 * group.
 */
#pragma once

#include "presentation/shell/screen_state.h"
#include "data/api/server_config.h"
#include "features/browse/domain/browse_titles_model.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QSet>

#include <QCoroTask>

class ApiService;
class NavigationProvider;

// The filtered-titles screen "/filtered-movies": the titles of one genre or country. The server
// has no such filter, so the list takes the country index first and then walks the general list
// page by page, keeping the matches; a view-more button asks for the next share.
class FilteredMoviesState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString filterType READ filterType WRITE setFilterType NOTIFY filterChanged)
    Q_PROPERTY(QString filterValue READ filterValue WRITE setFilterValue NOTIFY filterChanged)
    // Undefined when the route gave no label.
    Q_PROPERTY(QVariant persianLabel READ persianLabel WRITE setPersianLabel NOTIFY filterChanged)
    Q_PROPERTY(QString title READ title NOTIFY filterChanged)
    // "loading", "error", "empty" or "grid".
    Q_PROPERTY(QString viewMode READ viewMode NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString countText READ countText NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY filterChanged)
    Q_PROPERTY(bool loadingMore READ loadingMore NOTIFY changed)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY changed)
    Q_PROPERTY(QAbstractItemModel *titles READ titlesModel CONSTANT)

public:
    static constexpr int kPageSize = 20;
    // Also the number of matches a step needs for the index to go on.
    static constexpr int kIndexStep = 20;
    static constexpr int kDetailsAtOnce = 16;
    // Consecutive pages without a new title before the walk gives up; it bounds the requests spent
    // on a rare filter.
    static constexpr int kPagesWithoutMatch = 8;

    explicit FilteredMoviesState(QObject *parent = nullptr);
    explicit FilteredMoviesState(ScreenContext context, QObject *parent = nullptr);


    [[nodiscard]] QString filterType() const { return m_filterType; }
    void setFilterType(const QString &type);
    [[nodiscard]] QString filterValue() const { return m_filterValue; }
    void setFilterValue(const QString &value);
    [[nodiscard]] QVariant persianLabel() const { return m_label ? QVariant(*m_label) : QVariant(); }
    void setPersianLabel(const QVariant &label);
    [[nodiscard]] QString title() const { return m_label ? *m_label : m_filterValue; }
    // Any other type is handled as a genre.
    [[nodiscard]] bool byCountry() const { return m_filterType == u"country"; }
    [[nodiscard]] QString wantedKey() const;

    [[nodiscard]] QString viewMode() const;
    [[nodiscard]] QString error() const { return m_error; }
    [[nodiscard]] QString countText() const;
    [[nodiscard]] QString emptyText() const;
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] bool loadingMore() const { return m_loadingMore; }
    [[nodiscard]] bool hasMore() const { return m_hasMore; }
    [[nodiscard]] bool countryIndexDone() const { return m_indexDone; }
    [[nodiscard]] int page() const { return m_page; }
    [[nodiscard]] const QList<Movie> &titles() const { return m_titles; }
    [[nodiscard]] QAbstractItemModel *titlesModel() const { return m_model; }

    Q_INVOKABLE void retry();
    Q_INVOKABLE void viewMore();
    Q_INVOKABLE void openMovie(int index);
    Q_INVOKABLE void back();

    // Awaitable forms (tests).
    QCoro::Task<> loadFirstPage();
    QCoro::Task<> loadMore();
    // The ids the first load or a view-more asked details for (tests).
    [[nodiscard]] int detailRequests() const { return m_detailRequests; }

Q_SIGNALS:
    // Covers emptyText as well, since that text is built from title().
    void filterChanged();
    void changed();

protected:
    void started() override;

private:
    void attach();
    void publish();
    QCoro::Task<> loadFromCountryIndex();
    QCoro::Task<> fetchUntilMatchesFound(int wanted);

    QPointer<ApiService> m_api;
    QPointer<NavigationProvider> m_nav;
    // Created with this object as parent, so it lives as long as the screen and the constant
    // titles property stays valid.
    BrowseTitlesModel *m_model = new BrowseTitlesModel(this);

    QString m_filterType = QStringLiteral("genre");
    QString m_filterValue;
    std::optional<QString> m_label;

    QList<Movie> m_titles;
    // Starts true so that the view reads "loading", not "empty", before the first load.
    bool m_loading = true;
    bool m_loadingMore = false;
    QString m_error;
    // The last general page received; 0 means none, so the first request asks for page 1.
    int m_page = 0;
    bool m_hasMore = true;
    // Concerns the country index alone; m_hasMore tracks the general pages.
    bool m_indexDone = false;
    // Adds up over the object's life: loadFirstPage() does not reset it.
    int m_detailRequests = 0;
};
