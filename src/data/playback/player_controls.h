#pragma once

#include <QList>
#include <QObject>
#include <QPointF>
#include <QString>

#include <functional>
#include <optional>

class Clock;
class ClockTimer;

// The arithmetic of the title player's controls: seeking by buttons, taps and drags, the
// vertical level drags, the value ranges of the pickers and sliders, and the labels of the
// audio tracks. Nothing here waits or keeps state.
namespace PlayerControlRules {

// A horizontal drag across the whole window moves this far.
constexpr qint64 kDragSpanSeconds = 180;
constexpr qint64 kSeekStepMs = 10000;
constexpr double kVolumeStep = 5.0;

// The speed picker's rates, in its order.
const QList<double> &speeds();
// The label of a rate in the picker: "0.5x", "1.0x", "1.25x".
QString speedLabel(double rate);
// A requested rate pulled into the offered range (0.5..2.0); a value that is not a number is 1.0.
double clampSpeed(double rate);
// Volume 0..100 and brightness 0..1; anything else (NaN included) lands on the nearest end.
double clampVolume(double volume);
double clampBrightness(double brightness);
// Whether a picker row shows the current rate (they differ by less than 0.01).
bool isCurrentSpeed(double row, double current);

// The ten-second buttons and keys: below 0 it is 0; once the duration is a whole second or
// more, a target beyond it is the duration.
qint64 seekByTarget(qint64 positionMs, qint64 offsetMs, qint64 durationMs);
// The timeline's total: the duration, at least 1 ms.
qint64 timelineTotal(qint64 durationMs);
// A tap or drag at `x` on a bar `width` wide: x / width clamped to 0..1, times the total.
qint64 timelineTarget(double x, double width, qint64 durationMs);
// A horizontal drag on the video from `startX` to `x` in a window `width` wide: the whole width
// moves 180 s (whole seconds, truncated toward zero), clamped to 0..duration.
qint64 dragSeekTarget(double startX, double x, double width, qint64 basePositionMs, qint64 durationMs);
// A vertical drag from `startY` to `y` in a window `height` high: up is positive, the whole
// height is the whole range. Brightness 0..1, volume 0..100.
double dragBrightness(double startBrightness, double startY, double y, double height);
double dragVolume(double startVolume, double startY, double y, double height);
// A vertical drag left of the middle changes brightness, right of it volume.
bool dragAdjustsBrightness(double x, double width);

// The mute flag after a control set the volume to `volume`: true exactly at 0.
bool mutedAfter(double volume);
// What unmuting restores: the volume saved when muting (or restored from the stored volume
// when the player opened muted), else 100.
double unmuteVolume(double volumeBeforeMute);
// The arrow keys: from 0 while muted, else from the volume; clamped to 0..100.
double adjustedVolume(double volume, bool muted, double step);

// A track of the audio picker: its label is the title when there is one, else its language
// in upper case, else "صدا " and its id.
QString audioTrackLabel(int id, const QString &title, const QString &language);
// Tracks without title and language (the engine's automatic and "no" entries) are not listed.
bool isListedAudioTrack(const QString &title, const QString &language);

// Picker placement: right of its anchor button by `gap` px, kept 8 px inside the screen.
double pickerLeft(double anchorLeft, double anchorWidth, double pickerWidth, double screenWidth, double gap = 20);

} // namespace PlayerControlRules

// The keys of the title player and what each does.
namespace PlayerKeys {

enum class Action {
    None,
    TogglePlay,
    ToggleMute,
    SeekBack,
    SeekForward,
    VolumeUp,
    VolumeDown,
    Fullscreen,
    Leave,
    Lock,
};

struct Decision
{
    // The key stops here and reaches no other handler or view.
    bool consumed = false;
    Action action = Action::None;
};

// A key event (a Qt::Key): only a first key-down acts (key-ups and auto-repeats pass); while
// locked every key-down is swallowed and does nothing, L included. The arrows are not mirrored
// by the right-to-left layout.
Decision decide(int key, bool keyDown, bool autoRepeat, bool locked);

} // namespace PlayerKeys

// The visible state of the player's controls over time, on an injected clock: the overlay
// hides 3 s after the last interaction that restarts its timer, fading out for 160 ms before it
// leaves; pointer movement of 2 px or more wakes it; a tap toggles it and a second tap within
// 300 ms also toggles playback; the lock freezes everything but its own button, which shows
// for 2 s after each movement; the level indicator lasts 1.2 s after its last change; at most
// one picker is open, and both close when the controls finish hiding.
class PlayerControls : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 kHideMs = 3000;
    static constexpr qint64 kFadeMs = 160;
    static constexpr qint64 kLockIconMs = 2000;
    static constexpr qint64 kLevelMs = 1200;
    static constexpr qint64 kDoubleTapMs = 300;
    static constexpr double kWakeDistance = 2.0;

    // `fadeMs`: how long the fade-out lasts before the overlay leaves the layout.
    explicit PlayerControls(Clock *clock, QObject *parent = nullptr, qint64 fadeMs = kFadeMs);

    // While `hold` answers true the hide timer's expiry leaves the controls shown (a side panel
    // is open over them).
    void setHideHold(std::function<bool()> hold) { m_hideHold = std::move(hold); }

    // The overlay is laid out (stays true until its fade-out has finished).
    [[nodiscard]] bool visible() const { return m_visible; }
    // The overlay's fade target: shown (opacity 1) or fading out.
    [[nodiscard]] bool shown() const { return m_shown; }
    [[nodiscard]] bool hideTimerActive() const;
    [[nodiscard]] bool locked() const { return m_locked; }
    // The lock button is shown: while locked, for 2 s after locking or a movement; unlocked,
    // with the controls.
    [[nodiscard]] bool lockButtonShown() const { return m_locked ? m_lockIconVisible : m_visible; }
    [[nodiscard]] bool speedPickerOpen() const { return m_speedPicker; }
    [[nodiscard]] bool audioPickerOpen() const { return m_audioPicker; }
    [[nodiscard]] std::optional<double> levelVolume() const { return m_levelVolume; }
    [[nodiscard]] std::optional<double> levelBrightness() const { return m_levelBrightness; }
    // The level indicator's text: the value to the nearest whole number in Persian digits and
    // "٪"; empty while nothing is shown.
    [[nodiscard]] QString levelText() const;

    void resetHideTimer();
    void cancelHideTimer();
    void hide();
    void show();
    void toggle();
    // Pointer movement without a pressed button, in window coordinates. False when it moved
    // less than 2 px since the last handled movement (ignored).
    bool pointerMoved(QPointF position);
    // A tap on the video. True when it was the second tap of a double tap (play toggles).
    bool tap();
    void toggleLock();
    void showLockIcon();
    void toggleSpeedPicker();
    void toggleAudioPicker();
    void closePickers();
    // Shows a volume (0..100) or brightness (percent) value in the level indicator.
    void showVolumeLevel(double volume);
    void showBrightnessLevel(double percent);
    // Stops every timer (the screen closes).
    void stop();

Q_SIGNALS:
    void changed();

private:
    ClockTimer *timer(void (PlayerControls::*onTimeout)());
    void onHideTimeout();
    void onFadeOut();
    void onLockIconTimeout();
    void onLevelTimeout();
    void startLevelTimer();

    Clock *m_clock;
    qint64 m_fadeMs;
    std::function<bool()> m_hideHold;
    ClockTimer *m_hideTimer;
    ClockTimer *m_fadeTimer;
    ClockTimer *m_lockIconTimer;
    ClockTimer *m_levelTimer;
    bool m_visible = true;
    bool m_shown = true;
    bool m_locked = false;
    bool m_lockIconVisible = true;
    bool m_speedPicker = false;
    bool m_audioPicker = false;
    std::optional<double> m_levelVolume;
    std::optional<double> m_levelBrightness;
    qint64 m_lastTapMs = 0;
    QPointF m_lastHover;
};
