#pragma once

#include "presentation/media/playback_session.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>

class Clock;
class NavigationProvider;
class PlayerControls;
class PlayerPrefs;
class QKeyEvent;

// Sorts the pointer on a player's video into a tap, a horizontal drag (a seek) or a vertical one
// (brightness or volume): the first direction a move passes the system's drag distance in fixes
// the drag until release. A player hands it what each gesture does, in window coordinates.
class VideoDragClassifier
{
public:
    enum class Mode { None, Horizontal, Vertical };
    struct Handlers
    {
        std::function<void(double x)> horizontalStarted;
        std::function<void(double x, double windowWidth)> horizontalMoved;
        std::function<void()> horizontalEnded;
        std::function<void(double x, double y, double windowWidth)> verticalStarted;
        std::function<void(double y, double windowHeight)> verticalMoved;
        std::function<void()> verticalEnded;
        std::function<void()> tapped;
    };

    // `startsAtPress`: the drag starts from the press point (the room player's swipe, whose
    // seek counts from where the finger went down); otherwise from the point that passed the
    // drag distance (the title player).
    explicit VideoDragClassifier(Handlers handlers, bool startsAtPress = false);
    void setStartsAtPress(bool startsAtPress) { m_startsAtPress = startsAtPress; }

    void pressed(double x, double y);
    void moved(double x, double y, double windowWidth, double windowHeight);
    // A release without a drag is a tap.
    void released();
    // The pointer was taken away: a drag ends, no tap.
    void canceled();
    [[nodiscard]] Mode mode() const { return m_mode; }

private:
    void end();

    Handlers m_handlers;
    bool m_startsAtPress = false;
    bool m_pressed = false;
    double m_pressX = 0;
    double m_pressY = 0;
    Mode m_mode = Mode::None;
};

// What a player's controls do over its playback session, and all the controls' QML binds to:
// the overlay's visibility and auto-hide, the pointer gestures on the video (taps, seek drags,
// the vertical level drags), the timeline, volume, mute, brightness and speed with their
// clamping and storing, the audio tracks and the pickers, full screen, the lock, and the
// player's keys through the application-wide key handler. The title player, a room player and
// the reels compose one each; what leaving means is the owner's (exitRequested()).
class PlayerControlsState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A player's state object owns its controls")

    Q_PROPERTY(PlaybackSession *session READ session CONSTANT)
    Q_PROPERTY(bool controlsVisible READ controlsVisible NOTIFY controlsChanged)
    Q_PROPERTY(bool controlsShown READ controlsShown NOTIFY controlsChanged)
    Q_PROPERTY(bool locked READ locked NOTIFY controlsChanged)
    Q_PROPERTY(bool lockButtonShown READ lockButtonShown NOTIFY controlsChanged)
    Q_PROPERTY(bool speedPickerOpen READ speedPickerOpen NOTIFY controlsChanged)
    Q_PROPERTY(bool audioPickerOpen READ audioPickerOpen NOTIFY controlsChanged)
    Q_PROPERTY(bool levelShown READ levelShown NOTIFY controlsChanged)
    Q_PROPERTY(bool levelIsBrightness READ levelIsBrightness NOTIFY controlsChanged)
    Q_PROPERTY(QString levelText READ levelText NOTIFY controlsChanged)
    Q_PROPERTY(bool seekDragging READ seekDragging NOTIFY controlsChanged)
    Q_PROPERTY(double seekDragMs READ seekDragMsValue NOTIFY controlsChanged)
    Q_PROPERTY(double volume READ volume NOTIFY controlsChanged)
    Q_PROPERTY(bool muted READ muted NOTIFY controlsChanged)
    Q_PROPERTY(double brightness READ brightness NOTIFY controlsChanged)
    Q_PROPERTY(double speed READ speed NOTIFY controlsChanged)
    Q_PROPERTY(bool isFullscreen READ isFullscreen NOTIFY fullscreenChanged)
    Q_PROPERTY(QVariantList speedOptions READ speedOptions CONSTANT)
    Q_PROPERTY(QVariantList audioTracks READ audioTracks NOTIFY audioTracksChanged)
    Q_PROPERTY(int currentAudioTrackId READ currentAudioTrackId NOTIFY audioTracksChanged)
    Q_PROPERTY(bool audioButtonShown READ audioButtonShown NOTIFY audioTracksChanged)
    // The times as numbers for the timeline's geometry (milliseconds).
    Q_PROPERTY(double positionMs READ positionMsValue NOTIFY positionChanged)
    Q_PROPERTY(double durationMs READ durationMsValue NOTIFY positionChanged)
    Q_PROPERTY(double bufferedMs READ bufferedMsValue NOTIFY positionChanged)
    Q_PROPERTY(QString positionText READ positionText NOTIFY positionChanged)
    Q_PROPERTY(QString durationText READ durationText NOTIFY positionChanged)

public:
    struct Setup
    {
        // Null: the session's clock.
        Clock *clock = nullptr;
        // Null: the levels are neither restored nor stored.
        PlayerPrefs *prefs = nullptr;
        // With `routeName`: the keys act only while that route is the top pushed one. Null: the
        // route stack is not asked.
        NavigationProvider *navigation = nullptr;
        QString routeName;
        // Puts the window into full screen (true) or out of it; false when the window manager
        // refused. Empty: full screen is not available.
        std::function<bool(bool)> setFullscreen;
        // How long the overlay fades out before it leaves the layout. Unset: the overlay's own.
        std::optional<qint64> fadeMs;
        // While it answers true the overlay does not hide on its own (a side panel over it).
        std::function<bool()> holdShown;
        // Whether the controls take the player's keys themselves; false when the owner routes
        // its keys on its own terms.
        bool takesKeys = true;
        // Whether the controls act now. Empty: while the session is active (a player whose
        // engine comes later answers for itself).
        std::function<bool()> isActive;
        // The session replaces its engine (a room's episode switch or retry): the audio tracks
        // follow each new engine and empty while there is none.
        bool followsEngine = false;
        // The volume is the current engine's own (a room, whose engine is rebuilt): read from
        // it, 100 without one, and left alone while there is none, as is the speed. The stored
        // levels are not read at start: the owner applies them to each new engine
        // (restoreLevels()).
        bool levelsPerEngine = false;
        // Unmuting also stores the volume it returns to.
        bool storesVolumeOnUnmute = false;
        // While it answers false the pointer on the video does nothing (an error panel covers
        // it). Empty: always.
        std::function<bool()> takesGestures;
        // Play/pause from the video's double tap and the play button. Empty: the session's
        // toggle (a room lets its host alone play, and tells the room).
        std::function<void()> playPause;
        // A drag on the video counts from the press point (a room's swipe) rather than from
        // where it passed the drag distance.
        bool dragsFromPress = false;
        // The times the timeline shows and seeks from, and the seeks it makes, when the owner
        // keeps them on its own terms (a room: its position follows the room before the engine
        // reports, its host alone seeks and tells the room, its times are written in Latin
        // digits). Unset: the session's. The seek preview (seekDragging, seekDragMs) stays the
        // controls' own, shared by the timeline and the drag on the video.
        struct Timeline
        {
            std::function<qint64()> position;
            std::function<qint64()> duration;
            std::function<qint64()> buffered;
            // Whether the user may seek now.
            std::function<bool()> seeks;
            std::function<void(qint64 ms)> seekTo;
            // Where a drag on the video lands, unbounded above.
            std::function<qint64(qint64 targetMs)> bound;
            std::function<QString(qint64 ms)> timeText;
        };
        // With a timeline of its own a tap or drag on the bar truncates its target rather than
        // rounding it, and the position text is not cut at the duration (which may be unknown).
        std::optional<Timeline> timeline;
        // Whether the player is in front for its keys (a room: shown, nothing pushed over it,
        // not leaving). Empty: its route is the top pushed one.
        std::function<bool()> inFront;
        // The owner's say on a key before a text field's and the player's table: true takes it,
        // false lets it pass, nothing leaves it to the controls (a room's lock takes every
        // key, its side panels all but Escape).
        std::function<std::optional<bool>(const QKeyEvent &)> ownKey;
        // Seeking by the keys and the ±10 s buttons. Empty: the session's, within the media (a
        // room lets its host alone seek, and tells the room).
        std::function<void(qint64 offsetMs)> seekBy;
        // What Escape does once an open panel is closed. Empty: leaves full screen, pauses and
        // asks to leave (exitRequested()); a room leaves full screen, else closes its side
        // panels, else minimises.
        std::function<void()> escape;
    };

    // A row of the audio picker.
    struct AudioTrack
    {
        int id = 0;
        QString label;
    };
    // The engine's tracks that the audio picker lists, labelled, in the engine's order.
    static QList<AudioTrack> listedAudioTracks(const MediaEngine &engine);
    // The picker rows as the QML pickers read them: {id, label} and {value, label}.
    static QVariantList audioTrackMaps(const QList<AudioTrack> &tracks);
    static QVariantList speedOptionMaps();

    // `session` is not owned and outlives the controls (it is usually their sibling).
    explicit PlayerControlsState(PlaybackSession *session, QObject *parent = nullptr);
    ~PlayerControlsState() override;

    // Once the session has its engine: follows its volume and tracks, restores the stored
    // levels and takes the player's keys. Once only. Controls without an overlay (a reel card's
    // play/pause and progress bar) stay unstarted: play/pause, seeking and the timeline act on
    // the session, while the overlay, levels, pickers, lock and keys stay off.
    void start(Setup setup);
    // Gives the keys back, stops the timers and leaves full screen; once only.
    void dispose();
    // The stored brightness and volume onto the session's current engine, for a player whose
    // levels are per engine: a stored mute only silences the engine, so unmuting it returns to
    // the volume before the mute (full volume unless one was muted here).
    void restoreLevels();
    // A panel of the owner's own over the controls (the subtitle sheet) that Escape closes
    // before it leaves: answers true when it closed one.
    void setPanelCloser(std::function<bool()> closeOpenPanel) { m_closeOpenPanel = std::move(closeOpenPanel); }

    [[nodiscard]] PlaybackSession *session() const { return m_session; }
    // The overlay's timers and visibility; null before start().
    [[nodiscard]] PlayerControls *overlay() const { return m_controls; }
    [[nodiscard]] bool hideTimerActive() const;
    [[nodiscard]] bool controlsVisible() const;
    [[nodiscard]] bool controlsShown() const;
    [[nodiscard]] bool locked() const;
    [[nodiscard]] bool lockButtonShown() const;
    [[nodiscard]] bool speedPickerOpen() const;
    [[nodiscard]] bool audioPickerOpen() const;
    [[nodiscard]] bool levelShown() const;
    [[nodiscard]] bool levelIsBrightness() const;
    [[nodiscard]] QString levelText() const;
    [[nodiscard]] bool seekDragging() const { return m_seekDragging; }
    [[nodiscard]] qint64 seekDragMs() const { return m_seekDragMs; }
    [[nodiscard]] double seekDragMsValue() const { return double(m_seekDragMs); }
    [[nodiscard]] double positionMsValue() const { return double(timelinePosition()); }
    [[nodiscard]] double durationMsValue() const { return double(timelineDuration()); }
    [[nodiscard]] double bufferedMsValue() const { return double(m_timeline ? m_timeline->buffered() : m_session->buffered()); }
    // Per engine: the engine's (100 without one); otherwise the controls' own.
    [[nodiscard]] double volume() const;
    [[nodiscard]] bool muted() const { return m_muted; }
    [[nodiscard]] double volumeBeforeMute() const { return m_volumeBeforeMute; }
    [[nodiscard]] double brightness() const { return m_brightness; }
    [[nodiscard]] double speed() const { return m_session->speed(); }
    [[nodiscard]] bool isFullscreen() const { return m_isFullscreen; }
    [[nodiscard]] QVariantList speedOptions() const;
    // The listed tracks as maps {id, label}, in the engine's order.
    [[nodiscard]] QVariantList audioTracks() const;
    [[nodiscard]] int currentAudioTrackId() const { return m_currentAudioTrackId; }
    [[nodiscard]] bool audioButtonShown() const { return m_audioTracks.size() > 1; }
    [[nodiscard]] QString positionText() const;
    [[nodiscard]] QString durationText() const;
    // A time as the controls write it: "mm:ss", "h:mm:ss" at an hour or more, Persian digits.
    Q_INVOKABLE QString timeText(double ms) const;
    // Where a picker `pickerWidth` wide opens beside its button, `gap` px away, kept 8 px inside
    // the screen.
    Q_INVOKABLE double pickerLeft(double anchorLeft, double anchorWidth, double pickerWidth, double screenWidth, double gap = 20) const;

    // Whether the player's keys act now: its route is the top pushed route, nothing is open on
    // the root navigator (dialog, sheet, menu or full screen) and no text field has the focus.
    [[nodiscard]] bool keysActive() const;
    // The player's key handling (the application-wide handler): true when the key was consumed.
    bool handleKey(const QKeyEvent &event);

    Q_INVOKABLE void showControls();
    Q_INVOKABLE void hideControls();
    Q_INVOKABLE void resetHideTimer();
    // Play/pause from a control: also restarts the hide timer.
    Q_INVOKABLE void playPause();
    Q_INVOKABLE void seekTo(qint64 ms);
    Q_INVOKABLE void seekBy(qint64 offsetMs);
    // Pointer input on the whole screen and the video area, in window coordinates.
    Q_INVOKABLE void pointerMoved(double x, double y);
    // The pointer on the video, sorted by the drag classifier into the tap and the drags below.
    Q_INVOKABLE void videoPressed(double x, double y);
    Q_INVOKABLE void videoMoved(double x, double y, double windowWidth, double windowHeight);
    Q_INVOKABLE void videoReleased();
    Q_INVOKABLE void videoCanceled();
    Q_INVOKABLE void videoTapped();
    Q_INVOKABLE void horizontalDragStarted(double x);
    Q_INVOKABLE void horizontalDragMoved(double x, double windowWidth);
    Q_INVOKABLE void horizontalDragEnded();
    Q_INVOKABLE void verticalDragStarted(double x, double y, double windowWidth);
    Q_INVOKABLE void verticalDragMoved(double y, double windowHeight);
    Q_INVOKABLE void verticalDragEnded();
    // The timeline: x on a bar `width` wide.
    Q_INVOKABLE void timelineTapped(double x, double width);
    Q_INVOKABLE void timelineDragStarted();
    Q_INVOKABLE void timelineDragMoved(double x, double width);
    Q_INVOKABLE void timelineDragEnded();
    // Volume and brightness.
    Q_INVOKABLE void toggleMute();
    Q_INVOKABLE void adjustVolume(double step);
    Q_INVOKABLE void levelGroupEntered();
    Q_INVOKABLE void volumeSliderStarted();
    Q_INVOKABLE void volumeSliderMoved(double volume);
    Q_INVOKABLE void volumeSliderReleased(double volume);
    Q_INVOKABLE void brightnessSliderStarted();
    Q_INVOKABLE void brightnessSliderMoved(double brightness);
    Q_INVOKABLE void brightnessSliderReleased(double brightness);
    Q_INVOKABLE void resetBrightness();
    // Speed, audio tracks, pickers, full screen, lock.
    Q_INVOKABLE void setSpeed(double rate);
    Q_INVOKABLE void selectAudioTrack(int id);
    Q_INVOKABLE void toggleSpeedPicker();
    Q_INVOKABLE void toggleAudioPicker();
    Q_INVOKABLE void closePickers();
    Q_INVOKABLE void toggleFullscreen();
    Q_INVOKABLE void toggleLock();
    // Escape: leaves full screen and pauses; exitRequested() follows once the key event is
    // over.
    Q_INVOKABLE void escape();

Q_SIGNALS:
    void controlsChanged();
    // The listed audio tracks or the current one changed (the picker's rows are rebuilt only then).
    void audioTracksChanged();
    void positionChanged();
    // Full screen came or went at the window manager's word.
    void fullscreenChanged();
    // Escape asked to leave the player.
    void exitRequested();

private:
    [[nodiscard]] bool active() const { return m_isActive ? m_isActive() : m_session->isActive(); }
    [[nodiscard]] bool takesGestures() const { return !m_takesGestures || m_takesGestures(); }
    // Whether there is a volume and a speed to change: per engine, only while there is an engine.
    [[nodiscard]] bool hasVolume() const { return !m_levelsPerEngine || m_session->engine(); }
    [[nodiscard]] qint64 timelinePosition() const { return m_timeline ? m_timeline->position() : m_session->position(); }
    [[nodiscard]] qint64 timelineDuration() const { return m_timeline ? m_timeline->duration() : m_session->duration(); }
    [[nodiscard]] bool seeks() const { return !m_timeline || m_timeline->seeks(); }
    [[nodiscard]] qint64 barTarget(double x, double width) const;
    // Active, in front and not under the root navigator's dialogs, sheets and menus.
    [[nodiscard]] bool inFront() const;
    void loadPlaybackPrefs();
    void followEngine();
    void refreshAudioTracks();
    void setEngineVolume(double volume);

    PlaybackSession *m_session;
    PlayerControls *m_controls = nullptr;
    PlayerPrefs *m_prefs = nullptr;
    QPointer<NavigationProvider> m_navigation;
    QString m_routeName;
    std::function<bool(bool)> m_setFullscreen;
    std::function<bool()> m_closeOpenPanel;
    std::function<bool()> m_isActive;
    bool m_takesKeys = true;
    bool m_levelsPerEngine = false;
    bool m_storesVolumeOnUnmute = false;
    std::function<bool()> m_takesGestures;
    std::function<void()> m_playPause;
    std::optional<Setup::Timeline> m_timeline;
    std::function<bool()> m_inFront;
    std::function<std::optional<bool>(const QKeyEvent &)> m_ownKey;
    std::function<void(qint64)> m_seekBy;
    std::function<void()> m_escape;
    bool m_started = false;
    bool m_disposed = false;

    bool m_seekDragging = false;
    qint64 m_seekDragMs = 0;
    double m_volume = 100.0;
    bool m_muted = false;
    double m_volumeBeforeMute = 100.0;
    double m_brightness = 1.0;
    bool m_isFullscreen = false;

    QList<AudioTrack> m_audioTracks;
    int m_currentAudioTrackId = 0;
    bool m_hDragActive = false;
    double m_hDragStartX = 0;
    qint64 m_hDragBasePosition = 0;
    bool m_vDragActive = false;
    bool m_vDragAdjustsBrightness = false;
    double m_vDragStartY = 0;
    double m_vDragStartVolume = 0;
    double m_vDragStartBrightness = 1.0;
    QMetaObject::Connection m_tracksConnection;
    QMetaObject::Connection m_currentTrackConnection;
    VideoDragClassifier m_videoDrag;
};
