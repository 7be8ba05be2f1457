#pragma once

#include "data/api/server_config.h"
#include "features/watch_party/domain/lobby_rules.h"
#include "features/watch_party/domain/watch_party_records.h"
#include "foundation/list_model.h"
#include "foundation/load_generation.h"
#include "presentation/kit/snack_bar.h"
#include "presentation/shell/screen_state.h"

#include <QMetaObject>
#include <QPointer>
#include <QQmlEngine>

#include <QCoroTask>

class ApiService;
class Clock;
class ClockTimer;

class WatchPartyProvider;

// One cell of the create-room grid.
struct CreateRoomTitleCell
{
    qint64 titleId = 0;
    QString title;
    // Absolute, or empty.
    QString poster;
    bool isSeries = false;
};

// The cells of the create-room grid: the seeded titles or a search's results. Every load and
// every search answers with a whole new list.
class CreateRoomTitlesModel : public ListModel<CreateRoomTitleCell>
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by CreateRoomScreenState")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { TitleIdRole = Qt::UserRole + 1, TitleRole, PosterRole, IsSeriesRole };
    using ListModel::ListModel;

    [[nodiscard]] int count() const { return rowCount(); }
    void setCells(QList<CreateRoomTitleCell> cells);
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

protected:
    void fetchNextPage() override {}
};

// The create-room screen: a stable, seeded grid of titles (or the results of a title search),
// the episode sheet for a series, the quality sheet, and creating the room. It opens over the
// whole window from the lobby and closes itself once the room is entered.
//
// Creating waits for the room state object's own answer, or for the user to be inside the
// room, whichever comes first; the room API's own time-outs bound that wait, so no failure is
// reported while the request is still running.
class CreateRoomScreenState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(bool loading READ loading NOTIFY viewChanged)
    Q_PROPERTY(bool searching READ searching NOTIFY viewChanged)
    Q_PROPERTY(bool creating READ creating NOTIFY viewChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    // The grid's cells.
    Q_PROPERTY(CreateRoomTitlesModel *titles READ titleCells CONSTANT)
    // A sheet is open over the screen: back actions are the sheet's.
    Q_PROPERTY(bool sheetOpen READ sheetOpen WRITE setSheetOpen NOTIFY sheetOpenChanged)
    Q_PROPERTY(SnackBarState *snack READ snack CONSTANT)

public:
    static constexpr qint64 kSearchDelayMs = 300;
    static constexpr int kCatalogueLimit = 40;

    explicit CreateRoomScreenState(QObject *parent = nullptr);
    explicit CreateRoomScreenState(ScreenContext context, Clock *clock = nullptr, QObject *parent = nullptr);
    ~CreateRoomScreenState() override;

    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] bool searching() const { return m_searching; }
    [[nodiscard]] bool creating() const { return m_creating; }
    [[nodiscard]] QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    [[nodiscard]] QList<WatchPartyMovie> titles() const { return m_titles; }
    [[nodiscard]] CreateRoomTitlesModel *titleCells() const { return m_cells; }
    [[nodiscard]] bool sheetOpen() const { return m_sheetOpen; }
    void setSheetOpen(bool open);
    [[nodiscard]] SnackBarState *snack() const { return m_snack; }

    Q_INVOKABLE int columnsFor(double width) const { return LobbyRules::gridColumns(width); }
    // The clear control of the search field.
    Q_INVOKABLE void clearSearch();
    // The header's back button; nothing while creating.
    Q_INVOKABLE void close();
    // A tap on a card: the episode sheet for a series, else the quality sheet.
    Q_INVOKABLE void openTitle(int index);
    // The episode sheet's choice (its map, season filled in): the quality sheet follows.
    Q_INVOKABLE void episodeChosen(const QVariantMap &episode);
    // The quality sheet's confirmed choice: the room is created.
    Q_INVOKABLE void qualityConfirmed(const QString &quality, const QString &url);
    // The back action while the screen is on top; true when it was taken (the search cleared,
    // or a creation running).
    Q_INVOKABLE bool softBack();

    QCoro::Task<> loadMovies();
    QCoro::Task<> searchNow(QString text);
    QCoro::Task<> createRoom(WatchPartyMovie title, QString quality, LobbyRules::EpisodeChoice episode);

Q_SIGNALS:
    void viewChanged();
    void searchTextChanged();
    void sheetOpenChanged();
    // The screen closes (back, or the room was entered).
    void closeRequested();
    // Opens the episode sheet for a series: id, title, poster, isSeries.
    void episodeSheetRequested(const QVariantMap &title);
    // Opens the quality sheet: the title's fields, then episodeId and episodeTitle.
    void qualitySheetRequested(const QVariantMap &args);
    // The open sheets close (a choice was made).
    void sheetsCloseRequested();
    void loadFinished();
    void searchFinished();
    void createFinished(bool entered);

private:
    void attach();
    void started() override;
    void finishCreate(bool created);
    void setTitles(QList<WatchPartyMovie> titles);
    [[nodiscard]] QVariantMap titleMap(const WatchPartyMovie &title) const;
    [[nodiscard]] QString absPosterUrl(const QString &path) const;
    [[nodiscard]] Clock *clock() const;

    QPointer<ApiService> m_api;
    QPointer<WatchPartyProvider> m_party;
    QPointer<Clock> m_clock;
    ServerConfig m_server;
    SnackBarState *m_snack = nullptr;
    CreateRoomTitlesModel *m_cells;
    ClockTimer *m_debounce = nullptr;
    LoadGeneration m_loads;

    QList<WatchPartyMovie> m_titles;
    QString m_searchText;
    bool m_loading = true;
    bool m_searching = false;
    bool m_creating = false;
    bool m_sheetOpen = false;
    // The title whose sheets are open, and the episode chosen in them.
    WatchPartyMovie m_chosen;
    LobbyRules::EpisodeChoice m_episode;
    QMetaObject::Connection m_enteredWatch;
};
