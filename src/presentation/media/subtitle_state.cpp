/*
 * Decides which subtitle text the player shows and keeps libmpv and the stored preferences in step
 * with the style. attach() comes first: it loads the style and connects the engine's events, and
 * these drive the rest. A load starts a file fetch and a mirror, a position moves the current cue
 * through lookUp(), and track events choose a track and schedule another mirror. m_generation ties
 * a fetch to the episode that started it. m_style.enabled is what the screen obeys now, while
 * m_userEnabled is what gets stored, and the two may differ after an episode switch.
 */
#include "subtitle_state.h"

#include "data/playback/player_log.h"
#include "data/playback/subtitle_parser.h"
#include "data/playback/subtitle_service.h"
#include "foundation/clock.h"
#include "foundation/detached.h"
#include "foundation/persian_utils.h"
#include "presentation/media/mpv_properties.h"

#include <QStringList>

#include <cmath>

namespace {

// fromRgba() keeps the top byte as alpha, which the plain QColor(QRgb) constructor would ignore.
QVariantList paletteOf(const QList<quint32> &palette)
{
    QVariantList out;
    for (const quint32 c : palette)
        out << QColor::fromRgba(c);
    return out;
}

// libmpv's lines of the current subtitle, without blank lines.
QString joinedLines(const QString &text)
{
    QStringList lines;
    // Blank lines are judged on a trimmed copy but kept lines go in untrimmed; just the two ends
    // of the joined text are trimmed. "a\n \nb" becomes "a\nb".
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (!SubtitleParser::trimmed(line).isEmpty())
            lines << line;
    }
    return SubtitleParser::trimmed(lines.join(QLatin1Char('\n')));
}

QString noneIfEmpty(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("none") : text;
}

} // namespace

SubtitleState::SubtitleState(QObject *parent)
    : QObject(parent)
{
}

SubtitleState::~SubtitleState() = default;

void SubtitleState::attach(MediaEngine *engine, Preferences *prefs, Clock *clock, std::function<QString()> subtitleUrl)
{
    // Old connections go first, so attaching twice does not deliver each engine event twice.
    detach();
    m_prefs = prefs;
    m_clock = clock ? clock : Clock::system();
    m_subtitleUrl = std::move(subtitleUrl);
    // Created on the first attach and reused by later ones.
    if (!m_service)
        m_service = new SubtitleService(prefs, m_clock, this);

    m_style = SubtitleSettings::load(prefs);
    // From here on the stored switch lives apart from m_style.enabled, which resetForEpisode() may
    // turn on by itself.
    m_userEnabled = m_style.enabled;
    qCDebug(lcPlayer).noquote() << "subtitles: style loaded: size" << m_style.fontSize << "weight" << m_style.fontWeight()
                                << "colour" << m_style.textColor << "background" << m_style.bgColor << m_style.bgOpacity
                                << m_style.bgEnabled << "stroke" << m_style.strokeEnabled << m_style.strokeSize
                                << m_style.strokeColor << "bottom" << m_style.bottomOffset << "on" << m_style.enabled
                                << "delay" << m_style.delayMs;
    Q_EMIT styleChanged();
    Q_EMIT textChanged();

    // The style is already loaded and announced at this point, so a null engine still leaves a
    // usable settings sheet.
    m_engine = engine;
    if (!engine)
        return;
    m_connections << connect(engine, &MediaEngine::loaded, this, &SubtitleState::onLoaded);
    m_connections << connect(engine, &MediaEngine::positionChanged, this, &SubtitleState::onPosition);
    m_connections << connect(engine, &MediaEngine::subtitleTextChanged, this, &SubtitleState::onEngineText);
    m_connections << connect(engine, &MediaEngine::tracksChanged, this, &SubtitleState::onTracks);
    m_connections << connect(engine, &MediaEngine::currentTracksChanged, this, &SubtitleState::onCurrentTracks);
    // The connections report later changes only, so text the engine already holds is taken over by
    // hand.
    onEngineText(engine->subtitleText());
}

void SubtitleState::detach()
{
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_engine = nullptr;
    // A fetch still in flight compares this number when it resumes and then drops its cues. Cues
    // and text already shown stay until resetForEpisode().
    ++m_generation;
}

void SubtitleState::resetForEpisode()
{
    // Has to happen before the new media's loaded event, since onLoaded() hands the current number
    // to loadFile(). A fetch started under 3 that resumes under 4 ends without touching the new
    // episode.
    ++m_generation;
    m_embeddedText.clear();
    m_cues.clear();
    m_index = SubtitleCueIndex();
    m_currentCue = -1;
    m_currentTrack = MediaTrack();
    m_hasTextTracks = false;
    // Shown again for the new episode; the user's stored choice stays as it was.
    const bool wasEnabled = m_style.enabled;
    m_style.enabled = true;
    if (!wasEnabled)
        Q_EMIT styleChanged();
    Q_EMIT availableChanged();
    Q_EMIT textChanged();
}

QString SubtitleState::text() const
{
    // Embedded text goes before the file's cue, so a cue is visible only while the engine reports
    // no text.
    if (!m_embeddedText.isEmpty())
        return m_embeddedText;
    if (m_currentCue >= 0 && m_currentCue < m_cues.size())
        return SubtitleParser::displayText(m_cues[m_currentCue].text);
    return {};
}

void SubtitleState::onLoaded()
{
    MediaEngine *engine = m_engine;
    if (!engine)
        return;
    const QString lines = joinedLines(engine->subtitleText());
    // Same comparison as in onEngineText(): a text that is already shown raises no signal.
    if (lines != m_embeddedText) {
        m_embeddedText = lines;
        Q_EMIT textChanged();
    }
    runDetached(mirror());
    // The style goes out twice for each load, now and 500 ms later; the second run sends whatever
    // the style is by then.
    scheduleMirror(kSecondMirrorMs);
    // No callback or an empty name means no fetch, and then cuesLoaded() is not emitted either.
    const QString url = m_subtitleUrl ? m_subtitleUrl() : QString();
    if (!url.isEmpty())
        runDetached(loadFile(url, m_generation));
}

// The parameters are taken by value because the coroutine outlives the call: a reference to the
// caller's url would dangle after the first suspension.
QCoro::Task<> SubtitleState::loadFile(QString url, int generation)
{
    QPointer<SubtitleState> self(this);
    QList<SubtitleCue> cues = co_await m_service->fetch(url);
    // The order matters: `self` is tested before any member is read, because this object may have
    // been destroyed during the fetch.
    if (!self || generation != m_generation || !m_engine)
        co_return;
    Q_EMIT cuesLoaded(int(cues.size()));
    if (cues.isEmpty())
        co_return;
    // The cues go in before the embedded track is switched off. onTracks() picks a track only
    // while m_cues is empty, so with the opposite order a track report in between could turn one
    // on again.
    setCues(std::move(cues));
    // The file wins over an embedded track: libmpv stops producing that track's text.
    m_engine->selectSubtitleTrack(0);
}

void SubtitleState::setCues(QList<SubtitleCue> cues)
{
    m_cues = std::move(cues);
    m_index = SubtitleCueIndex(m_cues);
    // The old number refers to the old list. Without this, landing on the same number in the new
    // list would look unchanged to lookUp() and raise no textChanged().
    m_currentCue = -1;
    lookUp();
    Q_EMIT availableChanged();
}

void SubtitleState::onPosition(qint64 ms)
{
    // The position is not remembered either, so a style change during the drag looks up the cue of
    // the last position before it.
    if (m_paused && m_paused())
        return;
    // Kept even without cues, so that a file arriving later is matched to the current position at
    // once by setCues().
    m_lastPosition = ms;
    if (!m_cues.isEmpty())
        lookUp();
}

void SubtitleState::lookUp()
{
    // A positive delay shows cues later: at 10000 ms with a delay of 2500 the cue of 7500 is
    // shown, and with -2500 the cue of 12500.
    const qsizetype cue = m_index.indexAt(m_lastPosition - m_style.delayWholeMs());
    if (cue == m_currentCue)
        return;
    m_currentCue = cue;
    Q_EMIT textChanged();
}

void SubtitleState::onEngineText(const QString &text)
{
    const QString lines = joinedLines(text);
    if (lines == m_embeddedText)
        return;
    m_embeddedText = lines;
    Q_EMIT textChanged();
}

void SubtitleState::onTracks()
{
    MediaEngine *engine = m_engine;
    if (!engine)
        return;
    QList<MediaTrack> offered;
    for (const MediaTrack &t : engine->subtitleTracks()) {
        // A track with neither title nor language is passed over: it does not make subtitles
        // available and is not picked below.
        if (!t.title.isEmpty() || !t.language.isEmpty())
            offered << t;
    }
    const bool hadTracks = m_hasTextTracks;
    m_hasTextTracks = !offered.isEmpty();
    if (hadTracks != m_hasTextTracks)
        Q_EMIT availableChanged();
    if (offered.isEmpty())
        return;
    // A track is picked only when subtitles are on, none is selected (id 0) and no file has
    // supplied cues, so an existing selection is left alone.
    if (m_style.enabled && engine->currentSubtitleTrack().id == 0 && m_cues.isEmpty())
        engine->selectSubtitleTrack(offered.first().id);
    scheduleMirror(m_trackMirrorMs);
}

void SubtitleState::onCurrentTracks()
{
    MediaEngine *engine = m_engine;
    if (!engine)
        return;
    // The codec of this track decides which branch mirror() takes, hence the new mirror after a
    // switch.
    m_currentTrack = engine->currentSubtitleTrack();
    if (m_currentTrack.id != 0)
        scheduleMirror(m_trackMirrorMs);
}

void SubtitleState::scheduleMirror(qint64 ms)
{
    if (!m_clock)
        return;
    // Pending calls are neither merged nor cancelled: two reports in a row give two mirror runs.
    // The engine is checked again when the time comes, since detach() may have run meanwhile.
    m_clock->singleShot(ms, this, [this] {
        if (m_engine)
            runDetached(mirror());
    });
}

void SubtitleState::save()
{
    // Stores the user's switch instead of the one on screen. If the user turned subtitles off and
    // a new episode shows them again, the stored value remains false.
    SubtitleStyle stored = m_style;
    stored.enabled = m_userEnabled;
    SubtitleSettings::save(m_prefs, stored);
}

QCoro::Task<> SubtitleState::mirror()
{
    // Both pointers are guarded because the player may close while libmpv is answering. After each
    // co_await the code uses only locals until `self` has been checked.
    QPointer<SubtitleState> self(this);
    QPointer<MediaEngine> engine = m_engine;
    if (!engine)
        co_return;
    ++m_mirrorRuns;
    // Stored before libmpv is asked, so a property that fails does not lose the user's choice.
    save();
    qCDebug(lcPlayer).noquote() << "subtitles: mirror: track" << (m_currentTrack.id ? QString::number(m_currentTrack.id) : QStringLiteral("none"))
                                << noneIfEmpty(m_currentTrack.title) << noneIfEmpty(m_currentTrack.language)
                                << noneIfEmpty(m_currentTrack.codec) << "cues" << m_cues.size() << "active" << (m_currentCue >= 0);
    if (isBitmapTrack()) {
        // libmpv cannot restyle a picture: it only shows or hides it.
        const QString visible = m_style.enabled ? QStringLiteral("yes") : QStringLiteral("no");
        co_await setMpvProperty(engine, QStringLiteral("sub-visibility"), visible);
    } else {
        MpvProperties properties = m_style.mpvProperties();
        const MpvPropertyResult result = co_await applyMpvProperties(engine, std::move(properties));
        if (result.allOk())
            qCDebug(lcPlayer).noquote() << "✅ subtitles: all" << result.applied << "properties applied";
        else
            qCWarning(lcPlayer).noquote() << "⚠️ subtitles:" << result.applied << "ok," << result.failed.size()
                                          << "failed:" << result.failed.join(QStringLiteral(", "));
    }
    if (self)
        Q_EMIT mirrored();
}

void SubtitleState::openSheet()
{
    if (m_sheetOpen)
        return;
    m_sheetOpen = true;
    Q_EMIT sheetOpenChanged();
}

void SubtitleState::closeSheet()
{
    if (!m_sheetOpen)
        return;
    m_sheetOpen = false;
    Q_EMIT sheetOpenChanged();
}

void SubtitleState::change(const QString &setting, const QVariant &value, bool commit)
{
    SubtitleStyle &s = m_style;
    // An index outside the palette leaves the field as it was: with seven text colours, 6 is taken
    // and 7 is ignored.
    const auto index = [&value](int size, int &field) {
        const int v = value.toInt();
        if (v >= 0 && v < size)
            field = v;
    };
    if (setting == SubtitleSettings::kEnabled) {
        s.enabled = value.toBool();
        // Here the user decides, so both switches move together.
        m_userEnabled = s.enabled;
    } else if (setting == SubtitleSettings::kFontSize) {
        s.fontSize = value.toDouble();
    } else if (setting == SubtitleSettings::kBottomOffset) {
        s.bottomOffset = value.toDouble();
    } else if (setting == QLatin1String("sub_delay_s")) {
        // Seconds become whole milliseconds: -2.5 gives -2500 and 1.2346 gives 1235.
        s.delayMs = double(std::llround(value.toDouble() * 1000.0));
    } else if (setting == SubtitleSettings::kDelayMs) {
        s.delayMs = value.toDouble();
    } else if (setting == SubtitleSettings::kFontWeight) {
        // Takes a weight such as 700, whereas the preference of the same key holds the index, here
        // 6.
        s.fontWeightIndex = SubtitleStyle::weightIndexOf(value.toInt());
    } else if (setting == SubtitleSettings::kColor) {
        index(int(SubtitleStyle::textPalette().size()), s.textColor);
    } else if (setting == SubtitleSettings::kBgColor) {
        index(int(SubtitleStyle::backgroundPalette().size()), s.bgColor);
    } else if (setting == SubtitleSettings::kStrokeColor) {
        index(int(SubtitleStyle::strokePalette().size()), s.strokeColor);
    } else if (setting == SubtitleSettings::kBgEnabled) {
        s.bgEnabled = value.toBool();
    } else if (setting == SubtitleSettings::kStrokeEnabled) {
        s.strokeEnabled = value.toBool();
    } else if (setting == SubtitleSettings::kBgOpacity) {
        s.bgOpacity = value.toDouble();
    } else if (setting == SubtitleSettings::kStrokeSize) {
        s.strokeSize = value.toDouble();
    } else {
        qCWarning(lcPlayer).noquote() << "subtitles: unknown setting" << setting;
        return;
    }
    Q_EMIT styleChanged();
    // `showing` depends on the enabled switch but notifies through textChanged, so the style
    // signal alone would not refresh it.
    Q_EMIT textChanged();
    // A new delay may point to another cue, which should appear without waiting for the next
    // position event.
    if (!m_cues.isEmpty())
        lookUp();
    if (!commit)
        return;
    // mirror() returns before storing when there is no engine, so the style is saved directly in
    // that case.
    if (m_engine)
        runDetached(mirror());
    else
        save();
}

QVariantList SubtitleState::cueLines(const QString &text) const
{
    QVariantList out;
    if (text.isEmpty())
        return out;
    // Inner empty lines are kept as entries of their own: "a\n\nb" gives three maps.
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        out << QVariantMap{{QStringLiteral("text"), PersianUtils::withDirectionMark(line)},
                           {QStringLiteral("rightToLeft"), !PersianUtils::startsLeftToRight(line)}};
    }
    return out;
}

QString SubtitleState::delayLabel() const
{
    // Rounded for display only: 2340 ms reads "2.3s" while the cue lookup still uses 2340.
    return QString::number(m_style.delayMs / 1000.0, 'f', 1) + QLatin1Char('s');
}

QString SubtitleState::delayCaption() const
{
    return QStringLiteral("تأخیر: ") + PersianUtils::toFaDigits(QString::number(m_style.delayMs / 1000.0, 'f', 1)) + QStringLiteral(" ثانیه");
}

QVariantList SubtitleState::textPalette() const
{
    return paletteOf(SubtitleStyle::textPalette());
}

QVariantList SubtitleState::backgroundPalette() const
{
    return paletteOf(SubtitleStyle::backgroundPalette());
}

QVariantList SubtitleState::strokePalette() const
{
    return paletteOf(SubtitleStyle::strokePalette());
}
