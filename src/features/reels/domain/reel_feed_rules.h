#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

class Clock;

// The feed's paging inputs. A wheel's burst of scroll events, a flick and a held arrow key each
// move one page: the wheel and the flick share one 250 ms clock, the arrows have their own.
class ReelFeedInput
{
public:
    static constexpr qint64 kThrottleMs = 250;
    // Logical pixels per second.
    static constexpr double kMinFlickSpeed = 250;

    explicit ReelFeedInput(Clock *clock);

    // `downward` is the scroll amount towards the end of the feed (a positive amount pages
    // forward). The page to move to, or none.
    std::optional<int> wheel(double horizontal, double downward, int page, int count);
    // `downwardVelocity` in px/s: a downward (or zero) flick goes back, an upward one forward.
    std::optional<int> flick(double downwardVelocity, int page, int count);

    enum class KeyAction { None, TogglePlay, Move };
    struct KeyDecision
    {
        bool handled = false;
        KeyAction action = KeyAction::None;
        int target = -1;
    };
    // `key` is a Qt::Key. Only presses count; a repeat or a release is not the feed's. With
    // `keysActive` false (a field has the focus, something covers the feed) nothing is taken.
    KeyDecision key(int key, bool press, bool autoRepeat, bool keysActive, int page, int count);

private:
    [[nodiscard]] std::optional<int> accept(qint64 &last, int target, int count);

    Clock *m_clock;
    qint64 m_lastSwipeMs = 0;
    qint64 m_lastKeyMs = 0;
};

// A tap on a reel card: a second tap under 300 ms after the first makes a double tap, and a
// third counts as a new first tap.
class ReelTapGesture
{
public:
    static constexpr qint64 kDoubleTapMs = 300;
    enum class Tap { Single, Double };
    Tap tap(qint64 nowMs);

private:
    qint64 m_lastTapMs = 0;
};

namespace ReelFormat {

// Like and comment counts: below 1000 in Persian digits, then "1.5K", from a million "2.3M"
// (one decimal, Latin digits). A count that rounds up to 1000.0K is shown as millions.
QString count(qint64 n);
// "mm:ss", or "h:mm:ss" from an hour, in Persian digits.
QString duration(qint64 ms);

} // namespace ReelFormat
