/*
 * Drives the home slider: one fractional page position decides which cards show, how they lie and
 * which entry colours the fog. Entries come from the bootstrap, and drags, wheel steps, taps and
 * the auto timer change the position through setPosition(), mostly by way of one shared animation.
 * Each change rebuilds the card slots and asks the fog colours for a pass. The fog has its own
 * clock, which steps the drift phase and ends the fade-in and cross-fades. attach() must have run
 * before timers, animation signals and fog work.
 */
#include "hero_slider_state.h"

#include "data/catalogue/app_bootstrap.h"
#include "features/home/domain/home_sections.h"
#include "features/home/domain/slider_fog_colors.h"
#include "data/stores/slider_palette_cache.h"
#include "foundation/clock.h"
#include "presentation/kit/network_image.h"
#include "services/app_services.h"
#include "services/app_stores.h"

#include <QEasingCurve>

#include <algorithm>
#include <array>
#include <utility>
#include <cmath>

namespace {

// The most a card's picture is decoded at, whatever the window's size.
constexpr int kCardPosterDecode = 480;
constexpr int kBackdropDecode = 1080;
// A side card's poster is still on screen, fading, while its card grows towards the centre.
constexpr double kPosterGrowth = 1.5;

// `px` device pixels rounded up to a step of 32, so nearby sizes share one decoded picture.
int decodeStep(double px, int most)
{
    // With a limit of 1080, 500 px becomes 512 (16 steps of 32). With a limit of 480 the same 500
    // px gives 480, so the limit wins over the rounding, and anything tiny gives 32.
    constexpr int step = 32;
    return std::min(most, std::max(step, int(std::ceil(px / step)) * step));
}

double easeInOut(double t)
{
    // Clamped because callers pass elapsed time over length, which passes 1 when a frame comes
    // late. A quarter of the way gives 0.125, half gives 0.5.
    return QEasingCurve(QEasingCurve::InOutQuad).valueForProgress(std::clamp(t, 0.0, 1.0));
}

} // namespace

// ---- cards model ----

HeroCardsModel::HeroCardsModel(QObject *parent)
    : ListModel<HeroCardRow>(parent)
{
    // The row count is fixed from the start; cards come and go by changing a slot's contents, not
    // by inserting or removing rows.
    replaceRows(QList<HeroCardRow>(HeroSliderState::kSlots));
}

QHash<int, QByteArray> HeroCardsModel::roleNames() const
{
    return {{ShownRole, "shown"},
            {PageRole, "page"},
            {EntryRole, "entry"},
            {CardXRole, "cardX"},
            {CardYRole, "cardY"},
            {CardWidthRole, "cardWidth"},
            {CardHeightRole, "cardHeight"},
            {RadiusRole, "radius"},
            {RotationRole, "turn"},
            {CardOpacityRole, "cardOpacity"},
            {InteractiveRole, "interactive"},
            {CentreRole, "centre"},
            {DepthRole, "depth"},
            {PosterOpacityRole, "posterOpacity"},
            {DimOpacityRole, "dimOpacity"},
            {OverlayOpacityRole, "overlayOpacity"},
            {BackdropUrlRole, "backdropUrl"},
            {PosterUrlRole, "posterUrl"},
            {TitleRole, "title"},
            {ScoreRole, "score"}};
}

QVariant HeroCardsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const HeroCardRow &r = rowAt(index.row());
    const hero_slider::Card &c = r.card;
    switch (role) {
    case ShownRole: return r.shown;
    case PageRole: return double(c.page);
    case EntryRole: return r.entry;
    case CardXRole: return c.x;
    case CardYRole: return c.y;
    case CardWidthRole: return c.width;
    case CardHeightRole: return c.height;
    case RadiusRole: return c.radius;
    case RotationRole: return c.rotationDeg;
    case CardOpacityRole: return r.shown ? c.opacity : 0.0;
    case InteractiveRole: return r.shown && c.interactive;
    case CentreRole: return c.centre;
    case DepthRole: return std::abs(c.distance);
    case PosterOpacityRole: return c.posterOpacity;
    case DimOpacityRole: return c.dimOpacity;
    case OverlayOpacityRole: return c.overlayOpacity;
    case BackdropUrlRole: return r.backdropUrl;
    case PosterUrlRole: return r.posterUrl;
    case TitleRole: return r.title;
    case ScoreRole: return r.score;
    default: return {};
    }
}

void HeroCardsModel::setSlot(int slot, const HeroCardRow &row)
{
    // This refers to the stored row, so the comparisons must be finished before setRow() replaces
    // it.
    const HeroCardRow &old = rowAt(slot);
    QList<int> roles;
    if (old.shown != row.shown)
        roles << ShownRole << CardOpacityRole << InteractiveRole;
    if (old.card.page != row.card.page || old.entry != row.entry)
        roles << PageRole << EntryRole;
    if (old.backdropUrl != row.backdropUrl || old.posterUrl != row.posterUrl || old.title != row.title || old.score != row.score)
        roles << BackdropUrlRole << PosterUrlRole << TitleRole << ScoreRole;
    const hero_slider::Card &a = old.card;
    const hero_slider::Card &b = row.card;
    // A change in one of these values reports the whole group of layout roles, since the look of a
    // card moves along with its place.
    if (a.x != b.x || a.y != b.y || a.width != b.width || a.height != b.height || a.distance != b.distance || a.radius != b.radius)
        roles << CardXRole << CardYRole << CardWidthRole << CardHeightRole << RadiusRole << RotationRole << CardOpacityRole
              << InteractiveRole << CentreRole << DepthRole << PosterOpacityRole << DimOpacityRole << OverlayOpacityRole;
    // An unchanged slot sends no notification, which matters because each step of a move passes
    // through all the slots.
    if (!roles.isEmpty())
        setRow(slot, row, roles);
}

// ---- slider ----

HeroSliderState::HeroSliderState(QObject *parent)
    : ScreenState(parent)
    , m_server(ServerConfig::fromEnvironment())
    , m_cards(new HeroCardsModel(this))
    , m_move(new QVariantAnimation(this))
{
}

HeroSliderState::HeroSliderState(AppBootstrap *bootstrap, SliderPaletteCache *palette, Clock *clock, ServerConfig server,
                                 QObject *parent)
    : ScreenState(parent)
    , m_bootstrap(bootstrap)
    , m_palette(palette)
    , m_clock(clock)
    , m_server(std::move(server))
    , m_cards(new HeroCardsModel(this))
    , m_move(new QVariantAnimation(this))
{
    // Given its parts directly, the slider works without a component lifecycle; a later
    // componentComplete() finds it attached and sets nothing up twice.
    attach();
}

HeroSliderState::~HeroSliderState()
{
    // The timers and the animation are children; dropping the pinned images lets the image
    // cache evict them again.
    m_move->stop();
    m_pinned.clear();
}

Clock *HeroSliderState::clock() const
{
    return m_clock ? m_clock.data() : Clock::system();
}

void HeroSliderState::componentComplete()
{
    // Fills in from the screen context what the constructor was not given; a clock or palette
    // already present is kept.
    if (!m_bootstrap) {
        const ScreenContext &ctx = screenContext();
        m_bootstrap = ctx.catalogue();
        if (AppServices *services = ctx.services) {
            m_server = services->server();
            if (!m_clock)
                m_clock = services->clock();
            if (!m_palette && services->stores())
                m_palette = services->stores()->sliderPalette();
        }
    }
    attach();
}

void HeroSliderState::attach()
{
    // A second run would create more timers and double the signal connections.
    if (m_attached)
        return;
    m_attached = true;
    m_autoTimer = clock()->createTimer(this);
    m_autoTimer->setSingleShot(true);
    connect(m_autoTimer, &ClockTimer::timeout, this, &HeroSliderState::autoAdvance);
    m_fogTimer = clock()->createTimer(this);
    connect(m_fogTimer, &ClockTimer::timeout, this, &HeroSliderState::fogTick);

    // Setting the end of a stopped animation reports that end as its value: only a running
    // move moves the slider.
    connect(m_move, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        if (m_move->state() != QAbstractAnimation::Running)
            return;
        // Paced on the move's own time, so a paced move ends where and when an unpaced one
        // does: the last step is always shown.
        const int at = m_move->currentTime();
        const double position = v.toDouble();
        if (at < m_move->duration()) {
            // With an interval of 33 ms and a step shown at 100 ms, values before 133 ms are
            // skipped. The -1 set when a move starts lets its first value pass this test.
            if (m_stepIntervalMs > 0 && m_lastStepAt >= 0 && at < m_lastStepAt + m_stepIntervalMs && at >= m_lastStepAt)
                return;
            // A short move (a drag let go near its page) still shows a few steps.
            const double length = std::abs(m_move->endValue().toDouble() - m_move->startValue().toDouble());
            // With a minimum of 0.1 page, a move of 0.2 page uses 0.2 / 4 = 0.05 as its smallest
            // step, while a full-page move uses 0.1.
            if (m_stepMinPages > 0 && std::abs(position - m_position) < std::min(m_stepMinPages, length / 4))
                return;
        }
        m_lastStepAt = at;
        // Read before setPosition(), because that call can reach the fog colours and begin a
        // halfway blend itself. Such a blend has to stay for this step's frame and end with the
        // next one.
        const MoveBlend blendBefore = m_moveBlend;
        setPosition(position);
        // The cross-fade begun by an earlier step of this move ends with this one.
        if (blendBefore == MoveBlend::Halfway && m_moveBlend == MoveBlend::Halfway) {
            m_moveBlend = MoveBlend::Done;
            Q_EMIT fogFrame();
        }
    });
    connect(m_move, &QAbstractAnimation::stateChanged, this, [this](QAbstractAnimation::State now, QAbstractAnimation::State) {
        if (now == QAbstractAnimation::Running)
            m_lastStepAt = -1;
        if (now == QAbstractAnimation::Stopped) {
            // A cross-fade the move did not finish shows its new colours now.
            const bool unfinished = m_moveBlend == MoveBlend::Halfway;
            // Cleared before the signal, so that a listener reading fogColors() gets the new
            // colours and not the half mix.
            m_moveBlend = MoveBlend::None;
            if (unfinished)
                Q_EMIT fogFrame();
        }
        Q_EMIT movingChanged();
    });
    connect(m_move, &QVariantAnimation::finished, this, [this] {
        // Only an automatic move starts the next wait at its end; animateToPage() already started
        // one when its move began.
        if (m_autoMoving && !m_dragging)
            restartAutoTimer();
        m_autoMoving = false;
    });

    m_fog = new SliderFogColors(m_palette, [this](const QString &path) { return abs(path); }, this);
    connect(m_fog, &SliderFogColors::colorsChanged, this, [this](bool changed) {
        // Without previous colours there is nothing to fade from, so the first palette appears
        // directly.
        const bool blends = changed && !m_fog->previousColors().isEmpty();
        // With the drift at rest, a colour change during a move is shown as one half mix and then
        // the new colours, carried by the move's own steps. The fog clock does not have to run for
        // it. A timed cross-fade already under way takes the other path.
        if (blends && m_driftRests && moving() && m_blendStart < 0) {
            m_moveBlend = MoveBlend::Halfway;
            Q_EMIT fogFrame();
            return;
        }
        if (blends) {
            m_moveBlend = MoveBlend::None;
            // The start time must be set before updateFogClock(), which looks at it to decide
            // whether a resting fog needs its clock.
            m_blendStart = clock()->nowMs();
        }
        updateFogClock();
        // A cross-fade's start looks as the fog did: without a GPU a new picture of it would only
        // cost a frame of the whole window; its first step shows the change.
        if (!(blends && m_driftRests))
            Q_EMIT fogFrame();
    });
    connect(m_fog, &SliderFogColors::introRequested, this, [this](bool instant) {
        m_introShown = true;
        // A start of -1 means no fade-in is running, and fogOpacity() then gives 1 as soon as the
        // intro counts as shown.
        m_introStart = instant ? -1 : clock()->nowMs();
        updateFogClock();
        Q_EMIT fogChanged();
        Q_EMIT fogFrame();
    });

    if (m_bootstrap)
        connect(m_bootstrap, &AppBootstrap::changed, this, &HeroSliderState::reloadEntries);
    // Takes whatever rows the bootstrap holds already, without waiting for its next change signal.
    reloadEntries();
}

void HeroSliderState::reloadEntries()
{
    if (!m_bootstrap)
        return;
    const home_rows::HomeRows &rows = m_bootstrap->rows();
    setEntries(home_sections::prepareSliders(rows.sliders, rows.allMovies));
}

void HeroSliderState::setEntries(const QList<QJsonObject> &entries)
{
    // A bootstrap change that leaves the slides equal must not disturb the position, the wait for
    // the next move or the fog.
    if (entries == m_entries)
        return;
    const bool wasEmpty = m_entries.isEmpty();
    m_entries = entries;
    // The fog colours need the new list before the request further down, which asks for the centre
    // within it.
    if (m_fog)
        m_fog->setEntries(m_entries);
    if (m_entries.isEmpty()) {
        m_move->stop();
        if (m_autoTimer)
            m_autoTimer->stop();
    } else if (wasEmpty) {
        // Only a slider that was empty goes to the start position; a refresh of a filled one
        // leaves the user where they are.
        m_position = hero_slider::startPosition(count());
        restartAutoTimer();
    } else {
        // The position stays where it is, within the new bounds.
        m_position = std::clamp(m_position, 0.0, hero_slider::upperBound(count()));
    }
    Q_EMIT entriesChanged();
    Q_EMIT geometryChanged();
    Q_EMIT positionChanged();
    rebuildCards();
    precacheImages();
    if (m_fog)
        m_fog->request(m_position);
    updateFogClock();
    Q_EMIT fogChanged();
}

void HeroSliderState::setWidth(double w)
{
    if (w == m_geometry.width)
        return;
    m_geometry = hero_slider::geometry(w);
    Q_EMIT geometryChanged();
    rebuildCards();
    precacheImages();
}

void HeroSliderState::setDevicePixelRatio(double r)
{
    if (r == m_dpr || r <= 0)
        return;
    m_dpr = r;
    Q_EMIT geometryChanged();
    rebuildCards();
    precacheImages();
}

int HeroSliderState::backdropDecodeWidth() const
{
    // Before the first layout the card width is 0, and the largest decode width stands in for it.
    return m_geometry.cardWidth > 0 ? decodeStep(m_geometry.cardWidth * m_dpr, kBackdropDecode) : kBackdropDecode;
}

int HeroSliderState::posterDecodeWidth() const
{
    // A side width of 200 at a pixel ratio of 1 gives 200 * 1.5 = 300, rounded up to 320; at a
    // ratio of 2 the 600 is held at 480.
    return m_geometry.sideWidth > 0 ? decodeStep(m_geometry.sideWidth * kPosterGrowth * m_dpr, kCardPosterDecode)
                                    : kCardPosterDecode;
}

int HeroSliderState::currentEntry() const
{
    return m_entries.isEmpty() ? -1 : hero_slider::entryOf(hero_slider::nearestPage(m_position), count());
}

bool HeroSliderState::autoAdvancePending() const
{
    return m_autoTimer && m_autoTimer->isActive();
}

bool HeroSliderState::moving() const
{
    return m_move->state() == QAbstractAnimation::Running;
}

void HeroSliderState::setPosition(double position)
{
    position = std::clamp(position, 0.0, hero_slider::upperBound(count()));
    if (position == m_position)
        return;
    // Taken before the position changes, so that currentEntryChanged goes out only when the centre
    // passes to another entry, not on each fraction of a page.
    const int before = currentEntry();
    m_position = position;
    Q_EMIT positionChanged();
    if (currentEntry() != before)
        Q_EMIT currentEntryChanged();
    rebuildCards();
    if (m_fog)
        m_fog->request(m_position);
}

void HeroSliderState::jumpTo(double position)
{
    // A move still running would overwrite the new position at its next step.
    m_move->stop();
    setPosition(position);
}

QString HeroSliderState::abs(const QString &path) const
{
    return m_server.absoluteMediaUrl(path.trimmed());
}

QString HeroSliderState::posterUrlOf(const QJsonObject &entry) const
{
    const QString url = abs(hero_slider::posterPath(entry));
    // Failures are remembered by absolute URL, so the lookup comes after the mapping. An empty
    // result tells the cards and the precaching that there is no poster to use.
    return m_failedPosters.contains(url) ? QString() : url;
}

HeroCardRow HeroSliderState::rowFor(const hero_slider::Card &card) const
{
    HeroCardRow row;
    row.shown = true;
    row.card = card;
    row.entry = hero_slider::entryOf(card.page, count());
    // at() requires a valid index, so rows may be built only while there are entries.
    const QJsonObject &e = m_entries.at(row.entry);
    row.backdropUrl = abs(hero_slider::backdropPath(e));
    row.posterUrl = posterUrlOf(e);
    row.title = hero_slider::titleText(e);
    row.score = hero_slider::scoreText(e);
    return row;
}

void HeroSliderState::rebuildCards()
{
    if (m_geometry.width <= 0)
        return;
    std::array<HeroCardRow, kSlots> rows;
    // A page keeps the same slot for as long as it is visible, so a moving card stays in its row.
    // The double remainder keeps negative pages in range: for page -1 the inner one is -1 and the
    // result is kSlots - 1. Visible pages must span fewer than kSlots + 1 numbers, or two would
    // share a slot.
    for (const hero_slider::Card &c : hero_slider::visibleCards(m_geometry, m_position, count(), m_dpr))
        rows[size_t(((c.page % kSlots) + kSlots) % kSlots)] = rowFor(c);
    for (int s = 0; s < kSlots; ++s) {
        if (!rows[size_t(s)].shown) {
            // A hidden slot keeps its pictures, so a card coming back shows them at once.
            HeroCardRow keep = m_cards->rowAt(s);
            keep.shown = false;
            rows[size_t(s)] = keep;
        }
        m_cards->setSlot(s, rows[size_t(s)]);
    }
}

// ---- moves ----

void HeroSliderState::animateToPage(double target)
{
    if (m_entries.isEmpty())
        return;
    // The wait for the next automatic move counts from the start of this one, so a user's action
    // always gets a full interval.
    restartAutoTimer();
    const double distance = std::abs(target - m_position);
    m_autoMoving = false;
    // The old move ends before the new values go in, and the new one starts from the position
    // actually shown, so interrupting a move causes no jump.
    m_move->stop();
    m_move->setStartValue(m_position);
    m_move->setEndValue(std::clamp(target, 0.0, hero_slider::upperBound(count())));
    m_move->setDuration(hero_slider::moveDurationMs(distance));
    m_move->setEasingCurve(hero_slider::moveEasesInOut(distance) ? QEasingCurve::InOutCubic : QEasingCurve::OutCubic);
    m_move->start();
}

void HeroSliderState::setStepIntervalMs(int ms)
{
    ms = std::max(0, ms);
    if (ms == m_stepIntervalMs)
        return;
    m_stepIntervalMs = ms;
    Q_EMIT stepIntervalChanged();
}

void HeroSliderState::setStepMinPages(double pages)
{
    pages = std::clamp(pages, 0.0, 1.0);
    if (pages == m_stepMinPages)
        return;
    m_stepMinPages = pages;
    Q_EMIT stepIntervalChanged();
}

void HeroSliderState::setDriftRests(bool rests)
{
    if (rests == m_driftRests)
        return;
    m_driftRests = rests;
    // The clock's pace follows: the steps so far are taken, and it starts again at its new pace.
    if (m_fogTimer && m_fogTimer->isActive()) {
        fogTick();
        m_fogTimer->stop();
    }
    updateFogClock();
    Q_EMIT driftRestsChanged();
}

void HeroSliderState::restartAutoTimer()
{
    if (!m_autoTimer)
        return;
    m_autoTimer->stop();
    // An empty or inactive slider gets no timer; setEntries() and setActive() call this again when
    // that changes.
    if (!m_entries.isEmpty() && m_active)
        m_autoTimer->start(hero_slider::kAutoAdvanceMs);
}

void HeroSliderState::autoAdvance()
{
    if (m_dragging || m_entries.isEmpty() || !m_active) {
        restartAutoTimer();
        return;
    }
    m_move->stop();
    m_move->setStartValue(m_position);
    m_move->setEndValue(std::clamp(m_position + 1, 0.0, hero_slider::upperBound(count())));
    m_move->setDuration(hero_slider::kAutoMoveMs);
    m_move->setEasingCurve(QEasingCurve::InOutCubic);
    // Set before start(), so the finished handler knows that this move has to arm the next wait.
    m_autoMoving = true;
    m_move->start();
}

void HeroSliderState::dragStarted()
{
    m_dragging = true;
    // The finger takes over from the animation at once; otherwise both would write the position.
    m_move->stop();
    m_autoMoving = false;
    if (m_autoTimer)
        m_autoTimer->stop();
}

void HeroSliderState::dragMoved(double dx)
{
    // The spacing is 0 until the slider is laid out, and the division below needs a real one. With
    // a spacing of 300, a dx of 150 moves half a page.
    if (m_geometry.spacing <= 0)
        return;
    setPosition(m_position + dx / m_geometry.spacing);
}

void HeroSliderState::dragEnded(double velocity)
{
    m_dragging = false;
    animateToPage(hero_slider::dragEndTarget(m_position, velocity));
}

void HeroSliderState::dragCancelled()
{
    m_dragging = false;
    animateToPage(double(hero_slider::nearestPage(m_position)));
}

// Returns true when the step belongs to the slider. One at least as vertical as horizontal, such
// as dx 10 with dy -12, returns false and stays available for scrolling the page.
bool HeroSliderState::wheel(double dx, double dy)
{
    if (m_entries.isEmpty())
        return false;
    // A step inside the 300 ms gap is still the slider's: it must not scroll the page.
    if (dx == 0 || std::abs(dx) <= std::abs(dy))
        return false;
    // A result of 0 means no move is due, yet the step still counts as taken.
    if (const int direction = m_wheel.accept(dx, dy, clock()->nowMs()))
        animateToPage(hero_slider::wheelTarget(m_position, direction));
    return true;
}

void HeroSliderState::previous()
{
    // Counted from the nearest page and not from the raw position, so the target is a whole page
    // even in the middle of a move.
    animateToPage(double(hero_slider::nearestPage(m_position) - 1));
}

void HeroSliderState::next()
{
    animateToPage(double(hero_slider::nearestPage(m_position) + 1));
}

void HeroSliderState::tapDot(int dot)
{
    if (dot < 0 || dot >= count())
        return;
    animateToPage(double(hero_slider::dotTarget(m_position, dot, count())));
}

void HeroSliderState::tapCard(int slot)
{
    if (slot < 0 || slot >= kSlots)
        return;
    const HeroCardRow &row = m_cards->rowAt(slot);
    // A hidden slot keeps its last card, and its entry number may lie beyond a list that has since
    // become shorter, so both are tested before the entry is read.
    if (!row.shown || !row.card.interactive || row.entry >= count())
        return;
    // Only the centre card opens its entry; a tap on a side card brings that card to the centre.
    if (row.card.centre)
        Q_EMIT entryTapped(m_entries.at(row.entry).toVariantMap());
    else
        animateToPage(double(row.card.page));
}

void HeroSliderState::posterFailed(const QString &url)
{
    // Several cards can report the same picture, and one rebuild is enough.
    if (url.isEmpty() || m_failedPosters.contains(url))
        return;
    m_failedPosters.insert(url);
    rebuildCards();
}

// ---- images ----

void HeroSliderState::precacheImages()
{
    // The widths are known once the slider is laid out; pictures decoded for another size go.
    if (m_geometry.cardWidth <= 0)
        return;
    const int backdropWidth = backdropDecodeWidth();
    const int posterWidth = posterDecodeWidth();
    const auto current = [backdropWidth, posterWidth](const QString &key) {
        // The width follows the last '@', since the URL may contain one itself: a key ending in
        // "@320" gives 320.
        const int width = key.mid(key.lastIndexOf(QLatin1Char('@')) + 1).toInt();
        return width == backdropWidth || width == posterWidth;
    };
    // Both containers drop the old widths: the first frees the images, and the second lets pin()
    // ask again if that size returns.
    m_pinned.removeIf([&current](const auto &it) { return !current(it.key()); });
    m_precached.removeIf([&current](const QString &key) { return !current(key); });
    for (const QJsonObject &e : std::as_const(m_entries)) {
        const QString poster = posterUrlOf(e);
        const QString backdrop = abs(hero_slider::backdropPath(e));
        // The width the side cards show it at, so a card coming into view decodes nothing; a
        // card without a backdrop shows its poster in the backdrop's place.
        if (!poster.isEmpty())
            pin(poster, posterWidth);
        pin(backdrop.isEmpty() ? poster : backdrop, backdropWidth);
    }
}

void HeroSliderState::pin(const QString &url, int decodeWidth)
{
    const QString key = url + QLatin1Char('@') + QString::number(decodeWidth);
    if (!NetworkImageLoader::loadable(url) || m_precached.contains(key))
        return;
    // Recorded before the load, so a repeated call while it is under way does not ask twice. A
    // load that fails keeps its key too and is not repeated while that width stays in use.
    m_precached.insert(key);
    // Holding the decoded image keeps it alive whatever the cache evicts, for as long as the
    // slider lives (and its cards keep their size).
    NetworkImageLoader::instance()->load(QUrl(url), decodeWidth, this, [this, key](const QImage &image) {
        // The size may have changed during the load; the key is then gone, and the late image must
        // not be pinned.
        if (!image.isNull() && m_precached.contains(key))
            m_pinned.insert(key, image);
    });
}

// ---- fog ----

void HeroSliderState::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    Q_EMIT activeChanged();
    if (m_active) {
        restartAutoTimer();
    } else {
        if (m_autoTimer)
            m_autoTimer->stop();
    }
    updateFogClock();
    Q_EMIT fogChanged();
}

void HeroSliderState::checkOnScreen(double top, double height, double windowHeight)
{
    // The margin extends the window past both edges, so the fog is already running shortly before
    // the slider scrolls into view.
    const bool on = top + height > -kOnScreenMargin && top < windowHeight + kOnScreenMargin;
    if (on == m_onScreen)
        return;
    m_onScreen = on;
    updateFogClock();
    Q_EMIT fogChanged();
}

bool HeroSliderState::fogShown() const
{
    return !m_entries.isEmpty() && m_onScreen && m_introShown;
}

bool HeroSliderState::fogRunning() const
{
    return fogShown() && m_active;
}

bool HeroSliderState::fogClockWanted() const
{
    // An ordinary drift needs the clock whenever the fog runs; a resting one needs it only while a
    // cross-fade or the fade-in has a start time.
    return fogRunning() && (!m_driftRests || m_blendStart >= 0 || m_introStart >= 0);
}

bool HeroSliderState::fogTicking() const
{
    return m_fogTimer && m_fogTimer->isActive();
}

void HeroSliderState::updateFogClock()
{
    if (!m_fogTimer)
        return;
    if (fogClockWanted() && !m_fogTimer->isActive()) {
        // The phase counts from here, so the time spent stopped does not make the drift jump.
        m_phaseAt = clock()->nowMs();
        // A resting drift runs its clock for the fade-in or a cross-fade only; the cross-fade
        // steps far more coarsely than the drift.
        m_fogTimer->start(m_driftRests && m_introStart < 0 ? kRestingBlendTickMs : kFogTickMs);
    } else if (!fogClockWanted() && m_fogTimer->isActive()) {
        // One last step takes in the time since the previous tick before the clock stops.
        fogTick();
        m_fogTimer->stop();
    }
}

void HeroSliderState::fogTick()
{
    const qint64 now = clock()->nowMs();
    // From 0.9, a quarter of the period leads to 1.15, which wraps to 0.15. A clock that went
    // backwards adds nothing instead of turning the phase back.
    m_phase = std::fmod(m_phase + double(std::max<qint64>(0, now - m_phaseAt)) / double(kPhaseMs), 1.0);
    m_phaseAt = now;
    // Clearing the start makes fogColors() return the plain new colours, so this happens before
    // fogFrame() asks for the picture.
    if (m_blendStart >= 0 && now - m_blendStart >= (m_driftRests ? kRestingBlendMs : kBlendMs))
        m_blendStart = -1;
    if (m_introStart >= 0 && now - m_introStart >= kIntroMs)
        m_introStart = -1;
    Q_EMIT fogFrame();
    // A resting drift: the cross-fade or the fade-in has just ended, and with it the steps.
    if (m_driftRests && m_fogTimer && m_fogTimer->isActive() && !fogClockWanted())
        m_fogTimer->stop();
}

double HeroSliderState::blendProgress() const
{
    const qint64 length = m_driftRests ? kRestingBlendMs : kBlendMs;
    // Meaningful only while m_blendStart is set; both callers test that first.
    return easeInOut(double(clock()->nowMs() - m_blendStart) / double(length));
}

double HeroSliderState::fogPhase() const
{
    // The phase changes only in fogTick(), so reads between two ticks agree with each other.
    return m_phase;
}

double HeroSliderState::fogOpacity() const
{
    if (!m_introShown)
        return 0;
    if (m_introStart < 0)
        return 1;
    // Half of the intro time already gives 1 - 0.5³ = 0.875, so the fog appears quickly and
    // settles slowly.
    const double t = std::clamp(double(clock()->nowMs() - m_introStart) / double(kIntroMs), 0.0, 1.0);
    return QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t);
}

QList<QColor> HeroSliderState::fogColors() const
{
    // The default colours serve until a pass has found a palette, so the fog has colours to draw
    // from the start.
    const QList<QColor> current = m_fog && !m_fog->colors().isEmpty() ? m_fog->colors() : slider_fog::defaultColors();
    // The halfway blend is tested first because it has no start time and would otherwise look like
    // no blend at all.
    if (m_fog && m_moveBlend == MoveBlend::Halfway)
        return slider_fog::crossFade(m_fog->previousColors(), current, 0.5);
    if (!m_fog || m_blendStart < 0)
        return current;
    return slider_fog::crossFade(m_fog->previousColors(), current, blendProgress());
}

QList<QColor> HeroSliderState::fogRegionColors() const
{
    if (!m_fog)
        return {};
    QList<QColor> regions = m_fog->regionColors();
    if (m_moveBlend == MoveBlend::Halfway) {
        regions = slider_fog::crossFade(m_fog->previousRegionColors(), regions, 0.5);
    } else if (m_blendStart >= 0) {
        regions = slider_fog::crossFade(m_fog->previousRegionColors(), regions, blendProgress());
    }
    // Fewer than two region colours are reported as none, so a reader gets either an empty list or
    // at least two.
    return regions.size() >= 2 ? regions : QList<QColor>{};
}
