/*
 * Adapts the home sections' domain objects (the lucky draw, the today's-pick box, the chips and
 * the scratch model) to QML: list models, properties, signals and invokables. A section state gets
 * its services either from a constructor, which builds at once, or from the screen context in
 * componentComplete(), which builds only if nothing was built before. Home data then flows from
 * AppBootstrap::changed through refreshFromHome() into the domain object, whose change signal
 * refills the model the views read. Taps travel the other way, through index checks, to a
 * navigation push. The file also computes a card's mist colour and shortens right-to-left titles.
 */
#include "home_feature_states.h"

#include "data/api/api_service.h"
#include "data/stores/daily_picks.h"
#include "data/catalogue/app_bootstrap.h"
#include "foundation/clock.h"
#include "foundation/persian_utils.h"
#include "presentation/theme/app_theme.h"
#include "home_page_state.h"
#include "presentation/navigation/navigation_provider.h"
#include "services/app_services.h"
#include "services/app_stores.h"

#include <QFontMetricsF>
#include <QImage>
#include <QtMath>

#include <stdexcept>

// ---- HomeCardTitlesModel ----

QHash<int, QByteArray> HomeCardTitlesModel::roleNames() const
{
    return {{TitleRole, "title"},  {YearRole, "yearText"}, {PosterRole, "posterUrl"}, {ImageRole, "imageUrl"},
            {ScoreRole, "scoreText"}, {KeyRole, "ticketKey"}, {IndexRole, "ticketIndex"}, {TodayScoreRole, "movieScore"}};
}

// An IMDb text of only spaces counts as missing, because it is trimmed before the test. The
// fallback keeps one decimal, so a rating of 7 reads "7.0". A rating of 0 or less gives an empty
// string, not "0.0".
QString HomeCardTitlesModel::ticketScore(const Movie &title)
{
    const QString imdb = title.imdbScore.value_or(QString()).trimmed();
    if (!imdb.isEmpty())
        return imdb;
    return title.rating > 0 ? QString::number(title.rating, 'f', 1) : QString();
}

QString HomeCardTitlesModel::cardImage(const Movie &title)
{
    return !title.backdropUrl.isEmpty() ? title.backdropUrl : title.posterUrl;
}

QVariant HomeCardTitlesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Movie &m = rowAt(index.row());
    switch (role) {
    case TitleRole:
        return m.title;
    case YearRole:
        return PersianUtils::toFaDigits(m.displayYear().trimmed());
    case PosterRole:
        return m.posterUrl;
    case ImageRole:
        return cardImage(m);
    case ScoreRole:
        return ticketScore(m);
    case KeyRole:
        // The key joins the draw number and the row, so the first ticket of draw 3 is "lucky_3_0".
        // ticketState() matches the "lucky_3_" part to tell the current draw's tickets from older
        // ones, so the two formats must change together.
        return QStringLiteral("lucky_%1_%2").arg(m_drawNumber).arg(index.row());
    case IndexRole:
        return index.row();
    case TodayScoreRole:
        return todayPickScore(m);
    default:
        return {};
    }
}

void HomeCardTitlesModel::setTitles(const QList<Movie> &titles, int drawNumber)
{
    // The same number of titles in the same draw: the cards at each index stay, only their
    // titles change (a top-up deal keeps the tickets' views).
    if (titles.size() == rowCount() && drawNumber == m_drawNumber) {
        // Only rows whose id or poster differ are written, so a card showing the same title gets
        // no update.
        for (int i = 0; i < titles.size(); ++i)
            if (rowAt(i).id != titles.at(i).id || rowAt(i).posterUrl != titles.at(i).posterUrl)
                setRow(i, titles.at(i), {});
        return;
    }
    // The number must be stored before the rows are replaced: KeyRole reads it, and views that
    // query the new rows would otherwise get keys of the previous draw.
    m_drawNumber = drawNumber;
    replaceRows(titles);
    Q_EMIT countChanged();
}

// ---- services ----

HomeSectionServices HomeSectionServices::from(const ScreenContext &context)
{
    HomeSectionServices s;
    s.bootstrap = context.catalogue();
    s.navigation = context.navigation();
    // Without app services the api, clock and daily picks keep their null defaults, so code that
    // uses this struct has to test what it needs.
    if (AppServices *services = context.services) {
        s.api = services->api();
        s.clock = services->clock();
        if (services->stores())
            s.dailyPicks = services->stores()->dailyPicks();
    }
    return s;
}

namespace {

// The QPointer is taken by value, so it lives in the coroutine's frame and reads as null if the
// service was destroyed. The exception does not leave this call directly: it is kept in the task
// and rethrown to whoever awaits it.
QCoro::Task<QList<Movie>> fetchRandomPage(QPointer<ApiService> api, int page)
{
    if (!api)
        throw std::runtime_error("no api");
    const ApiService::MoviesPage result = co_await api->getMoviesPaginated(QStringLiteral("all"), 60, page);
    co_return result.movies;
}

// Tells the view to start its leaving animation, then holds the caller for kHideMs (260 ms) so
// that the animation has time to play. Without a clock it finishes at once. The section is not
// touched after the wait, so it may be destroyed meanwhile.
QCoro::Task<> hideTickets(QPointer<LuckyDrawSectionState> section, QPointer<Clock> clock)
{
    if (section)
        Q_EMIT section->hideRequested();
    if (clock)
        co_await clock->sleep(LuckyDrawSectionState::kHideMs);
}

} // namespace

// ---- LuckyDrawSectionState ----

LuckyDrawSectionState::LuckyDrawSectionState(QObject *parent)
    : ScreenState(parent)
    , m_tickets(new HomeCardTitlesModel(this))
{
}

LuckyDrawSectionState::LuckyDrawSectionState(const HomeSectionServices &services, std::optional<quint32> seed,
                                             QObject *parent)
    : ScreenState(parent)
    , m_tickets(new HomeCardTitlesModel(this))
{
    build(services, seed);
}

void LuckyDrawSectionState::componentComplete()
{
    // A section built by the constructor with services keeps them; only one created from QML looks
    // them up here, once its context and initial properties are set.
    if (!m_draw)
        build(HomeSectionServices::from(screenContext()), std::nullopt);
    refreshFromHome();
}

void LuckyDrawSectionState::build(const HomeSectionServices &services, std::optional<quint32> seed)
{
    m_services = services;
    QPointer<ApiService> api = services.api;
    m_draw = new LuckyDraw([api](int page) { return fetchRandomPage(api, page); }, services.clock,
                           &LuckyDrawHistory::shared(), seed, this);
    // The hide step is a coroutine that can be pending while the section goes away, so it receives
    // guarded pointers instead of a raw this.
    QPointer<LuckyDrawSectionState> self(this);
    QPointer<Clock> clock = services.clock;
    m_draw->setHideTickets([self, clock] { return hideTickets(self, clock); });
    // The model is filled before the signals go out, so handlers see the new tickets.
    // revealedChanged is sent as well because counterText and hintText depend on the ticket count
    // but notify only through that signal.
    connect(m_draw, &LuckyDraw::ticketsChanged, this, [this] {
        m_tickets->setTitles(m_draw->tickets(), m_draw->drawNumber());
        Q_EMIT ticketsChanged();
        Q_EMIT revealedChanged();
    });
    connect(m_draw, &LuckyDraw::revealedChanged, this, &LuckyDrawSectionState::revealedChanged);
    connect(m_draw, &LuckyDraw::redrawingChanged, this, &LuckyDrawSectionState::redrawingChanged);
    connect(m_draw, &LuckyDraw::boosted, this, &LuckyDrawSectionState::boosted);
    connect(m_draw, &LuckyDraw::celebrated, this, &LuckyDrawSectionState::celebrated);
    if (services.bootstrap)
        connect(services.bootstrap, &AppBootstrap::changed, this, &LuckyDrawSectionState::refreshFromHome);
}

void LuckyDrawSectionState::setHome(HomePageState *home)
{
    if (m_home == home)
        return;
    m_home = home;
    Q_EMIT homeChanged();
    // Before the draw exists the home page is only remembered; componentComplete() refreshes after
    // building.
    if (m_draw)
        refreshFromHome();
}

void LuckyDrawSectionState::refreshFromHome()
{
    if (!m_services.bootstrap)
        return;
    // The exclusion follows the home page's sections (today's picks and the rows above).
    const QSet<qint64> excluded = m_home && m_home->sections() ? m_home->sections()->luckyDrawExclusion() : QSet<qint64>();
    setPool(m_services.bootstrap->randomPool(), excluded);
}

void LuckyDrawSectionState::setPool(const QList<Movie> &pool, const QSet<qint64> &excluded)
{
    // Taken before m_pool is replaced. poolChanged backs only hasPool, so it is sent when the pool
    // turns empty or non-empty, not on every new list.
    const bool had = hasPool();
    m_pool = pool;
    if (m_draw)
        m_draw->update(pool, excluded);
    if (had != hasPool())
        Q_EMIT poolChanged();
}

int LuckyDrawSectionState::ticketCount() const
{
    return m_draw ? int(std::min<qsizetype>(LuckyDraw::kTickets, m_draw->tickets().size())) : 0;
}

// With two of three tickets revealed this gives "۲ از ۳".
QString LuckyDrawSectionState::counterText() const
{
    return PersianUtils::toFaDigits(QString::number(revealedCount())) + QStringLiteral(" از ")
        + PersianUtils::toFaDigits(QString::number(ticketCount()));
}

QString LuckyDrawSectionState::hintText() const
{
    const int total = ticketCount();
    // The total > 0 test matters before the first deal: 0 revealed of 0 would otherwise announce
    // that every ticket is scratched.
    if (total > 0 && revealedCount() >= total)
        return QStringLiteral("همه‌ی بلیت‌ها خراشیده شد — قرعه‌ی جدید بزن!");
    return QStringLiteral("برایِ خراشیدن، روی بلیت بکش یا کلیک کن");
}

// A call during a running redraw is dropped. The task's end needs no handling here, hence the
// empty callback: the results arrive through the signals connected in build().
void LuckyDrawSectionState::redraw()
{
    if (!m_draw || m_draw->redrawing())
        return;
    QCoro::connect(m_draw->redraw(), this, [] {});
}

void LuckyDrawSectionState::ticketRevealed()
{
    if (m_draw)
        m_draw->onTicketRevealed();
}

// Returns the existing state for a known key. On an unknown key it first drops the states of other
// draws and then creates one, so the hash is cleaned lazily, when a ticket of a new draw is first
// asked for.
ScratchTicketState *LuckyDrawSectionState::ticketState(const QString &key)
{
    if (ScratchTicketState *known = m_ticketStates.value(key))
        return known;
    // A new draw starts every ticket unscratched: the states of earlier draws go.
    const QString prefix = QStringLiteral("lucky_%1_").arg(drawNumber());
    // The prefix ends in an underscore so that draw 1 ("lucky_1_") does not match keys of draw 12
    // ("lucky_12_0"). erase() returns the next entry, so the iterator advances by hand only when
    // an entry stays. deleteLater() leaves a state alive until control returns to the event loop,
    // as a view may still be using it.
    for (auto it = m_ticketStates.begin(); it != m_ticketStates.end();) {
        if (!it.key().startsWith(prefix)) {
            it.value()->deleteLater();
            it = m_ticketStates.erase(it);
        } else {
            ++it;
        }
    }
    auto *state = new ScratchTicketState(this);
    // The hash holds a raw pointer, so the QML engine must not garbage-collect the object; the
    // section, as its parent, destroys it.
    QQmlEngine::setObjectOwnership(state, QQmlEngine::CppOwnership);
    connect(state, &ScratchTicketState::revealedChanged, this, &LuckyDrawSectionState::ticketRevealed);
    m_ticketStates.insert(key, state);
    return state;
}

void LuckyDrawSectionState::open(int index)
{
    if (!m_draw || index < 0 || index >= m_draw->tickets().size() || !m_services.navigation)
        return;
    m_services.navigation->push(QStringLiteral("/movie"), QVariant::fromValue(m_draw->tickets().at(index)));
}

// ---- ScratchTicketState ----

ScratchTicketState::ScratchTicketState(QObject *parent)
    : QObject(parent)
    , m_random(std::random_device{}())
{
    m_frame.setInterval(16);
    connect(&m_frame, &QTimer::timeout, this, &ScratchTicketState::onFrame);
    // Runs when the model reports the reveal, by hand or automatic. The burst starts at the middle
    // of the width and 45% of the height, e.g. (100, 45) on a 200 by 100 card, and is left out
    // until a card size is set. Scratching ends here too, so a later panEnd() does not announce it
    // a second time.
    m_model.setOnReveal([this] {
        const QSizeF size = m_model.size();
        if (size.width() > 0 && size.height() > 0)
            spawnFlakes(QPointF(0.5 * size.width(), 0.45 * size.height()), 16, true);
        if (m_scratching) {
            m_scratching = false;
            Q_EMIT scratchingChanged();
        }
        Q_EMIT revealedChanged();
        Q_EMIT autoRunningChanged();
    });
}

// revision, hasFlakes and untouched all notify through changed, so whatever alters strokes or
// flakes has to end with this call for the view to repaint.
void ScratchTicketState::bump()
{
    ++m_revision;
    Q_EMIT changed();
}

double ScratchTicketState::uniform()
{
    return std::uniform_real_distribution<double>(0.0, 1.0)(m_random);
}

void ScratchTicketState::setCardSize(double width, double height)
{
    m_model.setSize(QSizeF(width, height));
}

void ScratchTicketState::spawnAll(const QList<QPointF> &points)
{
    for (const QPointF &p : points)
        spawnFlakes(p, 1);
}

void ScratchTicketState::panStart(double x, double y)
{
    if (revealed())
        return;
    spawnAll(m_model.panStart(QPointF(x, y)));
    // revealed() is asked again after the model's step, so a ticket revealed by this very touch
    // does not enter the scratching state.
    if (!m_scratching && !revealed()) {
        m_scratching = true;
        Q_EMIT scratchingChanged();
    }
    bump();
}

void ScratchTicketState::panUpdate(double x, double y)
{
    if (revealed())
        return;
    spawnAll(m_model.panUpdate(QPointF(x, y)));
    bump();
}

void ScratchTicketState::panEnd()
{
    m_model.panEnd();
    if (m_scratching) {
        m_scratching = false;
        Q_EMIT scratchingChanged();
    }
    bump();
}

bool ScratchTicketState::startAuto()
{
    if (!m_model.startAuto())
        return false;
    Q_EMIT autoRunningChanged();
    Q_EMIT autoStarted();
    bump();
    return true;
}

void ScratchTicketState::autoTick(double progress)
{
    // The flag is compared across the tick because the model may end the automatic scratch inside
    // it.
    const bool was = m_model.autoRunning();
    spawnAll(m_model.autoTick(std::clamp(progress, 0.0, 1.0)));
    if (was != m_model.autoRunning())
        Q_EMIT autoRunningChanged();
    bump();
}

// Adds up to count flakes at a point and starts the frame timer if it is idle. Once kMaxFlakes are
// in the air, further flakes are dropped and the old ones stay.
void ScratchTicketState::spawnFlakes(QPointF at, int count, bool burst)
{
    static const QColor kColors[] = {QColor(0xB9, 0xA8, 0xF0), QColor(0x8F, 0x7B, 0xD4), QColor(0x6A, 0x55, 0x8F),
                                     QColor(0xF2, 0xEE, 0xFC)};
    for (int i = 0; i < count && m_flakes.size() < kMaxFlakes; ++i) {
        ScratchFlake f;
        const double spread = burst ? 2.6 : 1.5;
        // Screen y grows downwards, so -π/2 points up. A burst fans out 1.3 rad to either side at
        // 190 to 510 px/s, an ordinary scratch 0.75 rad at 90 to 280 px/s.
        const double theta = (uniform() - 0.5) * spread - M_PI / 2;
        const double speed = burst ? 190 + 320 * uniform() : 90 + 190 * uniform();
        f.velocity = QPointF(std::cos(theta), std::sin(theta)) * speed;
        const double dx = (uniform() - 0.5) * 14;
        const double dy = (uniform() - 0.5) * 10;
        f.position = at + QPointF(dx, dy);
        f.rotation = uniform() * M_PI;
        f.spin = (uniform() - 0.5) * 14;
        f.size = 3.5 + 5.5 * uniform();
        // uniform() * 4 truncates to 0..3; the min() keeps the index inside the array should
        // rounding yield 4.
        f.color = kColors[std::min(3, int(uniform() * 4))];
        m_flakes.append(f);
    }
    if (!m_flakes.isEmpty() && !m_frame.isActive()) {
        // Forgets the time of the previous flight, so the first frame uses the default step and
        // not the idle time since then.
        m_lastStep.invalidate();
        m_frame.start();
    }
}

void ScratchTicketState::onFrame()
{
    double dt = 1.0 / 60;
    if (m_lastStep.isValid()) {
        // A gap of 0.033 s is used as measured, while one of 0.5 s counts as a single 1/60 s step.
        const double gap = double(m_lastStep.nsecsElapsed()) / 1e9;
        // A stalled frame must not throw the flakes across the screen.
        if (gap > 0 && gap < 0.12)
            dt = gap;
    }
    m_lastStep.start();
    stepFlakes(dt);
}

// Moves each flake, then adds gravity (1250 px/s²) to its velocity. Life falls from 1 by 1.5 per
// second, so a flake lasts about 0.67 s unless it first drops more than 40 px below the card.
void ScratchTicketState::stepFlakes(double dt)
{
    const double floor = m_model.size().height() > 0 ? m_model.size().height() : 400;
    // Walks backwards because removeAt() shifts only the later flakes, which have already been
    // stepped.
    for (qsizetype i = m_flakes.size() - 1; i >= 0; --i) {
        ScratchFlake &f = m_flakes[i];
        f.position += f.velocity * dt;
        f.velocity.ry() += 1250 * dt;
        f.rotation += f.spin * dt;
        f.life -= 1.5 * dt;
        if (f.life <= 0 || f.position.y() > floor + 40)
            m_flakes.removeAt(i);
    }
    // The timer runs only while flakes exist; spawnFlakes() starts it again.
    if (m_flakes.isEmpty()) {
        m_frame.stop();
        m_lastStep.invalidate();
    }
    bump();
}

// ---- TodayPickBoxState ----

TodayPickBoxState::TodayPickBoxState(QObject *parent)
    : ScreenState(parent)
    , m_picks(new HomeCardTitlesModel(this))
{
}

TodayPickBoxState::TodayPickBoxState(const HomeSectionServices &services, int kind, QObject *parent)
    : ScreenState(parent)
    , m_services(services)
    , m_kind(kind)
    , m_picks(new HomeCardTitlesModel(this))
{
    build();
}

// By now QML has assigned the initial properties, so the box is built with the requested kind and
// not the default.
void TodayPickBoxState::componentComplete()
{
    if (!m_box) {
        m_services = HomeSectionServices::from(screenContext());
        build();
    }
}

void TodayPickBoxState::setKind(int kind)
{
    if (m_kind == kind)
        return;
    m_kind = kind;
    Q_EMIT kindChanged();
}

void TodayPickBoxState::build()
{
    m_box = new TodayPickBox(m_services.dailyPicks, m_services.clock, m_kind, this);
    // Connected before the first refreshFromHome() so that the picks it produces reach the model.
    // At most two are shown, and as the draw number stays 0, a change of picks with the same count
    // updates the rows in place.
    connect(m_box, &TodayPickBox::picksChanged, this, [this] { m_picks->setTitles(m_box->picks().mid(0, 2)); });
    if (m_services.bootstrap)
        connect(m_services.bootstrap, &AppBootstrap::changed, this, &TodayPickBoxState::refreshFromHome);
    refreshFromHome();
}

void TodayPickBoxState::refreshFromHome()
{
    AppBootstrap *b = m_services.bootstrap;
    if (!m_box || !b)
        return;
    switch (m_kind) {
    case 1:
        m_box->update(b->bestRecentMoviesMore(), b->bestRecentMovies());
        break;
    case 2:
        m_box->update(b->bestRecentSeriesMore(), b->bestRecentSeries());
        break;
    // Any kind other than 1 and 2 is served from the anime lists.
    default:
        m_box->update(b->animeMore(), b->animeRow());
        break;
    }
}

void TodayPickBoxState::open(int index)
{
    if (index < 0 || index >= m_picks->rowCount() || !m_services.navigation)
        return;
    m_services.navigation->push(QStringLiteral("/movie"), QVariant::fromValue(m_picks->rowAt(index)));
}

QColor todayMistColor(const QImage &source)
{
    if (source.isNull())
        return {};
    // RGBA8888 fixes the byte order as red, green, blue, alpha on every platform, which the px[0]
    // to px[3] reads below rely on.
    const QImage image = source.convertToFormat(QImage::Format_RGBA8888);
    const int w = image.width();
    const int h = image.height();
    if (w < 6 || h < 1)
        return {};
    // Integer division: a width of 10 starts at column 6 and averages columns 6 to 9.
    const int start = (2 * w) / 3;
    qint64 r = 0;
    qint64 g = 0;
    qint64 b = 0;
    qint64 n = 0;
    for (int y = 0; y < h; ++y) {
        const uchar *line = image.constScanLine(y);
        for (int x = start; x < w; ++x) {
            const uchar *px = line + 4 * x;
            if (px[3] <= 23)
                continue;
            r += px[0];
            g += px[1];
            b += px[2];
            ++n;
        }
    }
    if (n == 0)
        return {};
    const QColor average(int(r / n), int(g / n), int(b / n));
    float hue = 0;
    float sat = 0;
    float val = 0;
    average.getHsvF(&hue, &sat, &val);
    // Qt reports hue -1 for a grey average. It becomes 0 (red), and as saturation is at least 0.1
    // below, grey artwork gets a faint red tint.
    if (hue < 0)
        hue = 0;
    // Saturation 0.5 becomes 0.9 and is full from about 0.56 up. Value 0.5 becomes 0.64; the
    // result stays within 0.34 and 0.94, so black turns visible and white is slightly dimmed.
    const float s2 = std::clamp(sat * 1.6f + 0.1f, 0.0f, 1.0f);
    const float v2 = std::clamp(val * 0.6f + 0.34f, 0.0f, 1.0f);
    return QColor::fromHsvF(hue, s2, v2);
}

// ---- chips ----

QHash<int, QByteArray> ChipItemsModel::roleNames() const
{
    return {{ValueRole, "value"}, {LabelRole, "label"}};
}

QVariant ChipItemsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const ChipItem &c = rowAt(index.row());
    return role == ValueRole ? c.value : role == LabelRole ? c.label : QVariant();
}

void ChipItemsModel::setChips(const QList<ChipItem> &chips)
{
    // Equal chips leave the model silent, so views do not rebuild when sync() runs for another
    // reason, such as a loading flag.
    if (chips == rows())
        return;
    // Rows A, B followed by A, B, C append only C, which keeps the existing chip views. An empty
    // model takes this path too, since an empty head always matches.
    if (chips.size() > rowCount() && chips.mid(0, rowCount()) == rows()) {
        appendRows(chips.mid(rowCount()));
        return;
    }
    replaceRows(chips);
}

GenreCountryChipsState::GenreCountryChipsState(QObject *parent)
    : ScreenState(parent)
    , m_countries(new ChipItemsModel(this))
    , m_genres(new ChipItemsModel(this))
{
}

GenreCountryChipsState::GenreCountryChipsState(const HomeSectionServices &services, QObject *parent)
    : ScreenState(parent)
    , m_countries(new ChipItemsModel(this))
    , m_genres(new ChipItemsModel(this))
{
    build(services);
}

void GenreCountryChipsState::componentComplete()
{
    if (!m_chips)
        build(HomeSectionServices::from(screenContext()));
}

void GenreCountryChipsState::build(const HomeSectionServices &services)
{
    m_services = services;
    m_chips = new GenreCountryChips(services.api, this);
    connect(m_chips, &GenreCountryChips::changed, this, &GenreCountryChipsState::sync);
    // Shows what the chips already hold before the genres are requested; the loaded ones arrive
    // later through GenreCountryChips::changed.
    sync();
    QCoro::connect(m_chips->loadGenres(), this, [] {});
}

// Both models are filled before changed() is sent, because hasGenres reads the genre model's row
// count.
void GenreCountryChipsState::sync()
{
    m_countries->setChips(m_chips->countries());
    m_genres->setChips(m_chips->genres());
    Q_EMIT changed();
}

void GenreCountryChipsState::open(const QString &type, const ChipItem &chip)
{
    if (m_services.navigation)
        m_services.navigation->push(QStringLiteral("/filtered-movies"), GenreCountryChips::filterArgument(type, chip));
}

void GenreCountryChipsState::openCountry(int index)
{
    if (index >= 0 && index < m_countries->rowCount())
        open(QStringLiteral("country"), m_countries->rowAt(index));
}

void GenreCountryChipsState::openGenre(int index)
{
    if (index >= 0 && index < m_genres->rowCount())
        open(QStringLiteral("genre"), m_genres->rowAt(index));
}

void GenreCountryChipsState::loadMore()
{
    // Repeated taps while a scan runs, or after the countries are exhausted, start nothing.
    if (!m_chips || m_chips->loadingMore() || m_chips->exhausted())
        return;
    QCoro::connect(m_chips->loadMoreCountries(), this, [] {});
}

// ---- TailDots ----

bool TailDots::firstStrongRtl(const QString &text)
{
    // Digits, spaces and punctuation are skipped, so "007 Bond" is left-to-right although it
    // starts with digits. Only the unaccented letters A to Z count as left-to-right; the three
    // ranges cover Hebrew, Arabic and their presentation forms.
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if ((u >= 0x0590 && u <= 0x08FF) || (u >= 0xFB1D && u <= 0xFDFD) || (u >= 0xFE70 && u <= 0xFEFC))
            return true;
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z'))
            return false;
    }
    return true;
}

QString TailDots::fit(const QString &text, double width, double pixelSize, int weight, double spacing)
{
    // A width that is not finite or not positive, as before layout, returns the whole text instead
    // of cutting it down to the dots.
    if (!std::isfinite(width) || width <= 0 || !firstStrongRtl(text))
        return text;
    QFont font = AppTheme::persianFont(int(std::lround(pixelSize)), weight, spacing);
    // Qt rejects pixel sizes of 0 or less, so the size is at least 1.
    font.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    const QFontMetricsF metrics(font);
    const auto measure = [&](const QString &s) { return metrics.horizontalAdvance(s); };
    if (measure(text) <= width)
        return text;
    const QString dots = QStringLiteral("…");
    qsizetype lo = 0;
    qsizetype hi = text.size();
    // Binary search for the smallest start whose tail fits behind the dots, relying on shorter
    // tails being narrower. With 10 characters of which the last 6 fit, mid goes 5 (fits), 2 (too
    // wide), 4 (fits), 3 (too wide) and lo ends at 4.
    while (lo < hi) {
        const qsizetype mid = (lo + hi) / 2;
        if (measure(dots + text.mid(mid)) > width)
            lo = mid + 1;
        else
            hi = mid;
    }
    // lo reaches the end when not even the last character fits beside the dots; then the dots
    // stand alone.
    return lo >= text.size() ? dots : dots + text.mid(lo);
}
