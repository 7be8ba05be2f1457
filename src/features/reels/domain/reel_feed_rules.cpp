/*
 * Turns wheel, flick, key and tap input into decisions, and formats counts and lengths. wheel(),
 * flick() and key() choose a neighbouring page and pass it to accept(), which applies the throttle
 * and the range check. The current page is not stored here: the caller passes it in with the count
 * and performs the move itself.
 */
#include "features/reels/domain/reel_feed_rules.h"

#include "foundation/clock.h"
#include "foundation/persian_utils.h"

#include <QtMath>

#include <cmath>

ReelFeedInput::ReelFeedInput(Clock *clock)
    : m_clock(clock)
{
}

// The time is stored even for a target out of range, but not for throttled input, so a steady
// burst still moves once per interval. With `last` at 1000, 1249 is refused and 1250 passes.
std::optional<int> ReelFeedInput::accept(qint64 &last, int target, int count)
{
    const qint64 now = m_clock->nowMs();
    if (now - last < kThrottleMs)
        return std::nullopt;
    last = now;
    if (target < 0 || target >= count)
        return std::nullopt;
    return target;
}

std::optional<int> ReelFeedInput::wheel(double horizontal, double downward, int page, int count)
{
    // A tie counts as sideways, so an event with no movement leaves the throttle untouched.
    if (std::abs(downward) <= std::abs(horizontal))
        return std::nullopt;
    return accept(m_lastSwipeMs, downward > 0 ? page + 1 : page - 1, count);
}

std::optional<int> ReelFeedInput::flick(double downwardVelocity, int page, int count)
{
    if (std::abs(downwardVelocity) < kMinFlickSpeed)
        return std::nullopt;
    // Dragging the page up brings the next reel in from below.
    return accept(m_lastSwipeMs, downwardVelocity < 0 ? page + 1 : page - 1, count);
}

ReelFeedInput::KeyDecision ReelFeedInput::key(int key, bool press, bool autoRepeat, bool keysActive, int page, int count)
{
    if (!press || autoRepeat || !keysActive)
        return {};
    switch (key) {
    case Qt::Key_Space:
        return {true, KeyAction::TogglePlay, -1};
    case Qt::Key_Down:
    case Qt::Key_Up: {
        const auto target = accept(m_lastKeyMs, key == Qt::Key_Down ? page + 1 : page - 1, count);
        // Still reported as handled, although throttling or the feed's end allows no move.
        if (!target)
            return {true, KeyAction::None, -1};
        return {true, KeyAction::Move, *target};
    }
    default:
        return {};
    }
}

ReelTapGesture::Tap ReelTapGesture::tap(qint64 nowMs)
{
    // After a tap at 1000, one at 1299 is a double and one at 1300 a new single.
    if (nowMs - m_lastTapMs >= kDoubleTapMs) {
        m_lastTapMs = nowMs;
        return Tap::Single;
    }
    // Cleared so that a third quick tap starts afresh.
    m_lastTapMs = 0;
    return Tap::Double;
}

namespace ReelFormat {

QString count(qint64 n)
{
    if (n < 1000)
        return PersianUtils::toFaDigits(QString::number(n));
    // Rounded to one decimal first, so 999,999 reads as millions rather than "1000.0K".
    const double thousands = std::round(double(n) / 100.0) / 10.0;
    // 999950 rounds to 1000.0 thousands and reads "1.0M"; 999949 stays "999.9K".
    if (n >= 1000000 || thousands >= 1000.0)
        return QString::number(double(n) / 1000000.0, 'f', 1) + QLatin1Char('M');
    return QString::number(double(n) / 1000.0, 'f', 1) + QLatin1Char('K');
}

QString duration(qint64 ms)
{
    const qint64 total = std::max<qint64>(0, ms) / 1000;
    // 3725000 ms is 3725 seconds: 1 hour, 62 % 60 = 2 minutes and 5 seconds, so "1:02:05" before
    // the digits are converted.
    const qint64 h = total / 3600;
    const qint64 m = (total / 60) % 60;
    const qint64 s = total % 60;
    const QString mmss = QStringLiteral("%1:%2").arg(m, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'));
    return PersianUtils::toFaDigits(h == 0 ? mmss : QStringLiteral("%1:%2").arg(h).arg(mmss));
}

} // namespace ReelFormat
