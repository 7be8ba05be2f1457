#include "journey_support.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQuickItem>
#include <QSet>
#include <QTest>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace nivra::test::journey {

namespace {

// An item that has not moved for this long has come to rest.
constexpr int kRestMs = 150;
// What still counts as not moving: a hovered card sways by a pixel or two, for as long as the
// pointer stays on it, and is at rest for a click or a picture all the same.
constexpr qreal kRestDriftPx = 1.5;

bool movedFrom(const QRectF &from, const QRectF &now)
{
    return std::abs(now.left() - from.left()) > kRestDriftPx || std::abs(now.top() - from.top()) > kRestDriftPx
        || std::abs(now.right() - from.right()) > kRestDriftPx || std::abs(now.bottom() - from.bottom()) > kRestDriftPx;
}

// Wheel and drag events carry their time: a flickable reads the pace of the turns and moves
// from it. The clock's own time, or `step` ms after the last event when that is later (a drag's
// moves a frame apart need no real time to pass between them).
ulong eventTime(ulong step = 1)
{
    static QElapsedTimer clock;
    static ulong last = 0;
    if (!clock.isValid())
        clock.start();
    last = std::max(last + step, ulong(clock.elapsed()) + 1);
    return last;
}

void sendMouse(QQuickWindow *window, QEvent::Type type, QPoint at, Qt::MouseButtons held, ulong time)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, at, window->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    event.setTimestamp(time);
    QGuiApplication::sendEvent(window, &event);
}

QPoint scenePoint(QQuickItem *item, QPointF at)
{
    return item->mapToScene(at).toPoint();
}

} // namespace

QString mediaFolder(QString *why)
{
    // The journeys play the clips the README's demo plays: ten-minute episodes (long enough to
    // resume, big enough to pass for a real download) and a film of over twenty minutes.
    const QDir sample(QStringLiteral(NIVRA_SAMPLE_MEDIA_DIR));
    const QStringList clips{QStringLiteral("feature.mp4"), QStringLiteral("episode.mp4"), QStringLiteral("dual-audio.mkv"),
                            QStringLiteral("reel-1.mp4"), QStringLiteral("reel-2.mp4"), QStringLiteral("reel-3.mp4")};
    for (const QString &clip : clips) {
        if (QFileInfo(sample.filePath(clip)).size() <= 0) {
            *why = QStringLiteral("the sample clips are missing (scripts/make-sample-media.sh)");
            return {};
        }
    }
    return sample.absolutePath();
}

std::unique_ptr<DevServerFixture> journeyServer(QString *why)
{
    devserver::DevServer::Options options;
    options.mediaDir = mediaFolder(why);
    if (options.mediaDir.isEmpty())
        return nullptr;
    return std::make_unique<DevServerFixture>(options);
}

Shots::Shots(const QString &journey)
    : m_dir((qEnvironmentVariableIsSet("NIVRA_JOURNEY_SHOTS") ? qEnvironmentVariable("NIVRA_JOURNEY_SHOTS")
                                                                : QStringLiteral(NIVRA_JOURNEY_SHOTS_DIR))
            + QLatin1Char('/') + journey)
{
    // NIVRA_JOURNEY_SHOTS: a folder of one's own, for copies of a journey run side by side.
    QDir old(m_dir);
    for (const QString &png : old.entryList({QStringLiteral("*.png")}, QDir::Files))
        old.remove(png);
    QDir().mkpath(m_dir);
}

bool Shots::take(QQuickWindow *window, const QString &step)
{
    ++m_count;
    const QImage image = window->grabWindow();
    if (image.isNull())
        return false;
    return image.save(QDir(m_dir).filePath(QStringLiteral("%1-%2.png").arg(m_count, 2, 10, QLatin1Char('0')).arg(step)));
}

bool isShown(const QQuickItem *item)
{
    if (!item || !item->window() || item->width() <= 0 || item->height() <= 0)
        return false;
    // A live card hidden behind its still picture is not drawn, but its picture is: what counts
    // then is whether the picture's holder is shown.
    const QQuickItem *drawn = item;
    for (const QQuickItem *i = item; i; i = i->parentItem()) {
        if (i->property("shownAsPicture").toBool())
            drawn = i->parentItem();
    }
    if (!drawn || !drawn->isVisible())
        return false;
    for (const QQuickItem *i = drawn; i; i = i->parentItem()) {
        if (i->opacity() <= 0.01)
            return false;
    }
    const QRectF inScene = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    const QRectF windowRect(0, 0, item->window()->width(), item->window()->height());
    return inScene.intersects(windowRect);
}

QQuickItem *shown(QObject *root, const QString &name)
{
    const auto items = itemsNamed(root, name);
    for (QQuickItem *item : items) {
        if (isShown(item))
            return item;
    }
    return nullptr;
}

QQuickItem *waitShown(QQuickWindow *window, const QString &name, int timeoutMs, QObject *root)
{
    QPointer<QObject> from(root ? root : window->contentItem());
    QElapsedTimer waited;
    waited.start();
    bool seen = false;
    while (waited.elapsed() < timeoutMs && from) {
        QQuickItem *item = nullptr;
        if (!QTest::qWaitFor([&] { return from && (item = shown(from, name)) != nullptr; }, int(timeoutMs - waited.elapsed())))
            break;
        seen = true;
        // Then until it has come to rest: a page sliding in is pressed, and pictured, where it
        // stops. An item replaced meanwhile is looked for again.
        QPointer<QQuickItem> guard(item);
        QRectF last;
        QElapsedTimer still;
        still.start();
        (void)QTest::qWaitFor([&] {
            if (!guard || !isShown(guard))
                return true;
            const QRectF now = guard->mapRectToScene(QRectF(0, 0, guard->width(), guard->height()));
            if (movedFrom(last, now)) {
                last = now;
                still.restart();
            }
            return still.elapsed() >= kRestMs;
        }, qMax(1000, int(timeoutMs - waited.elapsed())));
        if (guard && isShown(guard) && still.elapsed() >= kRestMs)
            return guard;
    }
    if (seen)
        qWarning().noquote() << "journey:" << name << "was shown but did not come to rest in time";
    else
        qWarning().noquote() << "journey: nothing named" << name << "was shown in time";
    return nullptr;
}

namespace {
// The centre of the part of the item that lies inside the window (a card may reach past its edge).
QPointF visibleCentre(QQuickWindow *window, QQuickItem *item)
{
    const QRectF inScene = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()))
                               .intersected(QRectF(0, 0, window->width(), window->height()));
    return inScene.center();
}

// The first view around the item that is still moving its content (a flick, a wheel's glide,
// the return from an overshoot): a press there stops the motion and never reaches the item.
const QQuickItem *movingAround(const QQuickItem *item)
{
    for (const QQuickItem *i = item; i; i = i->parentItem()) {
        if (i->property("moving").toBool())
            return i;
    }
    return nullptr;
}

// Waits until the item has not moved or changed size for a while and no view around it is
// still moving (or the item is gone). "A while" counts frames as well as time: on a busy machine
// the frames of an animation (a card widening under the pointer, its row holding its place) come
// further apart than any fixed rest, so a place is taken as final only once two frames have shown
// it unchanged; with nothing animating no frame comes, and a longer quiet time stands in.
void waitAtRest(QQuickItem *item, int timeoutMs)
{
    constexpr int kQuietMs = 600;
    QPointer<QQuickItem> guard(item);
    int frames = 0;
    QMetaObject::Connection counting;
    if (QQuickWindow *window = item ? item->window() : nullptr)
        counting = QObject::connect(window, &QQuickWindow::frameSwapped, [&frames] { ++frames; });
    QRectF last;
    QElapsedTimer still;
    still.start();
    (void)QTest::qWaitFor([&] {
        if (!guard)
            return true;
        const QRectF now = guard->mapRectToScene(QRectF(0, 0, guard->width(), guard->height()));
        if (movedFrom(last, now) || movingAround(guard)) {
            last = now;
            still.restart();
            frames = 0;
        }
        return (still.elapsed() >= kRestMs && frames >= 2) || still.elapsed() >= kQuietMs;
    }, timeoutMs);
    QObject::disconnect(counting);
}
} // namespace

namespace {
// The last click, as a failure describes it.
QString lastClick;
} // namespace

void click(QQuickWindow *window, QQuickItem *item)
{
    // As a person does: the pointer goes there first, what it wakes (a card widening under
    // it) settles, then the button goes down and up at the same place.
    QPointer<QQuickItem> guard(item);
    QTest::mouseMove(window, visibleCentre(window, item).toPoint());
    waitAtRest(item, kStepTimeoutMs);
    if (!guard)
        return;
    if (const QQuickItem *moving = movingAround(guard))
        qWarning().noquote() << "journey: clicked" << guard->objectName() << "while" << moving->objectName() << "was still moving";
    const QRectF box = guard->mapRectToScene(QRectF(0, 0, guard->width(), guard->height()));
    if (!box.intersects(QRectF(0, 0, window->width(), window->height()))) {
        qWarning().noquote() << "journey:" << guard->objectName() << "was not in the window to be clicked:" << box;
        return;
    }
    const QPoint p = visibleCentre(window, item).toPoint();
    lastClick = QStringLiteral("%1 at %2,%3 while it stood at %4,%5 %6x%7")
                    .arg(guard->objectName())
                    .arg(p.x())
                    .arg(p.y())
                    .arg(box.x())
                    .arg(box.y())
                    .arg(box.width())
                    .arg(box.height());
    QTest::mouseMove(window, p);
    QTest::mouseClick(window, Qt::LeftButton, {}, p);
}

void clickAt(QQuickWindow *window, QQuickItem *item, QPointF at)
{
    const QPoint p = scenePoint(item, at);
    QTest::mouseMove(window, p);
    QTest::mouseClick(window, Qt::LeftButton, {}, p);
}

void hover(QQuickWindow *window, QQuickItem *item)
{
    QTest::mouseMove(window, scenePoint(item, QPointF(item->width() / 2, item->height() / 2)));
}

void type(QQuickWindow *window, const QString &text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, window, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

bool typeInto(QQuickWindow *window, QQuickItem *field, const QString &text)
{
    click(window, field);
    if (QTest::qWaitFor([field] { return field->hasActiveFocus(); }, 5000)) {
        type(window, text);
        return true;
    }
    QQuickItem *focus = window->activeFocusItem();
    qWarning().noquote() << "the field did not take the keyboard; it has:" << (focus ? focus->metaObject()->className() : "nothing")
                         << (focus ? focus->objectName() : QString()) << "field shown:" << isShown(field) << "enabled:" << field->isEnabled()
                         << "at" << field->mapRectToScene(QRectF(0, 0, field->width(), field->height()));
    return false;
}

bool scrollIntoView(QQuickWindow *window, QQuickItem *flickable, QQuickItem *target)
{
    const auto inView = [&] {
        const QRectF f = flickable->mapRectToScene(QRectF(0, 0, flickable->width(), flickable->height()));
        const QRectF t = target->mapRectToScene(QRectF(0, 0, target->width(), target->height()));
        return f.contains(t) || (t.height() > f.height() && t.top() >= f.top() && t.top() < f.center().y());
    };
    const QPointF over = flickable->mapToScene(QPointF(flickable->width() / 2, flickable->height() / 2));
    for (int turn = 0; turn < 200 && !inView(); ++turn) {
        const QRectF f = flickable->mapRectToScene(QRectF(0, 0, flickable->width(), flickable->height()));
        const QRectF t = target->mapRectToScene(QRectF(0, 0, target->width(), target->height()));
        const int notch = t.top() < f.top() ? 120 : -120;
        const qreal before = flickable->property("contentY").toReal();
        QWheelEvent wheel(over, window->mapToGlobal(over), QPoint(), QPoint(0, notch), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        wheel.setTimestamp(eventTime());
        QGuiApplication::sendEvent(window, &wheel);
        // The wheel moves the content at once or over a short animation: wait for the move.
        if (!QTest::qWaitFor([&] { return flickable->property("contentY").toReal() != before; }, 2000))
            return inView();
        (void)QTest::qWaitFor([&] { return !flickable->property("moving").toBool(); }, 5000);
    }
    return inView();
}

bool scrollUntilShown(QQuickWindow *window, QQuickItem *flickable, QQuickItem *root, const QString &name)
{
    const QPointF over = flickable->mapToScene(QPointF(flickable->width() / 2, flickable->height() / 2));
    for (int turn = 0; turn < 200; ++turn) {
        QQuickItem *target = shown(root, name);
        if (target) {
            const QRectF f = flickable->mapRectToScene(QRectF(0, 0, flickable->width(), flickable->height()));
            const QRectF t = target->mapRectToScene(QRectF(0, 0, target->width(), target->height()));
            if (f.contains(t))
                return true;
        }
        const QRectF f = flickable->mapRectToScene(QRectF(0, 0, flickable->width(), flickable->height()));
        const QRectF r = root->mapRectToScene(QRectF(0, 0, root->width(), root->height()));
        // Up when what is looked for lies above the viewport, else down.
        QQuickItem *built = target ? target : itemsNamed(root, name).value(0);
        const bool up = built ? built->mapToScene(QPointF()).y() < f.top() : r.bottom() < f.top();
        const int notch = up ? 120 : -120;
        const qreal before = flickable->property("contentY").toReal();
        QWheelEvent wheel(over, window->mapToGlobal(over), QPoint(), QPoint(0, notch), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        wheel.setTimestamp(eventTime());
        QGuiApplication::sendEvent(window, &wheel);
        if (!QTest::qWaitFor([&] { return flickable->property("contentY").toReal() != before; }, 2000))
            break;
        // The wheel flicks: let the content come to rest before looking again.
        (void)QTest::qWaitFor([&] { return !flickable->property("moving").toBool(); }, 5000);
    }
    return waitShown(window, name, 2000, root) != nullptr;
}

void dragBy(QQuickWindow *window, QPoint from, int dx, int steps)
{
    sendMouse(window, QEvent::MouseMove, from, Qt::NoButton, eventTime(16));
    sendMouse(window, QEvent::MouseButtonPress, from, Qt::LeftButton, eventTime(16));
    QPoint at = from;
    for (int i = 1; i <= steps; ++i) {
        at.setX(from.x() + dx * i / steps);
        sendMouse(window, QEvent::MouseMove, at, Qt::LeftButton, eventTime(16));
    }
    // Held still before it is let go: the row stops where the drag leaves it.
    sendMouse(window, QEvent::MouseButtonRelease, at, Qt::NoButton, eventTime(300));
}

bool dragRowUntilShown(QQuickWindow *window, QQuickItem *row, QQuickItem *target)
{
    const QRectF windowBox(0, 0, window->width(), window->height());
    const auto box = [](QQuickItem *item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); };
    const auto inView = [&] { return box(row).intersected(windowBox).contains(box(target)); };
    for (int turn = 0; turn < 30 && !inView(); ++turn) {
        const QRectF seen = box(row).intersected(windowBox);
        // Towards the target: a drag to the right brings in what lies to the left.
        const int dx = box(target).center().x() < seen.center().x() ? 400 : -400;
        const QPoint from(int(seen.center().x() - dx / 2), int(seen.center().y()));
        const qreal before = row->property("contentX").toReal();
        dragBy(window, from, dx);
        (void)QTest::qWaitFor([&] { return !row->property("moving").toBool(); }, kStepTimeoutMs);
        if (row->property("contentX").toReal() == before)
            break;
    }
    return inView();
}

double litShare(const QImage &image, QRect area)
{
    const QImage img = image.convertToFormat(QImage::Format_RGB32);
    const QRect r = area.isNull() ? img.rect() : area.intersected(img.rect());
    if (r.isEmpty())
        return 0;
    qint64 lit = 0;
    qint64 all = 0;
    for (int y = r.top(); y <= r.bottom(); y += 2) {
        const auto *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = r.left(); x <= r.right(); x += 2) {
            ++all;
            if (qGray(line[x]) > 40)
                ++lit;
        }
    }
    return all ? double(lit) / double(all) : 0;
}

QString textOf(const QQuickItem *item)
{
    return item ? item->property("text").toString() : QString();
}

bool signInThroughTheForms(QQuickWindow *window, Shots &shots, const QString &user, const QString &password,
                           bool expectOnboarding)
{
    if (!waitShown(window, QStringLiteral("splashPage"), kStepTimeoutMs))
        return false;
    shots.take(window, QStringLiteral("splash"));
    if (expectOnboarding) {
        QQuickItem *skip = waitShown(window, QStringLiteral("onboardingSkip"), kStepTimeoutMs);
        if (!skip)
            return false;
        shots.take(window, QStringLiteral("onboarding"));
        click(window, skip);
    }
    QQuickItem *identifier = waitShown(window, QStringLiteral("loginIdentifierInput"), kStepTimeoutMs);
    if (!identifier)
        return false;
    // A remembered user name is already there: keep it.
    if (textOf(identifier) != user && !typeInto(window, identifier, user))
        return false;
    QQuickItem *passwordField = shown(window->contentItem(), QStringLiteral("loginPasswordInput"));
    if (!passwordField || !typeInto(window, passwordField, password))
        return false;
    shots.take(window, QStringLiteral("login-filled"));
    QQuickItem *button = shown(window->contentItem(), QStringLiteral("loginButton"));
    if (!button)
        return false;
    click(window, button);
    // The home tab shows its header once the feed is in.
    if (!waitShown(window, QStringLiteral("homeHeaderName"), kStepTimeoutMs))
        return false;
    return true;
}

QString openBestSeriesEpisodes(QQuickWindow *window, Shots &shots)
{
    // How long the home tab may take to build a section below its first screen: it builds them
    // in the background, one at a time and a piece per frame, which on a busy machine (every core
    // taken by other work) takes well over a step's time.
    constexpr int kSectionBuiltTimeoutMs = 90000;
    QQuickItem *scroll = waitShown(window, QStringLiteral("home_scroll"));
    if (!scroll)
        return {};
    // What moved the feed while the journey looked for the card: every change of its scroll
    // place or height, said when the card is not found.
    QStringList moves;
    QElapsedTimer since;
    since.start();
    QPointer<QQuickItem> watched(scroll);
    QTimer tracer;
    QObject::connect(&tracer, &QTimer::timeout, [&, lastY = -1.0, lastH = -1.0]() mutable {
        if (!watched)
            return;
        const qreal y = watched->property("contentY").toReal();
        const qreal h = watched->property("contentHeight").toReal();
        if (y != lastY || h != lastH)
            moves << QStringLiteral("%1 ms: y %2 h %3").arg(since.elapsed()).arg(y).arg(h);
        lastY = y;
        lastH = h;
    });
    tracer.start(5);
    const auto sayMoves = [&] { qWarning().noquote() << "journey: the feed's moves:" << moves.join(QStringLiteral("; ")); };
    // The section's row is built in the background after the first screen's.
    QQuickItem *section = nullptr;
    if (!QTest::qWaitFor([&] { return (section = itemsNamed(scroll, QStringLiteral("home_best_series_row")).value(0)); },
                         kSectionBuiltTimeoutMs)) {
        qWarning("journey: the home tab has no best-series section");
        return {};
    }
    if (!scrollUntilShown(window, scroll, section, QStringLiteral("homeRowCard0"))) {
        qWarning("journey: the best series row did not come into view");
        sayMoves();
        shots.take(window, QStringLiteral("failed-no-best-series-row"));
        return {};
    }
    // Its cards too are built a few per frame.
    QQuickItem *card = waitShown(window, QStringLiteral("homeRowCard0"), kSectionBuiltTimeoutMs, section);
    if (!card) {
        // What the window showed instead: the card's place, whether it was still moving.
        sayMoves();
        shots.take(window, QStringLiteral("failed-no-best-series-card"));
        return {};
    }
    tracer.stop();
    shots.take(window, QStringLiteral("home-best-series"));
    const QRectF cardBox = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
    // As a person does: the pointer rests on the card, which widens under it, and the click
    // comes once it has opened out (a press while it widens and its row holds its place may be
    // let go over another spot of the row).
    hover(window, card);
    (void)QTest::qWaitFor([card = QPointer<QQuickItem>(card)] { return !card || card->property("t").toReal() >= 1; },
                          kStepTimeoutMs);
    click(window, card);

    QQuickItem *name = waitShown(window, QStringLiteral("titleName"));
    QQuickItem *episodes = waitShown(window, QStringLiteral("episodesButton"));
    if (!name || !episodes) {
        qWarning().noquote() << "journey: the card found at" << cardBox << "opened no title page; clicked" << lastClick;
        sayMoves();
        shots.take(window, QStringLiteral("failed-no-title-page"));
        return {};
    }
    (void)QTest::qWaitFor([name] { return !textOf(name).isEmpty(); }, kStepTimeoutMs);
    shots.take(window, QStringLiteral("series-page"));
    QString seriesName = textOf(name);
    if (seriesName.isEmpty())
        qWarning("journey: the title page shows no name");
    // Its other name (the original title) on the line below, when it shows one.
    if (QQuickItem *second = shown(window->contentItem(), QStringLiteral("titleSecondName")); second && !seriesName.isEmpty())
        seriesName += QLatin1Char('\n') + textOf(second);
    click(window, episodes);
    if (!waitShown(window, QStringLiteral("episodeCard_0"))) {
        shots.take(window, QStringLiteral("failed-no-episodes"));
        return {};
    }
    shots.take(window, QStringLiteral("watch-page"));
    return seriesName;
}

bool pickFirstLink(QQuickWindow *window, Shots &shots, int episodeRow, bool download)
{
    QQuickItem *episodeCard = waitShown(window, QStringLiteral("episodeCard_%1").arg(episodeRow));
    if (!episodeCard)
        return false;
    QQuickItem *button = shown(episodeCard, download ? QStringLiteral("episodeDownload") : QStringLiteral("episodeWatch"));
    if (!button)
        return false;
    click(window, button);
    QQuickItem *link = waitShown(window, QStringLiteral("linkRow0"));
    if (!link)
        return false;
    click(window, link);
    shots.take(window, download ? QStringLiteral("link-picker-download-%1").arg(episodeRow + 1) : QStringLiteral("link-picker"));
    QQuickItem *confirm = waitShown(window, QStringLiteral("pickerConfirm"));
    if (!confirm)
        return false;
    click(window, confirm);
    return true;
}

QObject *waitPlaying(QQuickWindow *window, Shots &shots, const QString &answer, qint64 fromMs)
{
    QQuickItem *player = waitShown(window, QStringLiteral("playerScreen"), 30000);
    QObject *state = player ? player->findChild<QObject *>(QStringLiteral("playerState")) : nullptr;
    if (!state)
        return nullptr;
    QObject *session = playerSession(state);
    if (!session)
        return nullptr;
    const auto playing = [session, fromMs] {
        return session->property("isPlaying").toBool() && session->property("position").toLongLong() > fromMs;
    };
    if (!QTest::qWaitFor([&] { return playing() || shown(window->contentItem(), answer); }, 30000))
        return nullptr;
    if (QQuickItem *button = shown(window->contentItem(), answer)) {
        shots.take(window, QStringLiteral("resume-question"));
        click(window, button);
    }
    if (!QTest::qWaitFor(playing, 30000)) {
        qWarning().noquote() << "journey: the player does not play:" << session->property("errorMessage").toString();
        return nullptr;
    }
    if (!QTest::qWaitFor([window] { return litShare(window->grabWindow()) > 0.2; }, 15000)) {
        qWarning("journey: the player shows no picture");
        return nullptr;
    }
    return state;
}

QObject *playerSession(QObject *state)
{
    return state ? state->property("session").value<QObject *>() : nullptr;
}

QObject *playerControls(QObject *state)
{
    return state ? state->property("controls").value<QObject *>() : nullptr;
}

QRectF sceneBox(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

} // namespace nivra::test::journey

// ---- time and second starts ----

#include <QDateTime>
#include <QProcess>
#include <QTimer>

#include <climits>

namespace nivra::test::journey {

namespace {

// A real timer whose deadline is kept on the passing clock: when the clock jumps past it, it
// fires at once.
class PassingTimer final : public ClockTimer
{
public:
    PassingTimer(const PassingClock *clock, QObject *parent)
        : ClockTimer(parent)
        , m_clock(clock)
    {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { due(); });
    }

    void start(qint64 intervalMs) override
    {
        m_interval = std::max<qint64>(0, intervalMs);
        m_deadline = m_clock->nowMs() + m_interval;
        m_active = true;
        m_timer.start(int(std::min<qint64>(m_interval, INT_MAX)));
    }
    void stop() override
    {
        m_active = false;
        m_timer.stop();
    }
    [[nodiscard]] bool isActive() const override { return m_active; }

    // The clock has jumped.
    void clockMoved()
    {
        if (!m_active)
            return;
        const qint64 left = m_deadline - m_clock->nowMs();
        if (left <= 0)
            due();
        else
            m_timer.start(int(std::min<qint64>(left, INT_MAX)));
    }

private:
    void due()
    {
        if (isSingleShot()) {
            m_active = false;
            m_timer.stop();
        } else {
            m_deadline = m_clock->nowMs() + m_interval;
            m_timer.start(int(std::min<qint64>(m_interval, INT_MAX)));
        }
        Q_EMIT timeout();
    }

    const PassingClock *m_clock;
    QTimer m_timer;
    qint64 m_interval = 0;
    qint64 m_deadline = 0;
    bool m_active = false;
};

} // namespace

qint64 PassingClock::nowMs() const
{
    return QDateTime::currentMSecsSinceEpoch() + m_passed;
}

ClockTimer *PassingClock::createTimer(QObject *parent)
{
    auto *timer = new PassingTimer(this, parent);
    m_timers.removeAll(nullptr);
    m_timers.append(timer);
    return timer;
}

void PassingClock::pass(qint64 ms)
{
    m_passed += std::max<qint64>(0, ms);
    // A timer's timeout may create or delete timers: walk a copy, skipping the ones gone.
    const QList<QPointer<ClockTimer>> timers = m_timers;
    for (const QPointer<ClockTimer> &timer : timers) {
        if (timer)
            static_cast<PassingTimer *>(timer.data())->clockMoved();
    }
}

bool handOverLink(const QString &dataDir, const QString &link, QString *why)
{
    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("NIVRA_DATA_DIR"), dataDir);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Should the hand-over fail and the program start for real, it must not register itself in
    // the desktop of the user running the tests.
    env.insert(QStringLiteral("XDG_DATA_HOME"), QDir(dataDir).filePath(QStringLiteral("xdg-data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QDir(dataDir).filePath(QStringLiteral("xdg-config")));
    second.setProcessEnvironment(env);
    second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    second.start(QStringLiteral(NIVRA_APP_EXECUTABLE), {link});
    if (!second.waitForStarted(5000)) {
        *why = QStringLiteral("the second start did not start: ") + second.errorString();
        return false;
    }
    if (!QTest::qWaitFor([&second] { return second.state() == QProcess::NotRunning; }, 15000)) {
        second.kill();
        second.waitForFinished(5000);
        *why = QStringLiteral("the second start did not end");
        return false;
    }
    if (second.exitStatus() != QProcess::NormalExit || second.exitCode() != 0) {
        *why = QStringLiteral("the second start ended with %1").arg(second.exitCode());
        return false;
    }
    return true;
}

} // namespace nivra::test::journey

// ---- Dialogs, pictures and numbers ----

#include <QPainter>

namespace nivra::test::journey {

FileDialogDouble::FileDialogDouble()
    : m_scope([this](ScreenContext &context) { context.filePicker = this; })
{
}

FileDialogDouble::~FileDialogDouble() = default;

QCoro::Task<std::optional<QString>> FileDialogDouble::pickFile(QString, QStringList, QQuickItem *)
{
    ++opened;
    co_return answer;
}

QString writePicture(const QString &path, QSize size, const QColor &fill, const QColor &border, int frame)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(border.isValid() && frame > 0 ? border : fill);
    if (border.isValid() && frame > 0) {
        QPainter painter(&image);
        painter.fillRect(image.rect().adjusted(frame, frame, -frame, -frame), fill);
    }
    return image.save(path) ? path : QString();
}

QColor colourUnder(QQuickWindow *window, QQuickItem *item, qreal share)
{
    if (!item)
        return {};
    const QImage shot = window->grabWindow().convertToFormat(QImage::Format_RGB32);
    // The grab has the window's device pixels.
    const qreal dpr = shot.width() / qreal(window->width());
    const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    const qreal side = std::min(box.width(), box.height()) * share;
    const QRect area = QRectF(box.center().x() - side / 2, box.center().y() - side / 2, side, side).toRect();
    const QRect pixels = QRect(area.topLeft() * dpr, area.size() * dpr).intersected(shot.rect());
    if (pixels.isEmpty())
        return {};
    qint64 r = 0, g = 0, b = 0, n = 0;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(shot.constScanLine(y));
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            r += qRed(line[x]);
            g += qGreen(line[x]);
            b += qBlue(line[x]);
            ++n;
        }
    }
    return QColor(int(r / n), int(g / n), int(b / n));
}

bool alike(const QColor &a, const QColor &b, int tolerance)
{
    return a.isValid() && b.isValid() && std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

int numberIn(const QString &text)
{
    QString digits;
    for (const QChar c : text) {
        if (c >= QChar(0x06F0) && c <= QChar(0x06F9))
            digits += QChar(u'0' + (c.unicode() - 0x06F0));
        else if (c >= QChar(0x0660) && c <= QChar(0x0669))
            digits += QChar(u'0' + (c.unicode() - 0x0660));
        else if (c.isDigit())
            digits += c;
        else if (!digits.isEmpty())
            break;
    }
    bool ok = false;
    const int n = digits.toInt(&ok);
    return ok ? n : -1;
}

void sendWheelNotch(QQuickWindow *window, QQuickItem *item, int notch)
{
    const QPointF over = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QWheelEvent wheel(over, window->mapToGlobal(over), QPoint(), QPoint(0, notch), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    wheel.setTimestamp(eventTime());
    QGuiApplication::sendEvent(window, &wheel);
}

bool turnWheel(QQuickWindow *window, QQuickItem *flickable, int notch)
{
    const qreal before = flickable->property("contentY").toReal();
    sendWheelNotch(window, flickable, notch);
    if (!QTest::qWaitFor([&] { return flickable->property("contentY").toReal() != before; }, 2000))
        return false;
    (void)QTest::qWaitFor([&] { return !flickable->property("moving").toBool(); }, 5000);
    return true;
}

bool scrollToTop(QQuickWindow *window, QQuickItem *flickable)
{
    const auto atTop = [flickable] { return flickable->property("atYBeginning").toBool(); };
    for (int turn = 0; turn < 200 && !atTop(); ++turn) {
        if (!turnWheel(window, flickable, 120))
            break;
    }
    return atTop();
}

bool clickShown(QQuickWindow *window, const QString &name, QObject *root)
{
    QQuickItem *item = waitShown(window, name, kStepTimeoutMs, root);
    if (!item)
        return false;
    click(window, item);
    return true;
}

bool goBackFrom(QQuickWindow *window, const QString &screen, const QString &back)
{
    QQuickItem *page = waitShown(window, screen);
    QQuickItem *button = page ? waitShown(window, back, kStepTimeoutMs, page) : nullptr;
    if (!button)
        return false;
    QPointer<QQuickItem> guard(page);
    click(window, button);
    if (!QTest::qWaitFor([&] { return !guard || !shown(window->contentItem(), screen); }, kStepTimeoutMs)) {
        qWarning().noquote() << "journey:" << screen << "did not go";
        return false;
    }
    return true;
}

} // namespace nivra::test::journey
