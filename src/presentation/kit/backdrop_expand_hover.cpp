#include "backdrop_expand_hover.h"

#include "premium_widgets.h"
#include "row_scroll.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QQuickWindow>
#include <QWindow>

#include <QCoroSignal>

Q_LOGGING_CATEGORY(lcHover, "nivra.kit.hover")

// ---- HoverSummary ----

HoverSummary *HoverSummary::instance()
{
    static HoverSummary *s = new HoverSummary();
    return s;
}

void HoverSummary::reset()
{
    m_cache.clear();
    m_tried.clear();
}

QString HoverSummary::of(const QVariantMap &movie) const
{
    const int id = movie.value(QStringLiteral("id")).toInt();
    const QString cached = m_cache.value(id).trimmed();
    if (!cached.isEmpty())
        return cached;
    const QString description = movie.value(QStringLiteral("description")).toString().trimmed();
    if (!description.isEmpty())
        return description;
    return movie.value(QStringLiteral("summary")).toString().trimmed();
}

QCoro::Task<> HoverSummary::fetchIfNeeded(QVariantMap movie)
{
    const int id = movie.value(QStringLiteral("id")).toInt();
    if (id <= 0 || m_cache.contains(id) || m_tried.contains(id)
        || !movie.value(QStringLiteral("description")).toString().trimmed().isEmpty())
        co_return;
    m_tried.insert(id);
    if (!m_fetcher)
        co_return;
    try {
        const QString text = co_await m_fetcher(id);
        m_cache.insert(id, text.trimmed());
    } catch (...) {
        // The title's own texts stay; the title is not asked for again in this process.
        qCDebug(lcHover) << "summary fetch failed for title" << id;
    }
}

// ---- HoverDrag ----

HoverDrag *HoverDrag::instance()
{
    static HoverDrag *d = new HoverDrag();
    return d;
}

void HoverDrag::install()
{
    if (m_installed || !QCoreApplication::instance())
        return;
    m_installed = true;
    QCoreApplication::instance()->installEventFilter(this);
}

void HoverDrag::registerCard(BackdropExpandController *c)
{
    install();
    m_live.append(c);
}

void HoverDrag::unregisterCard(BackdropExpandController *c)
{
    m_live.removeIf([c](const QPointer<BackdropExpandController> &p) { return !p || p == c; });
}

bool HoverDrag::eventFilter(QObject *watched, QEvent *event)
{
    // Events reach the window first and its items after; only the window's copy counts.
    if (!watched->isWindowType())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin:
        pointerPressed();
        break;
    case QEvent::MouseButtonRelease:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        pointerReleased();
        break;
    default:
        break;
    }
    return false;
}

void HoverDrag::pointerPressed()
{
    ++m_down;
}

void HoverDrag::pointerReleased()
{
    if (m_down > 0)
        --m_down;
    if (m_down != 0)
        return;
    const auto live = m_live;
    for (const auto &c : live) {
        if (c && c->card() && c->card()->window() && c->hovered() && !c->completed() && m_down == 0)
            c->enter();
    }
}

// ---- RowHoverSync ----

QList<RowHoverSync *> RowHoverSync::s_live;

RowHoverSync::RowHoverSync(QQuickItem *flickable, qreal anchor)
    : m_flick(flickable)
    , m_anchor(anchor)
{
    m_glideTimer.setSingleShot(true);
    m_glideTimer.setInterval(16);
    connect(&m_glideTimer, &QTimer::timeout, this, &RowHoverSync::glideStep);
    // Rows are lists and Flickables, whose headers are private: their notifier by name.
    if (flickable)
        connect(flickable, SIGNAL(contentXChanged()), this, SLOT(offsetChanged()));
    s_live.append(this);
}

qreal RowHoverSync::offset(QQuickItem *f) { return f ? f->property("contentX").toReal() : 0; }
// The margins count: a row's last card or tile stands inside its lead margin.
qreal RowHoverSync::minExtent(QQuickItem *f) { return row_scroll::minOffset(f); }
qreal RowHoverSync::maxExtent(QQuickItem *f) { return row_scroll::maxOffset(f); }
bool RowHoverSync::hasExtents(QQuickItem *f)
{
    return f && f->width() > 0 && f->property("contentWidth").toReal() >= 0;
}
bool RowHoverSync::jumpTo(QQuickItem *f, qreal offset)
{
    return f && f->setProperty("contentX", offset);
}

RowHoverSync *RowHoverSync::liveFor(QQuickItem *flickable)
{
    for (RowHoverSync *s : std::as_const(s_live)) {
        if (!s->m_destroyed && s->m_flick == flickable)
            return s;
    }
    return nullptr;
}

RowHoverSync *RowHoverSync::join(BackdropExpandController *card, QQuickItem *flickable)
{
    if (!flickable)
        return nullptr;
    RowHoverSync *sync = liveFor(flickable);
    if (!sync)
        sync = new RowHoverSync(flickable, offset(flickable));
    else if (sync->m_gliding)
        sync->stopGlide();
    sync->m_cards.insert(card);
    sync->m_lastPixels = offset(flickable);
    sync->tick();
    return sync;
}

void RowHoverSync::followUser(QQuickItem *flickable)
{
    if (RowHoverSync *sync = liveFor(flickable))
        sync->adoptOffset();
}

void RowHoverSync::offsetChanged()
{
    // A drag or a flick moves the row with `moving` set; the list's own shifts as cards change
    // width come without it, and tick() undoes them.
    if (m_writing || m_destroyed || !m_flick || !m_flick->property("moving").toBool())
        return;
    adoptOffset();
}

void RowHoverSync::adoptOffset()
{
    if (m_destroyed)
        return;
    if (m_gliding) {
        // The user took the row on its way home: it stays with them.
        stopGlide();
        if (m_cards.isEmpty()) {
            destroySync();
            return;
        }
    }
    m_anchor = offset(m_flick);
    m_lastPixels = m_anchor;
}

bool RowHoverSync::write(qreal offset)
{
    m_writing = true;
    const bool done = jumpTo(m_flick, offset);
    m_writing = false;
    return done;
}

void RowHoverSync::tick()
{
    if (m_destroyed || m_gliding || m_cards.isEmpty() || HoverDrag::instance()->pointersDown() > 0 || !hasExtents(m_flick))
        return;
    const qreal now = offset(m_flick);
    if (m_lastPixels >= 0 && std::abs(now - m_lastPixels) > 1.5) {
        // The user scrolled the row meanwhile: follow.
        const qreal d = now - m_lastPixels;
        m_anchor += d;
        m_lastPixels += d;
    }
    const qreal target = std::clamp(m_anchor, minExtent(m_flick), maxExtent(m_flick));
    if (std::abs(target - now) >= 0.5) {
        if (!write(target)) {
            destroySync();
            return;
        }
        m_lastPixels = target;
    } else {
        m_lastPixels = now;
    }
}

void RowHoverSync::leaveCard(BackdropExpandController *card)
{
    if (m_destroyed)
        return;
    m_cards.remove(card);
    if (!m_cards.isEmpty())
        return;
    if (HoverDrag::instance()->pointersDown() > 0) {
        destroySync();
        return;
    }
    if (hasExtents(m_flick) && std::abs(offset(m_flick) - m_anchor) > 0.5)
        glideHome();
    else
        destroySync();
}

void RowHoverSync::glideHome()
{
    m_gliding = true;
    m_glideStart = offset(m_flick);
    m_glideClock.start();
    glideStep();
}

void RowHoverSync::glideStep()
{
    if (m_destroyed || !hasExtents(m_flick) || HoverDrag::instance()->pointersDown() > 0) {
        destroySync();
        return;
    }
    const qreal k = std::clamp<qreal>(m_glideClock.elapsed() / 260.0, 0, 1);
    const qreal pos = std::clamp(m_glideStart + (m_anchor - m_glideStart) * Kit::easeOutCubic(k), minExtent(m_flick),
                                 maxExtent(m_flick));
    if (!write(pos)) {
        destroySync();
        return;
    }
    m_lastPixels = pos;
    if (k >= 1)
        destroySync();
    else
        m_glideTimer.start();
}

void RowHoverSync::stopGlide()
{
    m_gliding = false;
    m_glideTimer.stop();
}

void RowHoverSync::destroySync()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    m_glideTimer.stop();
    s_live.removeAll(this);
    deleteLater();
}

// ---- BackdropExpandController ----

BackdropExpandController::BackdropExpandController(QObject *parent)
    : QObject(parent)
{
    m_ctrl.setStartValue(0.0);
    m_ctrl.setEndValue(1.0);
    connect(&m_ctrl, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        if (!m_restarting)
            onValue(v.toReal());
    });
    HoverDrag::instance()->registerCard(this);
}

BackdropExpandController::~BackdropExpandController()
{
    HoverDrag::instance()->unregisterCard(this);
    if (m_sync)
        m_sync->leaveCard(this);
}

void BackdropExpandController::setCard(QQuickItem *card)
{
    if (m_card == card)
        return;
    m_card = card;
    Q_EMIT cardChanged();
}

void BackdropExpandController::setMovie(const QVariantMap &m)
{
    m_movie = m;
    Q_EMIT movieChanged();
    Q_EMIT summaryChanged();
}

QQuickItem *BackdropExpandController::measureRow() const
{
    for (QQuickItem *p = m_card ? m_card->parentItem() : nullptr; p; p = p->parentItem()) {
        if (p->inherits("QQuickFlickable")) {
            const QVariant orientation = p->property("orientation");
            const int dir = p->property("flickableDirection").toInt();
            const bool horizontal = orientation.isValid() ? orientation.toInt() == Qt::Horizontal : dir == 1;
            return horizontal && p->window() ? p : nullptr;
        }
    }
    return nullptr;
}

void BackdropExpandController::enter()
{
    if (!m_hovered) {
        m_hovered = true;
        Q_EMIT hoveredChanged();
    }
    QCoro::connect(maybeFetchSummary(), this, [] {});
    if (HoverDrag::instance()->pointersDown() > 0)
        return;
    m_sync = RowHoverSync::join(this, measureRow());
    run(true);
}

void BackdropExpandController::exit()
{
    if (m_hovered) {
        m_hovered = false;
        Q_EMIT hoveredChanged();
    }
    run(false);
}

void BackdropExpandController::run(bool forward)
{
    m_ctrl.stop();
    m_forward = forward;
    const qreal target = forward ? 1.0 : 0.0;
    const qreal distance = std::abs(target - m_value);
    if (distance <= 0) {
        onValue(m_value);
        return;
    }
    // A stopped animation gives the value its new range has at the time the last run ended (the
    // far end): a card turned back would jump to it for a moment, and one shrinking from full
    // width would be taken for shrunk and leave its row's sync before it has moved.
    m_restarting = true;
    m_ctrl.setStartValue(m_value);
    m_ctrl.setEndValue(target);
    m_ctrl.setDuration(std::max(1, int(std::round(distance * (forward ? kForwardMs : kReverseMs)))));
    m_restarting = false;
    m_ctrl.start();
}

void BackdropExpandController::onValue(qreal v)
{
    m_value = std::clamp<qreal>(v, 0, 1);
    const qreal t = m_forward ? Kit::easeOutCubic(m_value) : Kit::easeInOutCubic(m_value);
    if (t != m_t) {
        m_t = t;
        Q_EMIT tChanged();
        // The row makes room for the new width now, in the same turn: a frame drawn between the
        // width and the row's layout tests the pointer against a card that is not in its place
        // (on a busy machine a late frame widens the card most of the way in one step, and the
        // pointer is then outside it and it shrinks back).
        row_scroll::layOutNow(measureRow());
    }
    if (m_sync)
        m_sync->tick();
    if (m_value <= 0 && !m_forward) {
        if (m_sync)
            m_sync->leaveCard(this);
        m_sync = nullptr;
    }
}

QCoro::Task<> BackdropExpandController::maybeFetchSummary()
{
    QPointer<BackdropExpandController> self(this);
    co_await HoverSummary::instance()->fetchIfNeeded(m_movie);
    if (!self || !self->m_card || !self->m_card->window() || self->m_value <= 0)
        co_return;
    if (!HoverSummary::instance()->of(self->m_movie).isEmpty())
        Q_EMIT self->summaryChanged();
}
