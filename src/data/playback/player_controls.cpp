/*
 * Computes seek targets, levels and key actions without state, and times what the player's overlay
 * shows. In PlayerControls, hide() clears m_shown at once and starts the fade timer; only that
 * timer's expiry clears m_visible and closes the pickers. Taps, pointer movement and the lock
 * change these flags, restart single-shot timers and emit changed(). show() does not start the
 * hide timer, so a caller that wants the overlay to leave by itself calls resetHideTimer() after
 * it.
 */
#include "player_controls.h"

#include "foundation/clock.h"
#include "foundation/persian_utils.h"

#include <QLineF>

#include <algorithm>
#include <cmath>

namespace PlayerControlRules {

const QList<double> &speeds()
{
    static const QList<double> list{0.5, 0.75, 1.0, 1.25, 1.5, 1.75, 2.0};
    return list;
}

QString speedLabel(double rate)
{
    // As the list writes them: one decimal at least, two where the rate has them.
    const double hundredths = std::round(rate * 100.0);
    // 1.25 gives 125 with remainder 5, so two places; 1.5 gives 150 with remainder 0, so one.
    const bool twoPlaces = std::fmod(hundredths, 10.0) != 0.0;
    return QString::number(rate, 'f', twoPlaces ? 2 : 1) + QLatin1Char('x');
}

double clampSpeed(double rate)
{
    // std::clamp does not catch NaN, because comparisons with it are false.
    if (std::isnan(rate))
        return 1.0;
    return std::clamp(rate, speeds().first(), speeds().last());
}

double clampVolume(double volume)
{
    if (std::isnan(volume))
        return 0.0;
    return std::clamp(volume, 0.0, 100.0);
}

double clampBrightness(double brightness)
{
    // The fallback is the top of the range here, but the bottom for volume.
    if (std::isnan(brightness))
        return 1.0;
    return std::clamp(brightness, 0.0, 1.0);
}

bool isCurrentSpeed(double row, double current)
{
    // The offered rates lie 0.25 apart, so at most one row can match.
    return std::abs(row - current) < 0.01;
}

qint64 seekByTarget(qint64 positionMs, qint64 offsetMs, qint64 durationMs)
{
    qint64 target = positionMs + offsetMs;
    if (target < 0)
        target = 0;
    // A shorter duration does not limit the target: from 5000 with +10000 and duration 0 it stays
    // 15000 instead of falling to 0.
    if (durationMs >= 1000 && target > durationMs)
        target = durationMs;
    return target;
}

qint64 timelineTotal(qint64 durationMs)
{
    return std::max<qint64>(durationMs, 1);
}

qint64 timelineTarget(double x, double width, qint64 durationMs)
{
    // At x 150 on a bar 600 wide the fraction is 0.25, which is 50000 of 200000 ms. A bar without
    // width gives 0 and is never divided by.
    const double fraction = width > 0 && !std::isnan(x) ? std::clamp(x / width, 0.0, 1.0) : 0.0;
    return qint64(std::llround(fraction * double(timelineTotal(durationMs))));
}

qint64 dragSeekTarget(double startX, double x, double width, qint64 basePositionMs, qint64 durationMs)
{
    if (width <= 0)
        return std::clamp<qint64>(basePositionMs, 0, std::max<qint64>(durationMs, 0));
    // 100 px in a window 800 wide is 22.5 s and moves 22 s; the same drag to the left moves -22 s.
    const auto seconds = qint64(std::trunc((x - startX) / width * double(kDragSpanSeconds)));
    qint64 target = basePositionMs + seconds * 1000;
    if (target < 0)
        target = 0;
    // Unlike seekByTarget(), a duration of 0 pulls the target to 0.
    if (target > durationMs)
        target = std::max<qint64>(durationMs, 0);
    return target;
}

double dragBrightness(double startBrightness, double startY, double y, double height)
{
    // Window y grows downward, hence startY - y: 200 px up in a height of 800 adds 0.25.
    const double d = height > 0 ? (startY - y) / height : 0.0;
    return clampBrightness(startBrightness + d);
}

double dragVolume(double startVolume, double startY, double y, double height)
{
    const double d = height > 0 ? (startY - y) / height : 0.0;
    return clampVolume(startVolume + d * 100.0);
}

bool dragAdjustsBrightness(double x, double width)
{
    return x < width / 2.0;
}

bool mutedAfter(double volume)
{
    return volume <= 0.0;
}

double unmuteVolume(double volumeBeforeMute)
{
    return volumeBeforeMute > 0 ? clampVolume(volumeBeforeMute) : 100.0;
}

double adjustedVolume(double volume, bool muted, double step)
{
    // Muted at volume 60, a step of 5 gives 5, not 65.
    return clampVolume((muted ? 0.0 : volume) + step);
}

QString audioTrackLabel(int id, const QString &title, const QString &language)
{
    // Trimming serves the test only; the title is returned with its spaces.
    if (!title.trimmed().isEmpty())
        return title;
    if (!language.trimmed().isEmpty())
        return language.toUpper();
    return QStringLiteral("صدا ") + QString::number(id);
}

bool isListedAudioTrack(const QString &title, const QString &language)
{
    return !title.trimmed().isEmpty() || !language.trimmed().isEmpty();
}

double pickerLeft(double anchorLeft, double anchorWidth, double pickerWidth, double screenWidth, double gap)
{
    const double wanted = anchorLeft + anchorWidth + gap;
    // With a screen of 900 and a picker of 200 the limit is 692. The lower bound of 8 keeps the
    // limit from dropping below the minimum, for which std::clamp is undefined.
    const double maxLeft = std::max(8.0, screenWidth - pickerWidth - 8.0);
    return std::clamp(wanted, 8.0, maxLeft);
}

} // namespace PlayerControlRules

namespace PlayerKeys {

Decision decide(int key, bool keyDown, bool autoRepeat, bool locked)
{
    // Tested before the lock, so key-ups and repeats pass on unconsumed even while locked.
    if (!keyDown || autoRepeat)
        return {};
    if (locked)
        return {true, Action::None};
    switch (key) {
    case Qt::Key_Space:
        return {true, Action::TogglePlay};
    case Qt::Key_M:
        return {true, Action::ToggleMute};
    case Qt::Key_Left:
        return {true, Action::SeekBack};
    case Qt::Key_Right:
        return {true, Action::SeekForward};
    case Qt::Key_Up:
        return {true, Action::VolumeUp};
    case Qt::Key_Down:
        return {true, Action::VolumeDown};
    case Qt::Key_F:
        return {true, Action::Fullscreen};
    case Qt::Key_Escape:
        return {true, Action::Leave};
    case Qt::Key_L:
        return {true, Action::Lock};
    default:
        return {};
    }
}

} // namespace PlayerKeys

// ---------------------------------------------------------------------------------------------

PlayerControls::PlayerControls(Clock *clock, QObject *parent, qint64 fadeMs)
    : QObject(parent)
    , m_clock(clock)
    , m_fadeMs(fadeMs)
    , m_hideTimer(timer(&PlayerControls::onHideTimeout))
    , m_fadeTimer(timer(&PlayerControls::onFadeOut))
    , m_lockIconTimer(timer(&PlayerControls::onLockIconTimeout))
    , m_levelTimer(timer(&PlayerControls::onLevelTimeout))
{
}

// Runs in the constructor's initializer list and uses m_clock, which must therefore stay declared
// before the timers.
ClockTimer *PlayerControls::timer(void (PlayerControls::*onTimeout)())
{
    ClockTimer *t = m_clock->createTimer(this);
    t->setSingleShot(true);
    connect(t, &ClockTimer::timeout, this, onTimeout);
    return t;
}

bool PlayerControls::hideTimerActive() const
{
    return m_hideTimer->isActive();
}

void PlayerControls::resetHideTimer()
{
    m_hideTimer->stop();
    m_hideTimer->start(kHideMs);
}

void PlayerControls::cancelHideTimer()
{
    m_hideTimer->stop();
}

void PlayerControls::onHideTimeout()
{
    // A held expiry is spent: the single-shot timer does not run again until something calls
    // resetHideTimer().
    if (m_hideHold && m_hideHold())
        return;
    hide();
}

void PlayerControls::hide()
{
    // Repeated calls must not restart a fade that is already running.
    if (!m_shown)
        return;
    m_shown = false;
    m_fadeTimer->stop();
    m_fadeTimer->start(m_fadeMs);
    Q_EMIT changed();
}

void PlayerControls::onFadeOut()
{
    // Guards against an expiry that arrives after the overlay was shown again.
    if (m_shown)
        return;
    m_visible = false;
    m_speedPicker = false;
    m_audioPicker = false;
    Q_EMIT changed();
}

void PlayerControls::show()
{
    m_fadeTimer->stop();
    if (m_visible && m_shown)
        return;
    m_visible = true;
    m_shown = true;
    Q_EMIT changed();
}

void PlayerControls::toggle()
{
    // The fade target decides, so that a second tap during the fade-out brings the controls
    // back: a double tap leaves them as they were.
    if (m_shown) {
        // A running hide timer may stay: its expiry finds the controls hidden, and the next toggle
        // restarts it.
        hide();
    } else {
        show();
        resetHideTimer();
    }
}

bool PlayerControls::pointerMoved(QPointF position)
{
    // Measured from the last handled position, so slow movement adds up: three steps of 0.8 px in
    // one direction reach 2.4 and count.
    if (QLineF(position, m_lastHover).length() < kWakeDistance)
        return false;
    m_lastHover = position;
    if (m_locked) {
        showLockIcon();
        return true;
    }
    if (!m_visible || !m_shown)
        show();
    resetHideTimer();
    return true;
}

bool PlayerControls::tap()
{
    const qint64 now = m_clock->nowMs();
    // Taps at 1000 and 1200 ms are a pair: the first toggles, the second toggles back and returns
    // true. The reset to 0 then lets a tap at 1350 start a new pair instead of extending this one.
    if (now - m_lastTapMs >= kDoubleTapMs) {
        m_lastTapMs = now;
        toggle();
        return false;
    }
    toggle();
    m_lastTapMs = 0;
    return true;
}

void PlayerControls::toggleLock()
{
    // Flipped first, because the calls below may emit changed(), and listeners reading
    // lockButtonShown() need the new state.
    m_locked = !m_locked;
    if (m_locked) {
        cancelHideTimer();
        hide();
        showLockIcon();
    } else {
        // Unlocked, the button follows m_visible, so its own timer has nothing left to end.
        m_lockIconTimer->stop();
        m_lockIconVisible = true;
        show();
        resetHideTimer();
    }
    Q_EMIT changed();
}

void PlayerControls::showLockIcon()
{
    m_lockIconTimer->stop();
    m_lockIconVisible = true;
    m_lockIconTimer->start(kLockIconMs);
    Q_EMIT changed();
}

void PlayerControls::onLockIconTimeout()
{
    if (!m_locked)
        return;
    m_lockIconVisible = false;
    Q_EMIT changed();
}

void PlayerControls::toggleSpeedPicker()
{
    // Opening one picker closes the other, and the restarted hide timer leaves time to choose.
    m_speedPicker = !m_speedPicker;
    m_audioPicker = false;
    resetHideTimer();
    Q_EMIT changed();
}

void PlayerControls::toggleAudioPicker()
{
    m_audioPicker = !m_audioPicker;
    m_speedPicker = false;
    resetHideTimer();
    Q_EMIT changed();
}

void PlayerControls::closePickers()
{
    if (!m_speedPicker && !m_audioPicker)
        return;
    m_speedPicker = false;
    m_audioPicker = false;
    Q_EMIT changed();
}

void PlayerControls::showVolumeLevel(double volume)
{
    // Both levels share one indicator, so setting one clears the other.
    m_levelVolume = volume;
    m_levelBrightness.reset();
    startLevelTimer();
}

void PlayerControls::showBrightnessLevel(double percent)
{
    m_levelBrightness = percent;
    m_levelVolume.reset();
    startLevelTimer();
}

QString PlayerControls::levelText() const
{
    // Presence decides, not the value, so a level of 0 still gives a text.
    const std::optional<double> value = m_levelBrightness ? m_levelBrightness : m_levelVolume;
    if (!value)
        return {};
    return PersianUtils::toFaDigits(QString::number(qRound(*value))) + QStringLiteral("٪");
}

void PlayerControls::startLevelTimer()
{
    // Each change during a drag restarts the full display time.
    m_levelTimer->stop();
    m_levelTimer->start(kLevelMs);
    Q_EMIT changed();
}

void PlayerControls::onLevelTimeout()
{
    m_levelVolume.reset();
    m_levelBrightness.reset();
    Q_EMIT changed();
}

void PlayerControls::stop()
{
    // Only the timers end; the flags keep their values and changed() is not emitted.
    m_hideTimer->stop();
    m_fadeTimer->stop();
    m_lockIconTimer->stop();
    m_levelTimer->stop();
}
