#pragma once

#include "data/models/movie.h"
#include "foundation/list_model.h"
#include "data/catalogue/home_rows.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QVariantMap>

class DailyPicks;

// The choices of the home page's sections, free of any view: which titles each poster row
// shows, today's picks, what the lucky draw leaves out and the slider entries as the slider
// receives them.
namespace home_sections {

// A row shows at most this many titles.
inline constexpr int kRowTitles = 9;

// The titles with both a poster and a backdrop, today's picks moved behind the others, at most 9.
QList<Movie> sectionRow(const QList<Movie> &titles, const QSet<qint64> &todaysPicks);
// The ids of the titles the three today's-pick boxes show today.
QSet<qint64> todaysPickIds(const home_rows::HomeRows &rows, DailyPicks &picks);
// The slider entries with posters, backdrops, original titles and qualities filled from the
// catalogue.
QList<QJsonObject> prepareSliders(const QList<QJsonObject> &sliders, const QList<Movie> &all);
// The catalogue title a slider entry points at, or an empty record (id 0).
Movie resolveSliderMovie(const QJsonObject &entry, const QList<Movie> &all);

} // namespace home_sections

// One poster row's titles. Setting the same titles again changes nothing; the same ids in the
// same order with other values update only the changed cards.
class HomeTitleRowModel : public ListModel<Movie>
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { MovieRole = Qt::UserRole + 1, MovieIdRole };

    using ListModel<Movie>::ListModel;

    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] int count() const { return rowCount(); }
    // Returns true when anything changed.
    bool setTitles(const QList<Movie> &titles);
    Q_INVOKABLE QVariantMap movieAt(int row) const;

Q_SIGNALS:
    void countChanged();

protected:
    void fetchNextPage() override {}

private:
    // The map form each card binds to, built once per title rather than per delegate.
    QList<QVariantMap> m_maps;
};

struct HomeSection
{
    QString key;
    // "band", "placeholder", "header", "posterRow", "cwRow", "actorsRow", "socialCards"
    QString kind;
    bool shown = true;
    QString title;
    QString subtitle;
    // The "/all-movies" key of a row and its header; empty elsewhere.
    QString seeAllKey;
    // Blank bands: their height (the top band adds the window's top inset in the view).
    double bandHeight = 0;
    HomeTitleRowModel *row = nullptr;
    friend bool operator==(const HomeSection &, const HomeSection &) = default;
};

// The home page's 26 sections in their fixed order, each keyed; a hidden section stays in the
// list with `shown` false, so its place and the state of its neighbours survive. A change of
// the home data updates only the sections and rows whose content changed.
class HomeSectionsModel : public ListModel<HomeSection>
{
    Q_OBJECT

public:
    enum Role {
        KeyRole = Qt::UserRole + 1,
        KindRole,
        ShownRole,
        TitleRole,
        SubtitleRole,
        SeeAllKeyRole,
        BandHeightRole,
        RowRole,
    };

    explicit HomeSectionsModel(QObject *parent = nullptr);

    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;

    // Recomputes every section from the home data, today's picks and the continue-watching
    // row's emptiness.
    void update(const home_rows::HomeRows &rows, DailyPicks *picks, bool hasContinueWatching);
    // Only the continue-watching sections.
    void setContinueWatchingShown(bool shown);

    [[nodiscard]] int indexOf(const QString &key) const;
    [[nodiscard]] HomeTitleRowModel *rowModel(const QString &seeAllKey) const;
    [[nodiscard]] QSet<qint64> todaysPicks() const { return m_todaysPicks; }
    [[nodiscard]] QSet<qint64> luckyDrawExclusion() const { return m_luckyExclusion; }
    [[nodiscard]] QList<QJsonObject> preparedSliders() const { return m_sliders; }

protected:
    void fetchNextPage() override {}

private:
    void setShown(const QString &key, bool shown);

    QHash<QString, HomeTitleRowModel *> m_rows;
    QSet<qint64> m_todaysPicks;
    QSet<qint64> m_luckyExclusion;
    QList<QJsonObject> m_sliders;
};
