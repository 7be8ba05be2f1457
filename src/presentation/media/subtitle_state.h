#pragma once

#include "data/playback/subtitle_cue_index.h"
#include "data/playback/subtitle_parser.h"
#include "presentation/media/media_engine.h"
#include "presentation/media/subtitle_style.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariantList>

#include <QCoroTask>

#include <functional>

class Clock;
class Preferences;
class SubtitleService;

// A player's subtitles, the title player's and the room player's alike: the text shown over the
// video (the stream's own text track, or the cue of the downloaded subtitle file at the delayed
// position), the user's style with its settings sheet, and the mirror of that style into libmpv
// for what libmpv draws itself. Both players read and write the same twelve keys, so a style
// chosen in one holds in the other.
//
// The player's state attaches it to its engine; from then on it follows the engine's events by
// itself: every loaded media fetches the subtitle file the player names, every position picks
// the cue, every track change may pick an embedded track and re-mirrors the style.
class SubtitleState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A player's state owns its subtitles")

    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    // The box is drawn: subtitles are on and there is text.
    Q_PROPERTY(bool showing READ showing NOTIFY textChanged)
    // Something to show: a subtitle file with cues, or a text track of the stream.
    Q_PROPERTY(bool available READ available NOTIFY availableChanged)
    Q_PROPERTY(int cueCount READ cueCount NOTIFY availableChanged)
    Q_PROPERTY(bool sheetOpen READ sheetOpen NOTIFY sheetOpenChanged)

    Q_PROPERTY(bool enabled READ enabled NOTIFY styleChanged)
    Q_PROPERTY(double fontSize READ fontSize NOTIFY styleChanged)
    Q_PROPERTY(int fontWeight READ fontWeight NOTIFY styleChanged)
    Q_PROPERTY(int textColorIndex READ textColorIndex NOTIFY styleChanged)
    Q_PROPERTY(int bgColorIndex READ bgColorIndex NOTIFY styleChanged)
    Q_PROPERTY(int strokeColorIndex READ strokeColorIndex NOTIFY styleChanged)
    Q_PROPERTY(double bgOpacity READ bgOpacity NOTIFY styleChanged)
    Q_PROPERTY(bool bgEnabled READ bgEnabled NOTIFY styleChanged)
    Q_PROPERTY(bool strokeEnabled READ strokeEnabled NOTIFY styleChanged)
    Q_PROPERTY(double strokeSize READ strokeSize NOTIFY styleChanged)
    Q_PROPERTY(double bottomOffset READ bottomOffset NOTIFY styleChanged)
    Q_PROPERTY(double delayMs READ delayMs NOTIFY styleChanged)
    Q_PROPERTY(QColor textColor READ textColor NOTIFY styleChanged)
    Q_PROPERTY(QColor strokeColor READ strokeColor NOTIFY styleChanged)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor NOTIFY styleChanged)
    // The sheet's delay texts: "-2.5s" and "تأخیر: -۲٫۵ ثانیه".
    Q_PROPERTY(QString delayLabel READ delayLabel NOTIFY styleChanged)
    Q_PROPERTY(QString delayCaption READ delayCaption NOTIFY styleChanged)
    Q_PROPERTY(QVariantList textPalette READ textPalette CONSTANT)
    Q_PROPERTY(QVariantList backgroundPalette READ backgroundPalette CONSTANT)
    Q_PROPERTY(QVariantList strokePalette READ strokePalette CONSTANT)

public:
    static constexpr qint64 kSecondMirrorMs = 500;
    static constexpr qint64 kTrackMirrorMs = 150;

    explicit SubtitleState(QObject *parent = nullptr);
    ~SubtitleState() override;

    // Starts following `engine` (null: stops). `prefs` may be null (nothing is stored or
    // cached). `subtitleUrl` names the subtitle file of what the engine plays, read at every load.
    void attach(MediaEngine *engine, Preferences *prefs, Clock *clock, std::function<QString()> subtitleUrl);
    // Asked on every position event: while it answers true (a seek drag on the timeline) the
    // shown cue stays as it is.
    void setPaused(std::function<bool()> paused) { m_paused = std::move(paused); }
    // How long after a track report the style is mirrored again (the title player's 150 ms by
    // default).
    void setTrackMirrorDelay(qint64 ms) { m_trackMirrorMs = ms; }
    void detach();
    // An episode switch: no cue, no file, no track of the episode before; subtitles shown again
    // for the new episode without changing the user's stored choice.
    void resetForEpisode();

    [[nodiscard]] QString text() const;
    [[nodiscard]] bool showing() const { return m_style.enabled && !text().isEmpty(); }
    [[nodiscard]] bool available() const { return !m_cues.isEmpty() || m_hasTextTracks; }
    [[nodiscard]] int cueCount() const { return int(m_cues.size()); }
    [[nodiscard]] bool sheetOpen() const { return m_sheetOpen; }
    [[nodiscard]] const SubtitleStyle &style() const { return m_style; }
    [[nodiscard]] const QList<SubtitleCue> &cues() const { return m_cues; }
    // The cue shown now (index into cues()), -1 for none.
    [[nodiscard]] qsizetype currentCue() const { return m_currentCue; }
    [[nodiscard]] QString embeddedText() const { return m_embeddedText; }
    [[nodiscard]] MediaTrack currentTrack() const { return m_currentTrack; }
    [[nodiscard]] bool isBitmapTrack() const { return SubtitleStyle::isBitmapCodec(m_currentTrack.codec); }
    // The user's own subtitle switch, as stored.
    [[nodiscard]] bool storedEnabled() const { return m_userEnabled; }
    // Mirror runs started (tests).
    [[nodiscard]] int mirrorRuns() const { return m_mirrorRuns; }

    [[nodiscard]] bool enabled() const { return m_style.enabled; }
    [[nodiscard]] double fontSize() const { return m_style.fontSize; }
    [[nodiscard]] int fontWeight() const { return m_style.fontWeight(); }
    [[nodiscard]] int textColorIndex() const { return m_style.textColor; }
    [[nodiscard]] int bgColorIndex() const { return m_style.bgColor; }
    [[nodiscard]] int strokeColorIndex() const { return m_style.strokeColor; }
    [[nodiscard]] double bgOpacity() const { return m_style.bgOpacity; }
    [[nodiscard]] bool bgEnabled() const { return m_style.bgEnabled; }
    [[nodiscard]] bool strokeEnabled() const { return m_style.strokeEnabled; }
    [[nodiscard]] double strokeSize() const { return m_style.strokeSize; }
    [[nodiscard]] double bottomOffset() const { return m_style.bottomOffset; }
    [[nodiscard]] double delayMs() const { return m_style.delayMs; }
    [[nodiscard]] QColor textColor() const { return QColor::fromRgba(m_style.textRgb()); }
    [[nodiscard]] QColor strokeColor() const { return QColor::fromRgba(m_style.strokeRgb()); }
    [[nodiscard]] QColor backgroundColor() const { return QColor::fromRgba(m_style.backgroundRgb()); }
    [[nodiscard]] QString delayLabel() const;
    [[nodiscard]] QString delayCaption() const;
    [[nodiscard]] QVariantList textPalette() const;
    [[nodiscard]] QVariantList backgroundPalette() const;
    [[nodiscard]] QVariantList strokePalette() const;

    // The lines of a cue as the box draws them, each a paragraph of its own that reads in the
    // direction of its own first strong letter (right to left when it has none): a cue of an
    // English line over a Persian one keeps each in its order. One map a line, split at "\n":
    // "text" (the line after its direction mark) and "rightToLeft".
    Q_INVOKABLE QVariantList cueLines(const QString &text) const;

    Q_INVOKABLE void openSheet();
    Q_INVOKABLE void closeSheet();
    // One change of the sheet: `setting` is the preference key ("sub_font_size", ...; the
    // delay slider hands seconds as "sub_delay_s"). A committed change (a tap, the end of a
    // drag) is mirrored into libmpv and stored; a passing one (during a drag) only redraws.
    Q_INVOKABLE void change(const QString &setting, const QVariant &value, bool commit = true);

    // Sends the style to libmpv and stores it; resolves when libmpv has it.
    QCoro::Task<> mirror();

Q_SIGNALS:
    void textChanged();
    void availableChanged();
    void sheetOpenChanged();
    void styleChanged();
    // The cues of a subtitle file were loaded (possibly none).
    void cuesLoaded(int count);
    void mirrored();

private:
    void onLoaded();
    void onPosition(qint64 ms);
    void onEngineText(const QString &text);
    void onTracks();
    void onCurrentTracks();
    void lookUp();
    void setCues(QList<SubtitleCue> cues);
    void scheduleMirror(qint64 ms);
    void save();
    QCoro::Task<> loadFile(QString url, int generation);

    QPointer<MediaEngine> m_engine;
    QList<QMetaObject::Connection> m_connections;
    Preferences *m_prefs = nullptr;
    Clock *m_clock = nullptr;
    SubtitleService *m_service = nullptr;
    std::function<QString()> m_subtitleUrl;
    std::function<bool()> m_paused;

    SubtitleStyle m_style;
    bool m_userEnabled = true;
    bool m_sheetOpen = false;

    QList<SubtitleCue> m_cues;
    SubtitleCueIndex m_index;
    qsizetype m_currentCue = -1;
    QString m_embeddedText;
    MediaTrack m_currentTrack;
    bool m_hasTextTracks = false;
    qint64 m_lastPosition = 0;
    int m_generation = 0;
    int m_mirrorRuns = 0;
    qint64 m_trackMirrorMs = kTrackMirrorMs;
};
