#pragma once

#include "presentation/shell/screen_state.h"
#include "data/models/movie.h"
#include "features/home/domain/genre_country_chips.h"
#include "features/home/domain/lucky_draw.h"
#include "features/home/domain/scratch_ticket.h"
#include "features/home/domain/today_pick.h"
#include "foundation/list_model.h"

#include <QColor>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QTimer>

class AppBootstrap;
#include "home_page_state.h"
class NavigationProvider;

// Titles as the home sections' cards show them: Persian-digit year and a ready score text.
class HomeCardTitlesModel : public ListModel<Movie>
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { TitleRole = Qt::UserRole + 1, YearRole, PosterRole, ImageRole, ScoreRole, KeyRole, IndexRole, TodayScoreRole };

    using ListModel<Movie>::ListModel;

    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] int count() const { return rowCount(); }
    void setTitles(const QList<Movie> &titles, int drawNumber = 0);

    // The ticket's badge: the IMDb text, else the rating with one decimal.
    static QString ticketScore(const Movie &title);
    // The today card's image: the backdrop, else the poster.
    static QString cardImage(const Movie &title);

Q_SIGNALS:
    void countChanged();

protected:
    void fetchNextPage() override {}

private:
    int m_drawNumber = 0;
};

// Where the home sections reach the running app: the home data, the navigation and the API.
// Tests hand these in; the QML states find the running app's.
struct HomeSectionServices
{
    QPointer<AppBootstrap> bootstrap;
    QPointer<NavigationProvider> navigation;
    QPointer<ApiService> api;
    DailyPicks *dailyPicks = nullptr;
    QPointer<Clock> clock;
    static HomeSectionServices from(const ScreenContext &context);
};

// ---------------------------------------------------------------------------------------------
// One flying flake of a scratched ticket.
struct ScratchFlake
{
    QPointF position;
    QPointF velocity;
    double rotation = 0;
    double spin = 0;
    double size = 0;
    double life = 1;
    QColor color;
};

// One scratch ticket: its scratch model, its flakes and its reveal. The automatic scratch is
// played by the view's 800 ms animation calling autoTick().
class ScratchTicketState : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(bool revealed READ revealed NOTIFY revealedChanged)
    Q_PROPERTY(bool scratching READ scratching NOTIFY scratchingChanged)
    Q_PROPERTY(bool autoRunning READ autoRunning NOTIFY autoRunningChanged)
    Q_PROPERTY(int revision READ revision NOTIFY changed)
    // Flakes are in the air (the view draws its flakes layer only then).
    Q_PROPERTY(bool hasFlakes READ hasFlakes NOTIFY changed)
    // Nothing scratched yet: no stroke, no trail, not revealed. The cover then hides the whole
    // card, and the view leaves out what lies under it.
    Q_PROPERTY(bool untouched READ untouched NOTIFY changed)

public:
    static constexpr int kMaxFlakes = 140;

    explicit ScratchTicketState(QObject *parent = nullptr);

    [[nodiscard]] ScratchTicketModel &model() { return m_model; }
    [[nodiscard]] const ScratchTicketModel &model() const { return m_model; }
    [[nodiscard]] bool revealed() const { return m_model.revealed(); }
    [[nodiscard]] bool scratching() const { return m_scratching; }
    [[nodiscard]] bool autoRunning() const { return m_model.autoRunning(); }
    [[nodiscard]] int revision() const { return m_revision; }
    [[nodiscard]] const QList<ScratchFlake> &flakes() const { return m_flakes; }
    [[nodiscard]] bool hasFlakes() const { return !m_flakes.isEmpty(); }
    [[nodiscard]] bool untouched() const
    {
        return !m_model.revealed() && m_model.strokes().isEmpty() && m_model.trail().isEmpty();
    }

    Q_INVOKABLE void setCardSize(double width, double height);
    Q_INVOKABLE void panStart(double x, double y);
    Q_INVOKABLE void panUpdate(double x, double y);
    Q_INVOKABLE void panEnd();
    // A tap on a covered ticket: the automatic scratch; returns true when it started.
    Q_INVOKABLE bool startAuto();
    Q_INVOKABLE void autoTick(double progress);

    void spawnFlakes(QPointF at, int count, bool burst = false);
    // One simulation step of `dt` seconds (the frame timer's, capped).
    void stepFlakes(double dt);
    // Seeds the flakes' generator (tests).
    void seed(quint32 seed) { m_random.seed(seed); }

Q_SIGNALS:
    void revealedChanged();
    void scratchingChanged();
    void autoRunningChanged();
    // The automatic scratch began: the view plays its 800 ms, calling autoTick().
    void autoStarted();
    void changed();

private:
    void spawnAll(const QList<QPointF> &points);
    void onFrame();
    void bump();
    double uniform();

    ScratchTicketModel m_model;
    QList<ScratchFlake> m_flakes;
    std::mt19937 m_random;
    QTimer m_frame;
    QElapsedTimer m_lastStep;
    bool m_scratching = false;
    int m_revision = 0;
};

// ---------------------------------------------------------------------------------------------
// The lucky draw section: the dealing, the counter and hint, the redraw and the reveals.
class LuckyDrawSectionState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(HomePageState *home READ home WRITE setHome NOTIFY homeChanged)
    Q_PROPERTY(QAbstractItemModel *tickets READ ticketsModel CONSTANT)
    Q_PROPERTY(bool hasPool READ hasPool NOTIFY poolChanged)
    Q_PROPERTY(int drawNumber READ drawNumber NOTIFY ticketsChanged)
    Q_PROPERTY(int ticketCount READ ticketCount NOTIFY ticketsChanged)
    Q_PROPERTY(int revealedCount READ revealedCount NOTIFY revealedChanged)
    Q_PROPERTY(QString counterText READ counterText NOTIFY revealedChanged)
    Q_PROPERTY(QString hintText READ hintText NOTIFY revealedChanged)
    Q_PROPERTY(bool redrawing READ redrawing NOTIFY redrawingChanged)

public:
    static constexpr qint64 kHideMs = 260;

    explicit LuckyDrawSectionState(QObject *parent = nullptr);
    LuckyDrawSectionState(const HomeSectionServices &services, std::optional<quint32> seed, QObject *parent = nullptr);

    void componentComplete() override;

    [[nodiscard]] HomePageState *home() const { return m_home; }
    void setHome(HomePageState *home);
    [[nodiscard]] HomeCardTitlesModel *tickets() const { return m_tickets; }
    [[nodiscard]] QAbstractItemModel *ticketsModel() const { return m_tickets; }
    [[nodiscard]] LuckyDraw *draw() const { return m_draw; }
    [[nodiscard]] bool hasPool() const { return !m_pool.isEmpty(); }
    [[nodiscard]] int drawNumber() const { return m_draw ? m_draw->drawNumber() : 0; }
    [[nodiscard]] int ticketCount() const;
    [[nodiscard]] int revealedCount() const { return m_draw ? m_draw->revealedCount() : 0; }
    [[nodiscard]] QString counterText() const;
    [[nodiscard]] QString hintText() const;
    [[nodiscard]] bool redrawing() const { return m_draw && m_draw->redrawing(); }

    // New home data: the random pool and the titles shown elsewhere on the tab.
    void setPool(const QList<Movie> &pool, const QSet<qint64> &excluded);

    Q_INVOKABLE void redraw();
    Q_INVOKABLE void ticketRevealed();
    // The scratch state behind the ticket of this key: the same while the draw lasts, so a
    // rebuilt ticket view keeps what was scratched.
    Q_INVOKABLE ScratchTicketState *ticketState(const QString &key);
    Q_INVOKABLE void open(int index);

Q_SIGNALS:
    void homeChanged();
    void poolChanged();
    void ticketsChanged();
    void revealedChanged();
    void redrawingChanged();
    // The view's animations: the tickets leave before a redraw, a reveal boosts the lamps,
    // every ticket revealed throws the confetti.
    void hideRequested();
    void boosted();
    void celebrated();

private:
    void build(const HomeSectionServices &services, std::optional<quint32> seed);
    void refreshFromHome();

    HomeSectionServices m_services;
    LuckyDraw *m_draw = nullptr;
    HomeCardTitlesModel *m_tickets;
    QPointer<HomePageState> m_home;
    QList<Movie> m_pool;
    QHash<QString, ScratchTicketState *> m_ticketStates;
};

// ---------------------------------------------------------------------------------------------
// A today's-pick box: the day's two picks of one kind.
class TodayPickBoxState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(int kind READ kind WRITE setKind NOTIFY kindChanged)
    Q_PROPERTY(QAbstractItemModel *picks READ picksModel CONSTANT)

public:
    explicit TodayPickBoxState(QObject *parent = nullptr);
    TodayPickBoxState(const HomeSectionServices &services, int kind, QObject *parent = nullptr);

    void componentComplete() override;

    [[nodiscard]] int kind() const { return m_kind; }
    void setKind(int kind);
    [[nodiscard]] HomeCardTitlesModel *picks() const { return m_picks; }
    [[nodiscard]] QAbstractItemModel *picksModel() const { return m_picks; }
    [[nodiscard]] TodayPickBox *box() const { return m_box; }

    // The lists of this kind from the home data.
    void refreshFromHome();
    Q_INVOKABLE void open(int index);

Q_SIGNALS:
    void kindChanged();

private:
    void build();

    HomeSectionServices m_services;
    int m_kind = 1;
    TodayPickBox *m_box = nullptr;
    HomeCardTitlesModel *m_picks;
};

// The mist colour of a today card: the average of the right third of a small copy of its
// artwork (pixels of alpha 23 or less skipped), with saturation and value lifted. Invalid
// when the image is narrower than 6 px or its right third is transparent.
QColor todayMistColor(const QImage &image);

// ---------------------------------------------------------------------------------------------
// A row of chips (value and label).
class ChipItemsModel : public ListModel<ChipItem>
{
    Q_OBJECT

public:
    enum Role { ValueRole = Qt::UserRole + 1, LabelRole };
    using ListModel<ChipItem>::ListModel;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    // Appends the new tail when the old rows are its head (the rows only grow), else replaces.
    void setChips(const QList<ChipItem> &chips);

protected:
    void fetchNextPage() override {}
};

// The genre and country chips: the rows, the "بیشتر" scan and opening a filtered list.
class GenreCountryChipsState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QAbstractItemModel *countries READ countriesModel CONSTANT)
    Q_PROPERTY(QAbstractItemModel *genres READ genresModel CONSTANT)
    Q_PROPERTY(bool hasGenres READ hasGenres NOTIFY changed)
    Q_PROPERTY(bool loadingMore READ loadingMore NOTIFY changed)
    Q_PROPERTY(bool exhausted READ exhausted NOTIFY changed)

public:
    explicit GenreCountryChipsState(QObject *parent = nullptr);
    GenreCountryChipsState(const HomeSectionServices &services, QObject *parent = nullptr);

    void componentComplete() override;

    [[nodiscard]] QAbstractItemModel *countriesModel() const { return m_countries; }
    [[nodiscard]] QAbstractItemModel *genresModel() const { return m_genres; }
    [[nodiscard]] ChipItemsModel *countries() const { return m_countries; }
    [[nodiscard]] ChipItemsModel *genres() const { return m_genres; }
    [[nodiscard]] GenreCountryChips *chips() const { return m_chips; }
    [[nodiscard]] bool hasGenres() const { return m_genres->rowCount() > 0; }
    [[nodiscard]] bool loadingMore() const { return m_chips && m_chips->loadingMore(); }
    [[nodiscard]] bool exhausted() const { return m_chips && m_chips->exhausted(); }

    Q_INVOKABLE void openCountry(int index);
    Q_INVOKABLE void openGenre(int index);
    Q_INVOKABLE void loadMore();

Q_SIGNALS:
    void changed();

private:
    void build(const HomeSectionServices &services);
    void sync();
    void open(const QString &type, const ChipItem &chip);

    HomeSectionServices m_services;
    GenreCountryChips *m_chips = nullptr;
    ChipItemsModel *m_countries;
    ChipItemsModel *m_genres;
};

// The one-line title of the home cards: a right-to-left title too wide for its line keeps its
// end and shows "…" at its start (on the right); a left-to-right one keeps its beginning.
class TailDots : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    // The first strong character is right-to-left (also for a text with none).
    Q_INVOKABLE static bool firstStrongRtl(const QString &text);
    // The text to show in `width` px with the "Ravi" font of `pixelSize`/`weight`/`spacing`;
    // a right-to-left text that does not fit becomes "…" and its tail. Any other text is
    // returned whole (the view elides its end).
    Q_INVOKABLE static QString fit(const QString &text, double width, double pixelSize, int weight, double spacing);
};
