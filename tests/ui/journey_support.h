#pragma once

// What the journeys share: the real app driven like a person drives it. Items are found by
// their objectName among those a person can see, pressed with the mouse at their centre, text is
// typed key by key, lists are scrolled with the wheel, and every step leaves a picture of the
// window under build/shots/journeys/<journey>/.
#include "ui_test_support.h"

#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

#include <memory>

class CredentialStore;

namespace nivra::test::journey {

constexpr int kStepTimeoutMs = 20000;

// The dev server's clip folder for the journeys: the sample clips of
// scripts/make-sample-media.sh. Empty, with `why` set, when they are missing.
QString mediaFolder(QString *why);
// The dev server of the journeys, serving mediaFolder()'s clips. Null, with `why` set, when the
// clips are missing.
std::unique_ptr<DevServerFixture> journeyServer(QString *why);

// The pictures of one journey: NN-step.png, numbered in the order they are taken.
class Shots
{
public:
    explicit Shots(const QString &journey);
    // Grabs the window as it is now; false when the picture could not be written.
    bool take(QQuickWindow *window, const QString &step);
    [[nodiscard]] QString folder() const { return m_dir; }

private:
    QString m_dir;
    int m_count = 0;
};

// Whether a person can see the item: visible, not fully transparent, with an area inside
// the window.
bool isShown(const QQuickItem *item);
// The first item named `name` below `root` that is shown.
QQuickItem *shown(QObject *root, const QString &name);
// One turn of the wheel over the middle of `flickable` (`notch` 120: up, -120: down), waited on
// until the content has come to rest. False when the content did not move.
bool turnWheel(QQuickWindow *window, QQuickItem *flickable, int notch);
// Turns the wheel over `flickable` until its content is back at the top. False when it stops short.
bool scrollToTop(QQuickWindow *window, QQuickItem *flickable);
// Waits until an item named `name` is shown in the window (or below `root`).
QQuickItem *waitShown(QQuickWindow *window, const QString &name, int timeoutMs = kStepTimeoutMs, QObject *root = nullptr);

// A left click at the centre of the item (or at `at`, in the item's coordinates).
void click(QQuickWindow *window, QQuickItem *item);
void clickAt(QQuickWindow *window, QQuickItem *item, QPointF at);
// Moves the pointer over the item's centre.
void hover(QQuickWindow *window, QQuickItem *item);
// Types `text` key by key into whatever has the keyboard focus.
void type(QQuickWindow *window, const QString &text);
// Clicks into a text field and types into it.
bool typeInto(QQuickWindow *window, QQuickItem *field, const QString &text);
// Turns the wheel over `flickable` until `target` lies fully inside it (or nothing moves any
// more). True when it is in view.
bool scrollIntoView(QQuickWindow *window, QQuickItem *flickable, QQuickItem *target);

// Turns the wheel over `flickable` until an item named `name` below `root` is shown fully
// inside it (lists that build their rows on the way in).
bool scrollUntilShown(QQuickWindow *window, QQuickItem *flickable, QQuickItem *root, const QString &name);

// A person's mouse drag: pressed at `from`, moved `dx` sideways in `steps` moves a frame apart,
// held still a moment and let go (so what it drags does not fling on).
void dragBy(QQuickWindow *window, QPoint from, int dx, int steps = 16);
// Drags a horizontal row across its middle with the mouse, towards `target`, until the target
// lies fully inside the row and the window (or the row moves no more). True when it is in view.
bool dragRowUntilShown(QQuickWindow *window, QQuickItem *row, QQuickItem *target);

// Share of the pixels in `area` that are not (nearly) black.
double litShare(const QImage &image, QRect area = {});

// The text a Text item shows.
QString textOf(const QQuickItem *item);

// Signs in through the real forms (skipping the onboarding when it shows), from the splash
// to the home tab, taking a picture at each page.
bool signInThroughTheForms(QQuickWindow *window, Shots &shots, const QString &user, const QString &password,
                           bool expectOnboarding = true);

// From the home tab to the episode list of the first of the best series: down the home tab
// with the wheel, a click on the card, then on the title page's episode button. Returns the
// series' names as its page shows them, one a line (empty when a step failed).
QString openBestSeriesEpisodes(QQuickWindow *window, Shots &shots);

// From an episode card of the watch page through the link picker (its first link) into the
// player (`download`: the download button and its picker). False when a step failed.
bool pickFirstLink(QQuickWindow *window, Shots &shots, int episodeRow, bool download);

// The state object of the player on screen, once it plays (past `fromMs`) and draws a
// picture that is not black. When the player first asks whether to resume, `answer` is
// pressed ("playerResumeRestart" or "playerResumeContinue"). Null when it does not play.
QObject *waitPlaying(QQuickWindow *window, Shots &shots, const QString &answer = QStringLiteral("playerResumeRestart"),
                     qint64 fromMs = 1000);
// The player's playback session (position, playing, errors) and its controls state, from the
// player's state object.
QObject *playerSession(QObject *state);
QObject *playerControls(QObject *state);

// The item's box in the window.
QRectF sceneBox(const QQuickItem *item);

} // namespace nivra::test::journey

// ---- time and second starts ----

#include "foundation/clock.h"

#include <QList>

namespace nivra::test::journey {

// The app's time for a journey: the system's, running as it does, except that the journey can
// let time pass at once (the two minutes a person waits for the next poll). Timers that fall
// due on the way fire once, as after a machine wakes up; the others keep their deadlines.
class PassingClock final : public Clock
{
public:
    using Clock::Clock;
    [[nodiscard]] qint64 nowMs() const override;
    [[nodiscard]] ClockTimer *createTimer(QObject *parent) override;
    // Moves the time `ms` forward.
    void pass(qint64 ms);

private:
    qint64 m_passed = 0;
    QList<QPointer<ClockTimer>> m_timers;
};

// A second start of the real program with `link` on the data folder `dataDir`, as the desktop
// starts it for a link: it hands the link to the running app and ends. The running app answers
// from this event loop, which runs while the second start is waited for. False (with `why`)
// when it did not end, or ended with a failure, in time.
bool handOverLink(const QString &dataDir, const QString &link, QString *why);

} // namespace nivra::test::journey

// ---- Dialogs, pictures and numbers ----

#include "platform/file_picker.h"
#include "presentation/shell/screen_context.h"

#include <QColor>

namespace nivra::test::journey {

// The system's file dialog as a journey stands in for it: while it lives, every dialog the app
// opens is answered at once with `answer` (nothing: the person cancels it). It puts itself in the
// screen context of the app, also of one started after it.
class FileDialogDouble final : public FilePicker
{
public:
    FileDialogDouble();
    ~FileDialogDouble() override;
    FileDialogDouble(const FileDialogDouble &) = delete;
    FileDialogDouble &operator=(const FileDialogDouble &) = delete;
    QCoro::Task<std::optional<QString>> pickFile(QString title, QStringList nameFilters, QQuickItem *context) override;

    std::optional<QString> answer;
    int opened = 0;

private:
    ScreenContextScope m_scope;
};

// Writes a picture for a dialog to answer with: `size`, filled with `fill`, with a frame
// `frame` px wide in `border`. Empty when it could not be written.
QString writePicture(const QString &path, QSize size, const QColor &fill, const QColor &border = {}, int frame = 0);
// The mean colour of what the window shows under the middle of `item` (a square of `share` of
// its smaller side).
QColor colourUnder(QQuickWindow *window, QQuickItem *item, qreal share = 0.4);
// Whether two colours are alike within `tolerance` on each channel.
bool alike(const QColor &a, const QColor &b, int tolerance = 40);
// The number a text shows, in Persian or Latin digits ("۱۲ مورد" → 12); -1 when it shows none.
int numberIn(const QString &text);
// Leaves the screen named `screen` through its back button (`back`, looked for inside it) and
// waits until the screen has gone: what lies beneath takes clicks only then.
bool goBackFrom(QQuickWindow *window, const QString &screen, const QString &back = QStringLiteral("appBarBack"));
// One notch of the wheel (`notch` 120: up, -120: down) sent to the window over the middle of
// `item`, delivered before it returns; nothing is waited for.
void sendWheelNotch(QQuickWindow *window, QQuickItem *item, int notch);
// One turn of the wheel over the middle of `flickable` (`notch` 120: up, -120: down), waited on
// until the content has come to rest. False when the content did not move.
bool turnWheel(QQuickWindow *window, QQuickItem *flickable, int notch);
// Turns the wheel over `flickable` until its content is back at the top. False when it stops short.
bool scrollToTop(QQuickWindow *window, QQuickItem *flickable);
// Waits until an item named `name` is shown (below `root`, when given) and clicks it; false when
// none was shown in time.
bool clickShown(QQuickWindow *window, const QString &name, QObject *root = nullptr);

} // namespace nivra::test::journey
