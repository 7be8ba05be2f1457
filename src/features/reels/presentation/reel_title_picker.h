#pragma once

#include "data/models/movie.h"
#include "foundation/list_model.h"
#include "foundation/load_generation.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>

#include <QCoroTask>

#include <functional>
#include <optional>

class ApiService;
class Clock;
class ClockTimer;
class MovieSearchEngine;

// One title card of the reel title pickers.
struct ReelTitleRow
{
    qint64 id = 0;
    QString title;
    QString posterUrl;
    // `Movie::displayYear` in Persian digits.
    QString year;
    bool chosen = false;
};

class ReelTitlesModel : public ListModel<ReelTitleRow>
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the reel title picker")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Roles {
        TitleIdRole = Qt::UserRole + 1,
        TitleRole,
        PosterUrlRole,
        YearRole,
        ChosenRole,
    };
    using ListModel<ReelTitleRow>::ListModel;

    [[nodiscard]] int count() const { return rowCount(); }
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;

    // The titles in this order; rows that stay the same are left alone, only the tail grows or
    // shrinks, so "نمایش بیشتر" only adds cards.
    void setTitles(const QList<Movie> &titles, std::optional<qint64> chosenId);
    // Marks the card of `id` chosen (none: no card).
    void setChosen(std::optional<qint64> id);

Q_SIGNALS:
    void countChanged();

protected:
    void fetchNextPage() override {}
};

// The title choice of the create-reel wizard and the edit-reel screen: the films/series tab, the
// search field with its 400 ms debounce, the list of cards and the chosen title. The wizard
// browses the catalogue of the tab while nothing is searched (20 titles a page); the edit
// screen finds titles by search only.
//
// Only the newest search applies its answer: a slower earlier search that answers after a
// later one never replaces the later list.
class ReelTitlePicker : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the reel screens")

    Q_PROPERTY(int tab READ tab NOTIFY changed)
    Q_PROPERTY(QString query READ query NOTIFY changed)
    Q_PROPERTY(bool searching READ searching NOTIFY changed)
    Q_PROPERTY(bool searched READ searched NOTIFY changed)
    Q_PROPERTY(bool loadingCatalogue READ loadingCatalogue NOTIFY changed)
    Q_PROPERTY(bool hasQuery READ hasQuery NOTIFY changed)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY selectionChanged)
    Q_PROPERTY(QString selectedTitle READ selectedTitle NOTIFY selectionChanged)
    Q_PROPERTY(double selectedId READ selectedIdValue NOTIFY selectionChanged)
    Q_PROPERTY(bool canLoadMore READ canLoadMore NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    Q_PROPERTY(QAbstractItemModel *titles READ titles CONSTANT)
    // Cards shown.
    Q_PROPERTY(int count READ count NOTIFY changed)

public:
    enum class Mode { Browse, SearchOnly };
    static constexpr int kDebounceMs = 400;

    explicit ReelTitlePicker(Mode mode, QObject *parent = nullptr);
    ~ReelTitlePicker() override;

    // `homeTitles`: the home data's titles, read when the catalogue is loaded.
    void setSources(ApiService *api, MovieSearchEngine *engine, Clock *clock, std::function<QList<Movie>()> homeTitles);

    [[nodiscard]] int tab() const { return m_tab; }
    [[nodiscard]] QString query() const { return m_query; }
    [[nodiscard]] bool hasQuery() const { return !m_query.trimmed().isEmpty(); }
    [[nodiscard]] bool searching() const { return m_searching; }
    [[nodiscard]] bool searched() const { return m_searched; }
    [[nodiscard]] bool loadingCatalogue() const { return m_loadingCatalogue; }
    [[nodiscard]] bool hasSelection() const { return m_selectedId.has_value(); }
    [[nodiscard]] std::optional<qint64> selectedId() const { return m_selectedId; }
    [[nodiscard]] double selectedIdValue() const { return m_selectedId ? double(*m_selectedId) : 0; }
    [[nodiscard]] QString selectedTitle() const { return m_selectedTitle; }
    [[nodiscard]] int page() const { return m_page; }
    [[nodiscard]] bool canLoadMore() const;
    [[nodiscard]] QString emptyText() const;
    [[nodiscard]] QAbstractItemModel *titles() const;
    [[nodiscard]] int count() const { return m_titles->rowCount(); }
    [[nodiscard]] ReelTitlesModel *titlesModel() const { return m_titles; }
    [[nodiscard]] const QList<Movie> &catalogue() const { return m_catalogue; }
    [[nodiscard]] const QList<Movie> &searchResults() const { return m_results; }

    // The tab's switch: page 0, results emptied, a pending search dropped; a search text is
    // searched again for the new tab.
    Q_INVOKABLE void setTab(int tab);
    // Each change of the search field.
    Q_INVOKABLE void setQueryText(const QString &text);
    // The field's clear icon, or a back action: the text and the page go.
    Q_INVOKABLE void clearQuery();
    // A tap on the card of `row`: the wizard toggles the choice, the edit screen chooses.
    Q_INVOKABLE void tapTitle(int row);
    // The chip's close icon.
    Q_INVOKABLE void clearSelection();
    // "نمایش بیشتر".
    Q_INVOKABLE void loadMore();
    // A title chosen from outside (the reel's own title on the edit screen).
    void select(qint64 id, const QString &title);

    // The wizard's catalogue, once (nothing while it holds titles): the home titles at once,
    // then the server's first 50 films and 50 series in their place when it answers.
    QCoro::Task<> loadCatalogue();

Q_SIGNALS:
    void changed();
    void selectionChanged();
    // A search answered (tests wait on it).
    void searchFinished();
    void catalogueLoaded();

private:
    void runSearch();
    QCoro::Task<> search(QString query, LoadGeneration::Ticket ticket);
    void refreshRows();
    void setSelection(std::optional<qint64> id, const QString &title);

    Mode m_mode;
    QPointer<ApiService> m_api;
    MovieSearchEngine *m_engine = nullptr;
    std::function<QList<Movie>()> m_homeTitles;
    ClockTimer *m_debounce = nullptr;
    ReelTitlesModel *m_titles;

    int m_tab = 0;
    QString m_query;
    int m_page = 0;
    bool m_searching = false;
    bool m_searched = false;
    bool m_loadingCatalogue = false;
    QList<Movie> m_catalogue;
    QList<Movie> m_results;
    QList<Movie> m_shown;
    std::optional<qint64> m_selectedId;
    QString m_selectedTitle;
    LoadGeneration m_searches;
};
