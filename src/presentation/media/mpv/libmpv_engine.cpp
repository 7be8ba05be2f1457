#include "libmpv_engine.h"
#include "platform/audio_outputs.h"
#include "presentation/media/media_layer.h"

#include "mpv_core.h"

#include <QCoreApplication>
#include <QTimer>

#include <atomic>
#include <clocale>
#include <cmath>
#include <coroutine>
#include <cstring>
#include <functional>
#include <unordered_map>
#include <vector>

namespace {

// One pending answer of the player core (a loaded file, a finished seek, a set property),
// awaited by a coroutine. The engine completes it; when the engine goes first it completes
// it as disposed, so no awaiting coroutine is left hanging.
struct Waiter
{
    enum class State { Pending, Done, Superseded, Failed, Disposed };
    State state = State::Pending;
    QString message;
    int64_t entryId = -1;
    std::coroutine_handle<> handle;
};
using WaiterPtr = std::shared_ptr<Waiter>;

// Coroutines whose waiter is settled, in the order they were settled (the GUI thread's). They
// resume from a fresh turn of the event loop: the engine may be in the middle of draining its
// events or of being destroyed. An engine that goes in the application's last moments settles
// its waiters after the last turn; those resume as the application closes, when whatever they
// return to has gone and is seen gone by its guard, instead of staying suspended for ever.
std::vector<std::coroutine_handle<>> s_toResume;
bool s_resumeQueued = false;
bool s_resumeAtExit = false;

void resumeSettled()
{
    s_resumeQueued = false;
    // A resumed coroutine may settle more waiters: those wait for a turn of their own.
    for (std::coroutine_handle<> h : std::exchange(s_toResume, {}))
        h.resume();
}

void resumeSettledAtExit()
{
    s_resumeAtExit = false;
    while (!s_toResume.empty())
        resumeSettled();
}

void resumeSoon(std::coroutine_handle<> h)
{
    s_toResume.push_back(h);
    if (!s_resumeAtExit) {
        s_resumeAtExit = true;
        qAddPostRoutine(resumeSettledAtExit);
    }
    if (!s_resumeQueued) {
        s_resumeQueued = true;
        QMetaObject::invokeMethod(QCoreApplication::instance(), [] { resumeSettled(); }, Qt::QueuedConnection);
    }
}

void finish(const WaiterPtr &w, Waiter::State state, const QString &message = {})
{
    if (!w || w->state != Waiter::State::Pending)
        return;
    w->state = state;
    w->message = message;
    if (auto h = std::exchange(w->handle, {}))
        resumeSoon(h);
}

// Holds a plain pointer: the awaiting coroutine keeps the waiter alive in a local, and g++ 12
// may destroy a temporary with a non-trivial destructor twice inside a co_await expression.
struct WaiterAwaitable
{
    Waiter *w;
    bool await_ready() const noexcept { return w->state != Waiter::State::Pending; }
    void await_suspend(std::coroutine_handle<> h) noexcept { w->handle = h; }
    void await_resume() const noexcept {}
};

const QString kClosed = QStringLiteral("the media engine is closed");

QVariant nodeToVariant(const mpv_node &node)
{
    switch (node.format) {
    case MPV_FORMAT_STRING:
    case MPV_FORMAT_OSD_STRING:
        return QString::fromUtf8(node.u.string);
    case MPV_FORMAT_FLAG:
        return node.u.flag != 0;
    case MPV_FORMAT_INT64:
        return QVariant::fromValue<qlonglong>(node.u.int64);
    case MPV_FORMAT_DOUBLE:
        return node.u.double_;
    case MPV_FORMAT_NODE_ARRAY: {
        QVariantList list;
        for (int i = 0; i < node.u.list->num; ++i)
            list.append(nodeToVariant(node.u.list->values[i]));
        return list;
    }
    case MPV_FORMAT_NODE_MAP: {
        QVariantMap map;
        for (int i = 0; i < node.u.list->num; ++i)
            map.insert(QString::fromUtf8(node.u.list->keys[i]), nodeToVariant(node.u.list->values[i]));
        return map;
    }
    case MPV_FORMAT_NONE:
    case MPV_FORMAT_NODE:
    case MPV_FORMAT_BYTE_ARRAY:
        break;
    }
    return {};
}

qint64 toMs(double seconds)
{
    if (!std::isfinite(seconds) || seconds < 0)
        return 0;
    return static_cast<qint64>(std::llround(seconds * 1000.0));
}

QList<MediaTrack> parseTracks(const QVariant &value)
{
    QList<MediaTrack> tracks;
    const QVariantList list = value.toList();
    for (const QVariant &v : list) {
        const QVariantMap m = v.toMap();
        MediaTrack t;
        t.id = m.value(QStringLiteral("id")).toInt();
        t.type = m.value(QStringLiteral("type")).toString();
        t.title = m.value(QStringLiteral("title")).toString();
        t.language = m.value(QStringLiteral("lang")).toString();
        t.codec = m.value(QStringLiteral("codec")).toString();
        t.isDefault = m.value(QStringLiteral("default")).toBool();
        t.external = m.value(QStringLiteral("external")).toBool();
        t.selected = m.value(QStringLiteral("selected")).toBool();
        tracks.append(t);
    }
    return tracks;
}

// Errors that libmpv logs while it falls back by itself, with playback unharmed: a hardware
// decoder that is missing (software decoding takes over) and an audio device that cannot be
// opened (the video plays on without sound). They are logged, not reported as playback errors.
bool isFallbackNotice(const char *prefix, const QString &text)
{
    const QByteArray p(prefix ? prefix : "");
    if (p == "ao" || p.startsWith("ao/") || p.startsWith("vaapi") || p.startsWith("vdpau") || p.startsWith("cuda")
        || p.startsWith("hwdec"))
        return true;
    // The player core says so itself when no audio output opens ("cplayer: Could not
    // open/initialize audio device -> no sound.").
    if (p == "cplayer" && text.contains(QLatin1String("audio device")))
        return true;
    return text.contains(QLatin1String("AVHWDeviceContext")) || text.contains(QLatin1String("libcuda"))
        || text.contains(QLatin1String("CUDA"));
}

enum Observed : uint64_t {
    kTimePos = 1,
    kDuration,
    kCacheTime,
    kPause,
    kIdleActive,
    kPausedForCache,
    kEofReached,
    kTrackList,
    kSubText,
    kVolume,
    kSpeed,
    kMute,
    kVideoWidth,
    kVideoHeight,
};

} // namespace

struct LibmpvEngine::Private
{
    using ReplyHandler = std::function<void(int error, const mpv_node *result)>;
    struct Reply
    {
        WaiterPtr waiter;
        ReplyHandler handler;
    };

    LibmpvEngine *q = nullptr;
    Options options;
    std::shared_ptr<MpvCore> core;
    QString startError;

    bool paused = true;
    bool idle = true;
    bool fileLoaded = false;
    bool loading = false;
    bool pausedForCache = false;

    WaiterPtr openWaiter;
    QString pendingSource;
    MediaOpenOptions pendingOptions;
    bool loadQueued = false;
    // Set by stop() until the next load: the stopped file's position, duration and cache
    // changes may still be queued, and must not undo the reset.
    bool stopped = false;
    int64_t currentEntryId = -1;
    int64_t loadedEntryId = -1;
    std::unordered_map<int64_t, std::pair<bool, QString>> endedEntries; // id -> (failed, message)

    uint64_t nextReply = 1000;
    std::unordered_map<uint64_t, Reply> replies;
    std::vector<WaiterPtr> seekWaiters;

    mpv_handle *handle() const { return core ? core->handle : nullptr; }

    uint64_t addReply(WaiterPtr waiter, ReplyHandler handler)
    {
        const uint64_t id = nextReply++;
        replies.emplace(id, Reply{std::move(waiter), std::move(handler)});
        return id;
    }

    // Settles the open in flight from what is known about its playlist entry.
    void settleOpen()
    {
        const WaiterPtr w = openWaiter;
        if (!w || w->entryId < 0)
            return;
        if (loadedEntryId == w->entryId) {
            openWaiter.reset();
            finish(w, Waiter::State::Done);
            return;
        }
        const auto it = endedEntries.find(w->entryId);
        if (it != endedEntries.end()) {
            openWaiter.reset();
            finish(w, it->second.first ? Waiter::State::Failed : Waiter::State::Superseded, it->second.second);
        }
    }
};

LibmpvEngine::LibmpvEngine(QObject *parent)
    : LibmpvEngine(Options{}, parent)
{
}

LibmpvEngine::LibmpvEngine(Options options, QObject *parent)
    : MediaEngine(parent)
    , d(std::make_unique<Private>())
{
    d->q = this;
    d->options = std::move(options);
    start();
}

LibmpvEngine::~LibmpvEngine()
{
    if (mpv_handle *h = d->handle()) {
        // A video item may still hold the core for a moment (its render context has to be
        // freed on its own thread first): make sure nothing keeps playing meanwhile.
        const char *stopCmd[] = {"stop", nullptr};
        mpv_command_async(h, 0, stopCmd);
        // The engine's last call into the handle. Its wakeup callback stays set until the core
        // goes, but posts nothing to this engine once this returns; a drain posted before is
        // dropped with the engine.
        d->core->wakeups.detach();
    }
    finish(d->openWaiter, Waiter::State::Disposed);
    for (auto &[id, reply] : d->replies)
        finish(reply.waiter, Waiter::State::Disposed);
    for (const WaiterPtr &w : d->seekWaiters)
        finish(w, Waiter::State::Disposed);
    retireMpvCore(std::move(d->core), nullptr);
}

void LibmpvEngine::start()
{
    // libmpv refuses to start unless numbers are formatted the C way.
    if (const char *numeric = std::setlocale(LC_NUMERIC, nullptr); !numeric || std::strcmp(numeric, "C") != 0)
        std::setlocale(LC_NUMERIC, "C");

    mpv_handle *h = mpv_create();
    if (!h) {
        d->startError = QStringLiteral("libmpv could not create a player");
        qCWarning(lcMedia) << "media engine:" << d->startError;
        return;
    }
    const auto option = [h](const char *name, const QString &value) {
        const int rc = mpv_set_option_string(h, name, value.toUtf8().constData());
        if (rc < 0)
            qCWarning(lcMedia).nospace() << "media engine: option " << name << " refused: " << mpv_error_string(rc);
    };
    // Nothing from the user's own mpv set-up, no scripts, no key handling of libmpv's own,
    // no downloads through external tools.
    option("config", QStringLiteral("no"));
    option("load-scripts", QStringLiteral("no"));
    option("ytdl", QStringLiteral("no"));
    option("osc", QStringLiteral("no"));
    // The built-in statistics page, console and profile scripts each start a Lua thread.
    option("load-stats-overlay", QStringLiteral("no"));
    option("load-osd-console", QStringLiteral("no"));
    option("load-auto-profiles", QStringLiteral("no"));
    option("input-default-bindings", QStringLiteral("no"));
    option("input-vo-keyboard", QStringLiteral("no"));
    option("terminal", QStringLiteral("no"));
    option("gpu-hwdec-interop", QStringLiteral("no"));
    // Every player of the app, whatever it plays, decodes with what the machine was found to
    // offer; a player's own properties never name a decoder.
    option("hwdec", MediaLayer::hardwareDecoding());
    option("title", kTitle);
    option("idle", QStringLiteral("yes"));
    option("pause", QStringLiteral("yes"));
    option("keep-open", QStringLiteral("yes"));
    option("audio-pitch-correction", QStringLiteral("no"));
    option("osd-level", QStringLiteral("0"));
    option("demuxer-max-bytes", QString::number(kBufferBytes));
    option("demuxer-max-back-bytes", QString::number(kBufferBytes));
    option("demuxer-lavf-o", QStringLiteral("protocol_whitelist=[%1]").arg(kProtocolWhitelist));
    option("vo", d->options.video == VideoOutput::RenderApi ? QStringLiteral("libmpv") : QStringLiteral("null"));
    // By default libmpv renders a frame early and then blocks inside the render call until the
    // frame's display time, up to this offset (50 ms). Our video items render on the thread that
    // also runs the interface (always for the software item), which then stalls for most of
    // every frame interval: no early render, no wait.
    option("video-timing-offset", QStringLiteral("0"));
    if (d->options.video == VideoOutput::None)
        option("vid", QStringLiteral("no"));
    const QString audioOutputs = d->options.audioOutput.isEmpty() ? AudioOutputs::preferred() : d->options.audioOutput;
    if (!audioOutputs.isEmpty())
        option("ao", audioOutputs);
    mpv_request_log_messages(h, d->options.logLevel.toUtf8().constData());

    const int rc = mpv_initialize(h);
    if (rc < 0) {
        d->startError = QStringLiteral("libmpv could not start: %1").arg(QString::fromUtf8(mpv_error_string(rc)));
        qCWarning(lcMedia) << "media engine:" << d->startError;
        mpv_terminate_destroy(h);
        return;
    }
    d->core = std::make_shared<MpvCore>(h);

    mpv_observe_property(h, kTimePos, "time-pos", MPV_FORMAT_DOUBLE);
    mpv_observe_property(h, kDuration, "duration", MPV_FORMAT_DOUBLE);
    mpv_observe_property(h, kCacheTime, "demuxer-cache-time", MPV_FORMAT_DOUBLE);
    mpv_observe_property(h, kPause, "pause", MPV_FORMAT_FLAG);
    mpv_observe_property(h, kIdleActive, "idle-active", MPV_FORMAT_FLAG);
    mpv_observe_property(h, kPausedForCache, "paused-for-cache", MPV_FORMAT_FLAG);
    mpv_observe_property(h, kEofReached, "eof-reached", MPV_FORMAT_FLAG);
    mpv_observe_property(h, kTrackList, "track-list", MPV_FORMAT_NODE);
    mpv_observe_property(h, kSubText, "sub-text", MPV_FORMAT_STRING);
    mpv_observe_property(h, kVolume, "volume", MPV_FORMAT_DOUBLE);
    mpv_observe_property(h, kSpeed, "speed", MPV_FORMAT_DOUBLE);
    mpv_observe_property(h, kMute, "mute", MPV_FORMAT_FLAG);
    mpv_observe_property(h, kVideoWidth, "dwidth", MPV_FORMAT_INT64);
    mpv_observe_property(h, kVideoHeight, "dheight", MPV_FORMAT_INT64);
    d->core->wakeups.attach(this, "drainEvents");
    mpv_set_wakeup_callback(h, &MpvWakeupRelay::onWakeup, &d->core->wakeups);
}

bool LibmpvEngine::isStarted() const
{
    return d->core != nullptr;
}

QString LibmpvEngine::startError() const
{
    return d->startError;
}

std::shared_ptr<MpvCore> LibmpvEngine::core() const
{
    return d->core;
}

void LibmpvEngine::renderTargetReady()
{
    // Video was turned off for an item to let go of its render context: back on for this one.
    if (d->core && d->core->videoShut.exchange(false))
        setStringAsync("vid", QStringLiteral("auto"));
    if (d->loadQueued && d->core && d->core->renderContexts.load() > 0)
        issueLoad();
}

QCoro::Task<bool> LibmpvEngine::open(QString source, MediaOpenOptions options)
{
    if (!d->core)
        throw MediaEngineError(d->startError.isEmpty() ? kClosed : d->startError);

    finish(std::exchange(d->openWaiter, {}), Waiter::State::Superseded);
    resetPlayback();
    auto waiter = std::make_shared<Waiter>();
    d->openWaiter = waiter;
    d->pendingSource = std::move(source);
    d->pendingOptions = std::move(options);
    d->loading = true;
    updateBuffering(true);
    if (d->options.video == VideoOutput::RenderApi && d->core->renderContexts.load() == 0) {
        qCDebug(lcMedia) << "media engine: load waits for a video surface";
        d->loadQueued = true;
    } else {
        issueLoad();
    }

    co_await WaiterAwaitable{waiter.get()};
    switch (waiter->state) {
    case Waiter::State::Done:
        co_return true;
    case Waiter::State::Superseded:
        co_return false;
    case Waiter::State::Failed:
        throw MediaEngineError(waiter->message);
    case Waiter::State::Disposed:
    case Waiter::State::Pending:
        break;
    }
    throw MediaEngineError(kClosed);
}

void LibmpvEngine::issueLoad()
{
    d->loadQueued = false;
    mpv_handle *h = d->handle();
    const WaiterPtr waiter = d->openWaiter;
    if (!h || !waiter)
        return;

    // Request headers belong to one load: set them (or clear them) right before it.
    QList<QByteArray> fields;
    for (const auto &[name, value] : std::as_const(d->pendingOptions.httpHeaders))
        fields.append((name + QStringLiteral(": ") + value).toUtf8());
    std::vector<mpv_node> items(static_cast<size_t>(fields.size()));
    for (qsizetype i = 0; i < fields.size(); ++i) {
        items[static_cast<size_t>(i)].format = MPV_FORMAT_STRING;
        items[static_cast<size_t>(i)].u.string = fields[i].data();
    }
    mpv_node_list list{};
    list.num = static_cast<int>(items.size());
    list.values = items.data();
    mpv_node node{};
    node.format = MPV_FORMAT_NODE_ARRAY;
    node.u.list = &list;
    // Asynchronous requests reach the core in the order they are made, so the headers and
    // the pause state are in place when the load starts.
    mpv_set_property_async(h, 0, "http-header-fields", MPV_FORMAT_NODE, &node);
    setFlagAsync("pause", d->pendingOptions.startPaused);

    const QByteArray src = d->pendingSource.toUtf8();
    const uint64_t id = d->addReply(waiter, [this, waiter](int error, const mpv_node *result) {
        if (error < 0) {
            if (d->openWaiter == waiter)
                d->openWaiter.reset();
            d->loading = false;
            updateBuffering(d->pausedForCache);
            finish(waiter, Waiter::State::Failed, QString::fromUtf8(mpv_error_string(error)));
            return;
        }
        const QVariantMap answer = result ? nodeToVariant(*result).toMap() : QVariantMap{};
        waiter->entryId = answer.value(QStringLiteral("playlist_entry_id"), -1).toLongLong();
        if (d->openWaiter == waiter && waiter->entryId < 0) {
            // An older libmpv without entry ids: the next loaded file is this one.
            waiter->entryId = d->currentEntryId;
        }
        d->settleOpen();
    });
    const char *cmd[] = {"loadfile", src.constData(), "replace", nullptr};
    d->stopped = false;
    const int rc = mpv_command_async(h, id, cmd);
    if (rc < 0) {
        d->replies.erase(id);
        d->openWaiter.reset();
        finish(waiter, Waiter::State::Failed, QString::fromUtf8(mpv_error_string(rc)));
    }
}

void LibmpvEngine::play()
{
    setFlagAsync("pause", false);
}

void LibmpvEngine::pause()
{
    setFlagAsync("pause", true);
}

void LibmpvEngine::stop()
{
    d->loadQueued = false;
    finish(std::exchange(d->openWaiter, {}), Waiter::State::Superseded);
    for (const WaiterPtr &w : std::exchange(d->seekWaiters, {}))
        finish(w, Waiter::State::Done);
    if (mpv_handle *h = d->handle()) {
        const char *cmd[] = {"stop", nullptr};
        mpv_command_async(h, 0, cmd);
    }
    d->stopped = true;
    resetPlayback();
}

QCoro::Task<> LibmpvEngine::seek(qint64 positionMs)
{
    mpv_handle *h = d->handle();
    if (!h)
        throw MediaEngineError(d->startError.isEmpty() ? kClosed : d->startError);
    if (!d->fileLoaded)
        throw MediaEngineError(QStringLiteral("nothing is loaded to seek in"));

    auto waiter = std::make_shared<Waiter>();
    const uint64_t id = d->addReply(waiter, [this, waiter](int error, const mpv_node *) {
        if (error < 0) {
            finish(waiter, Waiter::State::Failed, QString::fromUtf8(mpv_error_string(error)));
            return;
        }
        // The seek is under way; it is done when playback restarts at the new position.
        d->seekWaiters.push_back(waiter);
    });
    const QByteArray target = QByteArray::number(static_cast<double>(std::max<qint64>(0, positionMs)) / 1000.0, 'f', 3);
    const char *cmd[] = {"seek", target.constData(), "absolute", nullptr};
    const int rc = mpv_command_async(h, id, cmd);
    if (rc < 0) {
        d->replies.erase(id);
        throw MediaEngineError(QString::fromUtf8(mpv_error_string(rc)));
    }
    // A seek the core never confirms (a stream that stalls) must not hold its caller for ever.
    QTimer::singleShot(10000, this, [waiter] { finish(waiter, Waiter::State::Done); });

    co_await WaiterAwaitable{waiter.get()};
    if (waiter->state == Waiter::State::Failed)
        throw MediaEngineError(QStringLiteral("seek failed: %1").arg(waiter->message));
    if (waiter->state == Waiter::State::Disposed)
        throw MediaEngineError(kClosed);
}

void LibmpvEngine::setVolume(double volume)
{
    setDoubleAsync("volume", std::clamp(volume, 0.0, 100.0));
}

void LibmpvEngine::setSpeed(double speed)
{
    if (speed > 0)
        setDoubleAsync("speed", speed);
}

void LibmpvEngine::setMuted(bool muted)
{
    setFlagAsync("mute", muted);
}

void LibmpvEngine::selectAudioTrack(int id)
{
    setStringAsync("aid", id > 0 ? QString::number(id) : QStringLiteral("no"));
}

void LibmpvEngine::selectSubtitleTrack(int id)
{
    setStringAsync("sid", id > 0 ? QString::number(id) : QStringLiteral("no"));
}

QCoro::Task<> LibmpvEngine::setRawProperty(QString name, QString value)
{
    mpv_handle *h = d->handle();
    if (!h)
        throw MediaEngineError(d->startError.isEmpty() ? kClosed : d->startError);
    if (name.isEmpty())
        throw MediaEngineError(QStringLiteral("a property needs a name"));

    auto waiter = std::make_shared<Waiter>();
    const uint64_t id = d->addReply(waiter, [waiter, name](int error, const mpv_node *) {
        // libmpv's verdict on the value is not the caller's concern: a refused value keeps
        // the previous one. It is worth a debug line when tuning properties.
        if (error < 0)
            qCDebug(lcMedia).nospace() << "media engine: libmpv kept its value of " << name << ": " << mpv_error_string(error);
        finish(waiter, Waiter::State::Done);
    });
    const QByteArray n = name.toUtf8();
    const QByteArray v = value.toUtf8();
    const char *str = v.constData();
    const int rc = mpv_set_property_async(h, id, n.constData(), MPV_FORMAT_STRING, &str);
    if (rc < 0) {
        d->replies.erase(id);
        qCDebug(lcMedia).nospace() << "media engine: libmpv refused " << name << ": " << mpv_error_string(rc);
        co_return;
    }
    co_await WaiterAwaitable{waiter.get()};
    if (waiter->state == Waiter::State::Disposed)
        throw MediaEngineError(kClosed);
}

QVariant LibmpvEngine::rawProperty(const QString &name) const
{
    mpv_handle *h = d->handle();
    if (!h)
        return {};
    mpv_node node{};
    if (mpv_get_property(h, name.toUtf8().constData(), MPV_FORMAT_NODE, &node) < 0)
        return {};
    QVariant value = nodeToVariant(node);
    mpv_free_node_contents(&node);
    return value;
}

void LibmpvEngine::setFlagAsync(const char *name, bool value)
{
    if (mpv_handle *h = d->handle()) {
        int flag = value ? 1 : 0;
        mpv_set_property_async(h, 0, name, MPV_FORMAT_FLAG, &flag);
    }
}

void LibmpvEngine::setDoubleAsync(const char *name, double value)
{
    if (mpv_handle *h = d->handle())
        mpv_set_property_async(h, 0, name, MPV_FORMAT_DOUBLE, &value);
}

void LibmpvEngine::setStringAsync(const char *name, const QString &value)
{
    if (mpv_handle *h = d->handle()) {
        const QByteArray v = value.toUtf8();
        const char *str = v.constData();
        mpv_set_property_async(h, 0, name, MPV_FORMAT_STRING, &str);
    }
}

void LibmpvEngine::resetPlayback()
{
    d->fileLoaded = false;
    d->loading = false;
    updatePosition(0);
    updateDuration(0);
    updateBufferedEnd(0);
    updateCompleted(false);
    updateSubtitleText({});
    updateTracks({});
    updateBuffering(d->pausedForCache);
    recomputePlaying();
}

void LibmpvEngine::recomputePlaying()
{
    updatePlaying(d->fileLoaded && !d->paused && !d->idle);
}

void LibmpvEngine::drainEvents()
{
    if (d->core)
        d->core->wakeups.draining();
    const QPointer<LibmpvEngine> self(this);
    while (self && d->core) {
        mpv_event *event = mpv_wait_event(d->core->handle, 0);
        if (event->event_id == MPV_EVENT_NONE)
            break;
        handleEvent(event);
    }
}

void LibmpvEngine::handleEvent(void *raw)
{
    auto *event = static_cast<mpv_event *>(raw);
    switch (event->event_id) {
    case MPV_EVENT_COMMAND_REPLY:
    case MPV_EVENT_SET_PROPERTY_REPLY: {
        const auto it = d->replies.find(event->reply_userdata);
        if (it == d->replies.end())
            return;
        Private::Reply reply = std::move(it->second);
        d->replies.erase(it);
        const mpv_node *result = nullptr;
        if (event->event_id == MPV_EVENT_COMMAND_REPLY && event->data)
            result = &static_cast<mpv_event_command *>(event->data)->result;
        reply.handler(event->error, result);
        return;
    }
    case MPV_EVENT_START_FILE: {
        const auto *start = static_cast<mpv_event_start_file *>(event->data);
        d->currentEntryId = start->playlist_entry_id;
        d->loading = true;
        updateBuffering(true);
        return;
    }
    case MPV_EVENT_FILE_LOADED:
        d->fileLoaded = true;
        d->loading = false;
        d->loadedEntryId = d->currentEntryId;
        updateBuffering(d->pausedForCache);
        recomputePlaying();
        d->settleOpen();
        Q_EMIT loaded();
        return;
    case MPV_EVENT_END_FILE: {
        const auto *end = static_cast<mpv_event_end_file *>(event->data);
        const bool failed = end->reason == MPV_END_FILE_REASON_ERROR;
        QString message;
        if (failed) {
            message = QStringLiteral("could not load the media: %1").arg(QString::fromUtf8(mpv_error_string(end->error)));
            qCWarning(lcMedia).noquote() << "media engine:" << message;
        }
        d->endedEntries[end->playlist_entry_id] = {failed, message};
        if (d->endedEntries.size() > 16)
            d->endedEntries.erase(d->endedEntries.begin());
        if (end->playlist_entry_id == d->currentEntryId) {
            d->fileLoaded = false;
            d->loading = false;
            updateBuffering(d->pausedForCache);
            recomputePlaying();
            for (const WaiterPtr &w : std::exchange(d->seekWaiters, {}))
                finish(w, Waiter::State::Done);
        }
        d->settleOpen();
        if (failed)
            Q_EMIT errorOccurred(message);
        return;
    }
    case MPV_EVENT_PLAYBACK_RESTART: {
        d->loading = false;
        updateBuffering(d->pausedForCache);
        // The position event may come after the restart: read it now so that whoever awaited
        // the seek sees the new position.
        double pos = 0;
        if (mpv_get_property(d->core->handle, "time-pos", MPV_FORMAT_DOUBLE, &pos) >= 0)
            updatePosition(toMs(pos));
        for (const WaiterPtr &w : std::exchange(d->seekWaiters, {}))
            finish(w, Waiter::State::Done);
        return;
    }
    case MPV_EVENT_LOG_MESSAGE: {
        const auto *msg = static_cast<mpv_event_log_message *>(event->data);
        const QString text = scrubMediaMessage(QStringLiteral("%1: %2").arg(QString::fromUtf8(msg->prefix), QString::fromUtf8(msg->text)));
        qCWarning(lcMedia).noquote() << "libmpv:" << text;
        if (msg->log_level <= MPV_LOG_LEVEL_ERROR && !isFallbackNotice(msg->prefix, text))
            Q_EMIT errorOccurred(text);
        return;
    }
    case MPV_EVENT_PROPERTY_CHANGE: {
        const auto *prop = static_cast<mpv_event_property *>(event->data);
        const bool has = prop->format != MPV_FORMAT_NONE && prop->data;
        const auto dbl = [&] { return has && prop->format == MPV_FORMAT_DOUBLE ? *static_cast<double *>(prop->data) : 0.0; };
        const auto flag = [&] { return has && prop->format == MPV_FORMAT_FLAG && *static_cast<int *>(prop->data) != 0; };
        switch (event->reply_userdata) {
        case kTimePos:
            // An unloaded file reports no position; the last one stays until the next load.
            if (has && !d->stopped)
                updatePosition(toMs(dbl()));
            return;
        case kDuration:
            if (has && !d->stopped)
                updateDuration(toMs(dbl()));
            return;
        case kCacheTime:
            if (has && !d->stopped)
                updateBufferedEnd(toMs(dbl()));
            return;
        case kPause:
            d->paused = flag();
            recomputePlaying();
            return;
        case kIdleActive:
            d->idle = flag();
            recomputePlaying();
            return;
        case kPausedForCache:
            d->pausedForCache = flag();
            updateBuffering(d->loading || d->pausedForCache);
            return;
        case kEofReached:
            updateCompleted(flag());
            return;
        case kTrackList: {
            const QVariant list = has ? nodeToVariant(*static_cast<mpv_node *>(prop->data)) : QVariant();
            QSize coded;
            for (const QVariant &v : list.toList()) {
                const QVariantMap m = v.toMap();
                if (m.value(QStringLiteral("type")).toString() == QLatin1String("video") && m.value(QStringLiteral("selected")).toBool())
                    coded = QSize(m.value(QStringLiteral("demux-w")).toInt(), m.value(QStringLiteral("demux-h")).toInt());
            }
            d->core->trackWidth.store(std::clamp(coded.width(), 0, 1 << 16));
            d->core->trackHeight.store(std::clamp(coded.height(), 0, 1 << 16));
            updateTracks(parseTracks(list));
            return;
        }
        case kSubText:
            updateSubtitleText(has && prop->format == MPV_FORMAT_STRING ? QString::fromUtf8(*static_cast<char **>(prop->data)) : QString());
            return;
        case kVolume:
            if (has)
                updateVolume(dbl());
            return;
        case kSpeed:
            if (has)
                updateSpeed(dbl());
            return;
        case kMute:
            updateMuted(flag());
            return;
        case kVideoWidth:
        case kVideoHeight: {
            const int pixels = has && prop->format == MPV_FORMAT_INT64 ? int(std::clamp<int64_t>(*static_cast<int64_t *>(prop->data), 0, 1 << 16)) : 0;
            (event->reply_userdata == kVideoWidth ? d->core->videoWidth : d->core->videoHeight).store(pixels);
            return;
        }
        default:
            return;
        }
    }
    case MPV_EVENT_NONE:
    case MPV_EVENT_SHUTDOWN:
    case MPV_EVENT_GET_PROPERTY_REPLY:
    case MPV_EVENT_CLIENT_MESSAGE:
    case MPV_EVENT_VIDEO_RECONFIG:
    case MPV_EVENT_AUDIO_RECONFIG:
    case MPV_EVENT_SEEK:
    case MPV_EVENT_QUEUE_OVERFLOW:
    case MPV_EVENT_HOOK:
    case MPV_EVENT_IDLE:
    case MPV_EVENT_TICK:
        return;
    }
}
