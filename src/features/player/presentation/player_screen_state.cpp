#include "player_screen_state.h"

#include "data/api/api_exception.h"
#include "data/api/api_service.h"
#include "data/download/download_database.h"
#include "data/stores/cw_backdrop_store.h"
#include "data/stores/local_watch_stores.h"
#include "data/stores/offline_watch_store.h"
#include "data/session/user_session.h"
#include "features/player/domain/player_controls.h"
#include "features/player/domain/player_prefs.h"
#include "features/player/domain/player_rules.h"
#include "foundation/clock.h"
#include "foundation/persian_utils.h"
#include "platform/keep_awake.h"
#include "presentation/media/media_module.h"
#include "presentation/media/mpv_properties.h"
#include "presentation/kit/app_toast.h"
#include "presentation/media/playback_keep_awake.h"
#include "presentation/navigation/back_handling.h"
#include "presentation/navigation/hardware_keyboard.h"
#include "presentation/navigation/navigation_provider.h"
#include "presentation/shell/app_state.h"
#include "presentation/shell/window_close_guard.h"
#include "services/app_services.h"
#include "services/app_stores.h"
#include "services/change_channels.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QJSValue>
#include <QKeyEvent>
#include <QQuickWindow>
#include <QMetaObject>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <stdexcept>

using namespace PlayerRules;

namespace {

int g_openPlayers = 0;

std::optional<PlayerEnvironment> &defaultEnvironment()
{
    static std::optional<PlayerEnvironment> env;
    return env;
}

const QString kNoLinkMovie = QStringLiteral("لینک پخش در دسترس نیست. لطفاً از صفحه جزئیات فیلم وارد شوید.");
const QString kNoLinkSeries = QStringLiteral("لطفاً از صفحه جزئیات سریال، قسمت مورد نظر را انتخاب کنید.");
const QString kNoLinkEpisode = QStringLiteral("لینک پخش این قسمت در دسترس نیست.");
const QString kMovieLinksFailed = QStringLiteral("خطا در بارگذاری لینک فیلم: ");
const QString kEpisodeFailed = QStringLiteral("خطا در بارگذاری قسمت: ");
const QString kVideoFailed = QStringLiteral("خطا در بارگذاری ویدیو: ");
const QString kEpisodeFileMissing = QStringLiteral("فایل این قسمت پیدا نشد.");
// Shown when a source is refused before it reaches the engine.
const QString kSourceRefused = QStringLiteral("نشانی پخش پذیرفته نیست.");

QString failureText(const std::exception &e)
{
    if (const auto *api = dynamic_cast<const ApiException *>(&e))
        return api->message();
    if (const auto *media = dynamic_cast<const MediaEngineError *>(&e))
        return scrubMediaMessage(media->message());
    return scrubMediaMessage(QString::fromUtf8(e.what()));
}

// A `var` property of QML hands values over wrapped in script values; the route reader takes
// plain ones.
QVariant plainValue(const QVariant &v)
{
    return v.metaType() == QMetaType::fromType<QJSValue>() ? v.value<QJSValue>().toVariant() : v;
}

QVariant plainRouteArgument(const QVariant &given)
{
    QVariant argument = plainValue(given);
    if (argument.typeId() == QMetaType::QVariantMap) {
        QVariantMap map = argument.toMap();
        const auto movie = map.find(QStringLiteral("movie"));
        if (movie != map.end())
            *movie = plainValue(*movie);
        argument = map;
    }
    return argument;
}

// Runs a detached task to its end; its failures were handled inside.
void detach(QCoro::Task<> task)
{
    Q_UNUSED(task)
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Environment and route

PlayerEnvironment PlayerEnvironment::fromServices(AppServices *services)
{
    PlayerEnvironment env;
    if (!services)
        return env;
    env.clock = services->clock();
    env.api = services->api();
    env.stores = services->stores();
    env.downloads = services->downloadDatabase();
    env.preferences = services->preferences();
    return env;
}

void PlayerEnvironment::setDefault(std::optional<PlayerEnvironment> environment)
{
    defaultEnvironment() = std::move(environment);
}

PlayerEnvironment PlayerEnvironment::fromApp()
{
    if (defaultEnvironment())
        return *defaultEnvironment();
    AppState *state = AppState::current();
    PlayerEnvironment env = fromServices(state ? state->services() : AppServices::instance());
    if (state) {
        env.navigation = state->navigation();
        QPointer<UserSession> auth = state->auth();
        env.currentUserId = [auth]() -> std::optional<qint64> { return auth ? auth->userId() : std::nullopt; };
    }
    env.closeGuard = WindowCloseGuard::instance();
    env.lifecycle = AppLifecycle::instance();
    env.setFullscreen = [](bool on) {
        QWindow *window = nullptr;
        for (QWindow *w : QGuiApplication::topLevelWindows()) {
            if (qobject_cast<QQuickWindow *>(w) && w->isVisible()) {
                window = w;
                break;
            }
        }
        if (!window)
            return false;
        if (on)
            window->showFullScreen();
        else
            window->showNormal();
        return true;
    };
    return env;
}

PlayerRouteConfig PlayerScreenState::fromRouteArgument(const QVariant &given)
{
    const AppServices *services = AppServices::instance();
    return PlayerRouteReader(services ? services->server() : ServerConfig::fromEnvironment()).read(plainRouteArgument(given));
}

// ---------------------------------------------------------------------------------------------
// Start

PlayerScreenState::PlayerScreenState(QObject *parent)
    : QObject(parent)
{
}

PlayerScreenState::~PlayerScreenState()
{
    m_destroying = true;
    if (m_started && !m_disposed)
        dispose();
}

int PlayerScreenState::openPlayers()
{
    return g_openPlayers;
}

void PlayerScreenState::setEnvironment(PlayerEnvironment environment)
{
    m_env = std::move(environment);
    m_envSet = true;
}

void PlayerScreenState::setRouteArgument(const QVariant &argument)
{
    m_routeArgument = argument;
    Q_EMIT routeArgumentChanged();
}

void PlayerScreenState::componentComplete()
{
    m_qmlComplete = true;
    start();
}

void PlayerScreenState::start()
{
    start(fromRouteArgument(m_routeArgument));
}

void PlayerScreenState::start(PlayerRouteConfig config)
{
    if (m_started)
        return;
    if (!m_envSet)
        m_env = PlayerEnvironment::fromApp();
    if (!m_env.clock)
        m_env.clock = Clock::system();
    // The media module loads after the app's first frame: a player opened before it is ready
    // waits for it, showing its loading state, and starts then.
    if (!m_env.createEngine && !MediaModule::instance()->isFinished()) {
        MediaModule::instance()->load();
        connect(MediaModule::instance(), &MediaModule::finished, this, [this, config = std::move(config)]() mutable {
            start(std::move(config));
        }, Qt::SingleShotConnection);
        return;
    }
    m_started = true;
    m_config = std::move(config);

    ++g_openPlayers;
    m_offlineRowTitle = m_config.offlineRowTitle;

    // Closing the window waits (briefly) for one last save.
    m_closeGuard = m_env.closeGuard;
    if (m_closeGuard) {
        QPointer<PlayerScreenState> self(this);
        m_closeGuard->hold(this, kCloseSaveLimitMs, [self]() -> QCoro::Task<> {
            if (self)
                return self->onWindowClose();
            return []() -> QCoro::Task<> { co_return; }();
        });
    }

    m_movie = m_config.movie.value_or(Movie{});

    AppStores *stores = m_env.stores;
    m_source.emplace(stores ? stores->linkPreference() : nullptr,
                     m_env.api ? std::optional<ServerConfig>(m_env.api->server()) : std::nullopt);
    WatchProgressSaver::Stores saverStores;
    if (stores) {
        saverStores.positions = stores->positions();
        saverStores.watchTracker = stores->watchTracker();
        saverStores.linkPreference = stores->linkPreference();
        saverStores.cwHidden = stores->cwHidden();
        saverStores.offlineWatch = stores->offlineWatch();
    }
    m_saver = new WatchProgressSaver(m_env.clock, m_env.api, saverStores, m_env.currentUserId, [this] { return progress(); }, this);
    connect(m_saver, &WatchProgressSaver::saveFinished, this, &PlayerScreenState::saveFinished);
    connect(m_saver, &WatchProgressSaver::offlineRecorded, CwEvents::instance(), &CwEvents::offlineRecorded);

    if (m_env.lifecycle)
        m_lifecycleConnection = connect(m_env.lifecycle, &AppLifecycle::stateChanged, this, &PlayerScreenState::onLifecycle);

    if (!m_config.offline && m_env.stores) {
        CwBackdropStore *backdrops = m_env.stores->cwBackdrops();
        backdrops->init();
        if (m_movie.id > 0 && !m_movie.backdropUrl.isEmpty())
            backdrops->put(m_movie.id, m_movie.backdropUrl);
    }

    m_navProvider = m_env.navigation;
    if (m_navProvider) {
        if (m_navProvider->depth() > 0)
            m_lastNavTop = m_navProvider->pushedRouteText();
        m_navConnection = connect(m_navProvider, &NavigationProvider::changed, this, &PlayerScreenState::onNavTopChanged);
    }

    MediaEngine *engine = m_env.createEngine ? m_env.createEngine() : MediaModule::instance()->createEngine();
    m_engine = engine;
    Q_EMIT engineChanged();
    KeepAwake *lock = m_env.keepAwake;
    if (!lock) {
        m_ownKeepAwake = KeepAwake::createSystem();
        lock = m_ownKeepAwake.get();
    }
    m_keepAwakeFollower = std::make_unique<PlaybackKeepAwake>(engine, lock);
    setupControls();
    m_playingSubscription = connect(engine, &MediaEngine::playingChanged, this, [this](bool playing) {
        if (playing == m_isPlaying)
            return;
        m_isPlaying = playing;
        Q_EMIT changed();
    });

    m_saver->setUserId(currentUser());
    if (userId() && m_env.stores)
        m_env.stores->positions()->init(*userId());

    m_episodeId = m_config.episodeId;
    m_quality = m_config.quality.value_or(QString());
    m_seasonNumber = m_config.seasonNumber ? m_config.seasonNumber : m_movie.seasonNumber;
    m_episodeNumber = m_config.episodeNumber ? m_config.episodeNumber : m_movie.episodeNumber;

    m_resumePosition = routeResumeMs(m_config.startPositionMs);

    // Subtitles follow the engine by themselves. An episode switch starts the new episode
    // without the file, cues or track of the one before: an episode without a subtitle file
    // of its own shows none.
    m_subtitles->attach(engine, m_env.preferences, m_env.clock, [this] { return m_movie.subtitleUrl; });
    // The cue follows the video, not a timeline being dragged; a hidden screen changes nothing.
    m_subtitles->setPaused([this] { return seekDragging() || !shown(); });
    m_episodes->attach(
        [api = m_env.api, db = m_env.downloads, offline = m_config.offline, id = m_movie.id, seriesId = m_config.offlineSeriesId,
         seriesTitle = m_config.offlineSeriesTitle.isEmpty() ? m_movie.title : m_config.offlineSeriesTitle] {
            return EpisodeOrder::fetch(api, db, offline, id, seriesId, seriesTitle);
        },
        [this](const QVariantMap &entry) { detach(goToEpisode(entry)); });
    m_episodes->setCurrentEpisode(m_episodeId);
    connect(this, &PlayerScreenState::changed, this, [this, last = m_episodeId]() mutable {
        if (m_episodeId == last)
            return;
        last = m_episodeId;
        m_movie.subtitleUrl.clear();
        m_subtitles->resetForEpisode();
        m_episodes->setCurrentEpisode(m_episodeId);
        detach(m_episodes->load());
    });
    connect(this, &PlayerScreenState::engineChanged, m_subtitles, [this] {
        if (!m_engine)
            m_subtitles->detach();
    });
    if (m_movie.isSeries)
        detach(m_episodes->load());

    Q_EMIT changed();
    chooseSource();
}

std::optional<qint64> PlayerScreenState::currentUser() const
{
    return m_saver ? m_saver->currentUser() : std::nullopt;
}

std::optional<qint64> PlayerScreenState::userId() const
{
    return m_saver ? m_saver->userId() : std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Source choice

void PlayerScreenState::chooseSource()
{
    switch (PlayerSource::firstStep(m_config.movie.has_value(), m_movie, m_episodeId, m_config.offline, m_config.userSelectedLink)) {
    case PlayerSource::Step::NoMovie:
        qCWarning(lcPlayer) << "player: Movie is required";
        setLoading(false);
        return;
    case PlayerSource::Step::EpisodeLinks:
        detach(initSeriesEpisodeFromServer());
        return;
    case PlayerSource::Step::MovieLinks:
        detach(initMovieLinksFromServer());
        return;
    case PlayerSource::Step::NoLink:
        QMetaObject::invokeMethod(this, [this] { showError(kNoLinkMovie); }, Qt::QueuedConnection);
        return;
    case PlayerSource::Step::OfflineFile:
        m_env.clock->singleShot(kOfflineStartDelayMs, this, [this] {
            if (shown())
                detach(initPlayerAndCheckHistory());
        });
        return;
    case PlayerSource::Step::ChosenLink:
        detach(initPlayerAndCheckHistory());
        return;
    case PlayerSource::Step::RememberedLink:
        detach([](QPointer<PlayerScreenState> self) -> QCoro::Task<> {
            co_await self->maybeOverrideVideoUrlWithSavedPreference();
            if (self && self->shown())
                co_await self->initPlayerAndCheckHistory();
        }(this));
        return;
    }
}

QCoro::Task<> PlayerScreenState::initMovieLinksFromServer()
{
    QPointer<PlayerScreenState> self(this);
    bool start = false;
    try {
        if (!m_env.api)
            throw std::runtime_error("no API client");
        const QJsonObject answer = co_await m_env.api->getMovieLinks(m_movie.id);
        if (!self || !shown())
            co_return;
        const QList<QJsonObject> links = PlayerSource::playableLinks(answer);
        if (links.isEmpty()) {
            showError(m_movie.isSeries ? kNoLinkSeries : kNoLinkMovie);
            co_return;
        }
        useLink(answer, links, std::nullopt);
        start = true;
    } catch (const std::exception &e) {
        if (self && shown())
            showError(kMovieLinksFailed + failureText(e));
    }
    if (start && self && shown())
        co_await initPlayerAndCheckHistory();
}

void PlayerScreenState::useLink(const QJsonObject &answer, const QList<QJsonObject> &links,
                                std::optional<qint64> preferenceEpisode)
{
    const PlayerSource::Link link = m_source->chooseLink(answer, links, currentUser(), m_movie.id, preferenceEpisode, m_movie.subtitleUrl);
    m_movie = PlayerSource::withSource(m_movie, link.videoUrl, link.subtitleUrl);
    if (!link.quality.isEmpty())
        m_quality = link.quality;
    Q_EMIT changed();
}

QCoro::Task<> PlayerScreenState::maybeOverrideVideoUrlWithSavedPreference()
{
    if (const auto saved = m_source->rememberedMovieUrl(currentUser(), m_movie, m_episodeId))
        m_movie = PlayerSource::withSource(m_movie, *saved, m_movie.subtitleUrl);
    co_return;
}

QCoro::Task<> PlayerScreenState::initSeriesEpisodeFromServer()
{
    QPointer<PlayerScreenState> self(this);
    bool start = false;
    try {
        if (!m_env.api || !m_episodeId)
            throw std::runtime_error("no episode to load");
        const QJsonObject answer = co_await m_env.api->getEpisodeLinks(*m_episodeId);
        if (!self || !shown())
            co_return;
        const QList<QJsonObject> links = PlayerSource::playableLinks(answer);
        if (links.isEmpty()) {
            showError(kNoLinkEpisode);
            co_return;
        }
        useLink(answer, links, m_episodeId);
        start = true;
    } catch (const std::exception &e) {
        if (self && shown())
            showError(kEpisodeFailed + failureText(e));
    }
    if (start && self && shown())
        co_await initPlayerAndCheckHistory();
}

void PlayerScreenState::showError(const QString &message)
{
    if (!shown())
        return;
    m_hasError = true;
    m_errorMessage = message;
    m_isLoading = false;
    Q_EMIT changed();
}

void PlayerScreenState::setLoading(bool on)
{
    if (m_isLoading == on)
        return;
    m_isLoading = on;
    Q_EMIT changed();
}

// ---------------------------------------------------------------------------------------------
// Opening and engine events

QCoro::Task<> PlayerScreenState::initPlayer(bool autoPlay, bool keepLoading, std::optional<qint64> startAtMs)
{
    QPointer<PlayerScreenState> self(this);
    QPointer<MediaEngine> engine = m_engine;
    try {
        if (!engine)
            throw MediaEngineError(QStringLiteral("the media engine is closed"));
        cancelListeners();
        engine->stop();
        m_embeddedSubtitleText.clear();
        setupListeners();

        const QString source = m_movie.videoUrl;
        // Online playback opens only http(s) streams; offline only the file of a completed
        // download, wherever the folder was when it was downloaded. Anything else (other local
        // paths, libmpv's own protocols) never reaches the engine.
        QVariantList downloads;
        if (m_config.offline && m_env.downloads)
            downloads = m_env.downloads->getAllDownloads(QStringLiteral("completed"));
        if (!mayOpen(source, m_config.offline, downloads)) {
            qCWarning(lcPlayer) << "player: refused a source that is not" << (m_config.offline ? "a listed download" : "an http(s) stream");
            throw MediaEngineError(kSourceRefused);
        }

        const bool playNow = playAtOpen(autoPlay, startAtMs);
        co_await applyMpvProperties(engine, openProperties(source, playNow));
        if (!self || !engine)
            co_return;

        MediaOpenOptions options;
        options.startPaused = !playNow;
        if (isStreamUrl(source))
            options.httpHeaders = streamHeaders();
        const bool loaded = co_await engine->open(source, options);
        if (!self || !engine || !loaded)
            co_return;

        if (startAtMs && *startAtMs >= 1000 && shown()) {
            co_await engine->seek(*startAtMs);
            if (!self || !engine)
                co_return;
        }
        // Text subtitles are drawn by the screen itself; libmpv only keeps bitmap ones.
        co_await setMpvProperty(engine, QStringLiteral("sub-visibility"), QStringLiteral("no"));
        if (!self || !engine)
            co_return;
        engine->setSpeed(m_speed);
        if (autoPlay) {
            if (!playNow)
                engine->play();
            startAutoSave();
        }
        if (shown() && !keepLoading)
            setLoading(false);
    } catch (const std::exception &e) {
        if (self && shown()) {
            qCWarning(lcPlayer).noquote() << "player: open failed:" << failureText(e);
            showError(kVideoFailed + failureText(e));
        }
    }
}

void PlayerScreenState::setupListeners()
{
    MediaEngine *engine = m_engine;
    if (!engine)
        return;
    const QString lines = engine->subtitleText().trimmed();
    if (!lines.isEmpty() && lines != m_embeddedSubtitleText)
        m_embeddedSubtitleText = lines;
    if (engine->duration() >= 1000 && engine->duration() != m_duration)
        m_duration = engine->duration();
    if (engine->position() > m_position)
        m_position = engine->position();
    if (engine->bufferedEnd() > m_buffered)
        m_buffered = engine->bufferedEnd();

    m_subscriptions << connect(engine, &MediaEngine::positionChanged, this, &PlayerScreenState::onPosition);
    m_subscriptions << connect(engine, &MediaEngine::durationChanged, this, [this](qint64 ms) {
        if (!shown() || ms == m_duration)
            return;
        m_duration = ms;
        Q_EMIT positionChanged();
    });
    m_subscriptions << connect(engine, &MediaEngine::bufferingChanged, this, [this](bool on) {
        if (!shown() || on == m_isBuffering)
            return;
        m_isBuffering = on;
        Q_EMIT changed();
    });
    m_subscriptions << connect(engine, &MediaEngine::errorOccurred, this, &PlayerScreenState::onEngineError);
    m_subscriptions << connect(engine, &MediaEngine::subtitleTextChanged, this, [this](const QString &text) {
        if (shown())
            m_embeddedSubtitleText = text.trimmed();
    });
    m_subscriptions << connect(engine, &MediaEngine::completedChanged, this, &PlayerScreenState::onCompleted);
    m_subscriptions << connect(engine, &MediaEngine::bufferedEndChanged, this, [this](qint64 ms) {
        if (!shown() || ms == m_buffered)
            return;
        m_buffered = ms;
        Q_EMIT positionChanged();
    });
}

void PlayerScreenState::cancelListeners()
{
    for (const auto &c : std::as_const(m_subscriptions))
        disconnect(c);
    m_subscriptions.clear();
    if (m_saver)
        m_saver->stop();
    if (m_errorTimer)
        m_errorTimer->stop();
}

void PlayerScreenState::onPosition(qint64 ms)
{
    if (!shown())
        return;
    m_position = ms;
    if (m_duration < 1000 && m_engine && m_engine->duration() >= 1000)
        m_duration = m_engine->duration();
    if (ms >= 1000) {
        m_lastKnownPosition = ms;
        m_errorRetryCount = 0;
    }
    Q_EMIT positionChanged();
}

void PlayerScreenState::onEngineError(const QString &message)
{
    if (!shown() || message.isEmpty())
        return;
    if (!m_errorTimer) {
        m_errorTimer = m_env.clock->createTimer(this);
        m_errorTimer->setSingleShot(true);
    }
    disconnect(m_errorTimer, &ClockTimer::timeout, this, nullptr);
    if (isTransientError(message)) {
        ++m_errorRetryCount;
        if (m_errorRetryCount <= kMaxTransientErrors) {
            qCDebug(lcPlayer).noquote() << "player: waiting out" << message;
            // libmpv keeps trying by itself; a quiet stretch forgives the errors seen so far.
            connect(m_errorTimer, &ClockTimer::timeout, this, [this] {
                if (shown() && !m_hasError)
                    m_errorRetryCount = 0;
            });
            m_errorTimer->start(kTransientQuietMs);
            return;
        }
    } else {
        ++m_errorRetryCount;
    }
    qCWarning(lcPlayer).noquote() << "player: engine error:" << message;
    m_lastKnownPosition = m_position;
    connect(m_errorTimer, &ClockTimer::timeout, this, [this, message] { showError(message); });
    m_errorTimer->start(kErrorPanelDelayMs);
}

void PlayerScreenState::onCompleted(bool completed)
{
    if (!completed || !shown())
        return;
    detach(saveWatchStatus(wholeSeconds(m_duration)));
}

// ---------------------------------------------------------------------------------------------
// Resume

QCoro::Task<> PlayerScreenState::initPlayerAndCheckHistory()
{
    QPointer<PlayerScreenState> self(this);
    const qint64 titleId = m_movie.id;
    const std::optional<qint64> episode = m_episodeId;

    if (m_config.offline) {
        std::optional<qint64> recPos;
        std::optional<qint64> recDur;
        if (const auto user = userId(); user && m_env.stores) {
            try {
                OfflineWatchStore *store = m_env.stores->offlineWatch();
                store->init(*user);
                if (const auto rec = store->get(*user, episode.value_or(titleId), episode.has_value())) {
                    recPos = rec->pos;
                    recDur = rec->dur;
                }
            } catch (...) {
            }
        }
        const auto offer = offlineResume(m_resumePosition, m_config.offlineAskResume, recPos, recDur);
        if (offer)
            m_resumePosition = *offer;
        co_await initPlayer(false, true);
        if (!self || !shown() || m_hasError || !m_engine)
            co_return;
        if (offer) {
            co_await seekToResumePosition();
            if (!self || !m_engine)
                co_return;
            m_engine->pause();
            if (shown()) {
                m_showResumeDialog = true;
                m_isLoading = false;
                Q_EMIT changed();
            }
            co_return;
        }
        if (m_engine->isCompleted() || m_engine->position() >= 2000) {
            try {
                co_await m_engine->seek(0);
            } catch (...) {
            }
            if (!self || !m_engine)
                co_return;
        }
        m_engine->play();
        if (shown())
            setLoading(false);
        startAutoSave();
        co_return;
    }

    // Without a known user at the start no local record is read.
    std::optional<qint64> localPos;
    if (const auto user = userId(); user && m_env.stores) {
        m_env.stores->positions()->init(*user);
        if (const auto rec = m_env.stores->positions()->get(*user, titleId, episode))
            localPos = rec->pos;
    }
    const OnlineResume resume(m_resumePosition, localPos, episode);
    const auto early = resume.beforeServer();
    if (early)
        m_resumePosition = *early;

    co_await initPlayer(false, true);
    if (!self || !shown() || m_hasError)
        co_return;

    if (early) {
        co_await offerResume();
        co_return;
    }

    const auto user = currentUser();
    if (!resume.asksServer(user && m_env.api)) {
        playFromStart();
        co_return;
    }
    try {
        const auto status = co_await m_env.api->getWatchStatus(*user, titleId, episode);
        if (!self || !shown())
            co_return;
        const std::optional<QVariantMap> statusMap = status ? std::optional<QVariantMap>(status->toVariantMap()) : std::nullopt;
        const auto offer = resume.afterServer(statusMap);
        if (offer) {
            m_resumePosition = *offer;
            co_await offerResume();
            co_return;
        }
    } catch (const std::exception &e) {
        qCWarning(lcPlayer).noquote() << "player: watch status:" << failureText(e);
        if (!self)
            co_return;
    }
    playFromStart();
}

QCoro::Task<> PlayerScreenState::offerResume()
{
    QPointer<PlayerScreenState> self(this);
    co_await seekToResumePosition();
    if (!self || !m_engine)
        co_return;
    m_engine->pause();
    if (shown()) {
        m_showResumeDialog = true;
        Q_EMIT changed();
    }
}

void PlayerScreenState::playFromStart()
{
    if (!shown() || !m_engine)
        return;
    setLoading(false);
    m_engine->play();
    startAutoSave();
}

QCoro::Task<> PlayerScreenState::seekToResumePosition()
{
    QPointer<PlayerScreenState> self(this);
    QPointer<MediaEngine> engine = m_engine;
    const qint64 target = m_resumePosition;
    if (target < 1000 || !engine)
        co_return;
    if (shown())
        setLoading(true);
    engine->pause();

    for (int i = 0; i < 30 && engine && engine->duration() < 1000; ++i)
        co_await m_env.clock->sleep(100);
    if (!self || !engine)
        co_return;

    for (int attempt = 0; attempt < 6; ++attempt) {
        try {
            co_await engine->seek(target);
            if (!self || !engine)
                co_return;
            co_await m_env.clock->sleep(200);
            if (!self || !engine)
                co_return;
            if (std::abs(engine->position() - target) < 5000) {
                engine->pause();
                if (shown())
                    setLoading(false);
                co_return;
            }
        } catch (const std::exception &e) {
            qCDebug(lcPlayer).noquote() << "player: resume seek failed:" << failureText(e);
            if (!self || !engine)
                co_return;
        }
    }
    engine->pause();
    if (shown())
        setLoading(false);
}

QString PlayerScreenState::resumeText() const
{
    return QStringLiteral("تا دقیقه ") + resumeTimeText(m_resumePosition) + QStringLiteral(" این ")
        + (m_movie.isSeries ? QStringLiteral("قسمت") : QStringLiteral("فیلم")) + QStringLiteral(" رو دیدی");
}

void PlayerScreenState::resumeFromStart()
{
    if (!m_showResumeDialog || !m_engine)
        return;
    m_showResumeDialog = false;
    Q_EMIT changed();
    detach([](QPointer<PlayerScreenState> self, QPointer<MediaEngine> engine) -> QCoro::Task<> {
        try {
            co_await engine->seek(0);
        } catch (const std::exception &e) {
            qCDebug(lcPlayer).noquote() << "player: seek to the start failed:" << failureText(e);
        }
        if (!self || !engine)
            co_return;
        engine->play();
        self->startAutoSave();
    }(this, m_engine));
}

void PlayerScreenState::resumeContinue()
{
    if (!m_showResumeDialog || !m_engine)
        return;
    m_showResumeDialog = false;
    Q_EMIT changed();
    detach([](QPointer<PlayerScreenState> self) -> QCoro::Task<> {
        co_await self->seekToResumePosition();
        if (!self || !self->m_engine)
            co_return;
        self->m_engine->play();
        co_await self->m_env.clock->sleep(500);
        if (!self || !self->m_engine)
            co_return;
        // A stream that seeks only to key frames, or a seek that never settled before.
        if (std::abs(self->m_engine->position() - self->m_resumePosition) > 5000) {
            try {
                co_await self->m_engine->seek(self->m_resumePosition);
            } catch (const std::exception &e) {
                qCWarning(lcPlayer).noquote() << "player: resume seek failed:" << failureText(e);
            }
            if (!self)
                co_return;
        }
        self->startAutoSave();
    }(this));
}

// ---------------------------------------------------------------------------------------------
// Buttons

void PlayerScreenState::togglePlay()
{
    if (!m_engine || !shown())
        return;
    if (m_engine->isPlaying()) {
        m_engine->pause();
    } else if (m_engine->isCompleted()) {
        detach([](QPointer<MediaEngine> engine) -> QCoro::Task<> {
            try {
                co_await engine->seek(0);
            } catch (...) {
            }
            if (engine)
                engine->play();
        }(m_engine));
    } else {
        m_engine->play();
    }
}

void PlayerScreenState::leave()
{
    if (m_engine)
        m_engine->pause();
    if (shown())
        detach(saveWatchStatus());
    Q_EMIT leaveRequested();
    if (m_navProvider && m_navProvider->pushedRouteText() == kRouteName)
        m_navProvider->pop();
}

void PlayerScreenState::retry()
{
    if (!shown())
        return;
    m_hasError = false;
    m_errorMessage.clear();
    m_errorRetryCount = 0;
    m_isLoading = true;
    Q_EMIT changed();
    detach(initPlayer(true, false, retryStartMs(m_lastKnownPosition)));
}

QString PlayerScreenState::episodeBadge() const
{
    const qint64 season = m_seasonNumber.value_or(0);
    const qint64 episode = m_episodeNumber.value_or(0);
    if (season <= 0 && episode <= 0)
        return {};
    return PersianUtils::toFaDigits(QStringLiteral("ف %1 · ق %2").arg(season > 0 ? season : 1).arg(episode > 0 ? episode : 1));
}

QCoro::Task<> PlayerScreenState::goToEpisode(QVariantMap entry)
{
    QPointer<PlayerScreenState> self(this);
    const qint64 target = statusInt(entry.value(QStringLiteral("episode_id")));
    if (target <= 0 || (m_episodeId && *m_episodeId == target))
        co_return;
    co_await saveWatchStatus();
    if (!self || !shown())
        co_return;

    m_isLoading = true;
    m_hasError = false;
    m_errorMessage.clear();
    m_episodeId = target;
    const qint64 season = statusInt(entry.value(QStringLiteral("season_number")));
    const qint64 number = statusInt(entry.value(QStringLiteral("episode_number")));
    m_seasonNumber = season;
    m_episodeNumber = number;
    if (m_config.offline)
        m_offlineRowTitle = entry.value(QStringLiteral("title")).toString();
    m_resumePosition = 0;
    m_position = 0;
    m_lastKnownPosition = 0;
    m_embeddedSubtitleText.clear();
    Q_EMIT changed();
    Q_EMIT positionChanged();

    if (m_engine)
        m_engine->stop();

    if (m_config.offline) {
        const QString path = entry.value(QStringLiteral("file_path")).toString();
        if (path.isEmpty()) {
            showError(kEpisodeFileMissing);
            co_return;
        }
        m_movie = PlayerSource::withSource(m_movie, path, QString());
        const QString quality = entry.value(QStringLiteral("quality")).toString();
        if (!quality.isEmpty())
            m_quality = quality;
        Q_EMIT changed();
        if (shown())
            co_await initPlayer(true);
        co_return;
    }
    if (shown())
        detach(initSeriesEpisodeFromServer());
}

// ---------------------------------------------------------------------------------------------
// Saving

bool PlayerScreenState::autoSaveRunning() const
{
    return m_saver && m_saver->isRunning();
}

void PlayerScreenState::startAutoSave()
{
    if (m_saver)
        m_saver->start();
}

void PlayerScreenState::fireSave()
{
    if (m_saver)
        m_saver->saveNow();
}

QCoro::Task<> PlayerScreenState::saveWatchStatus(std::optional<qint64> positionSeconds)
{
    if (m_saver)
        co_await m_saver->save(positionSeconds);
}

WatchProgress PlayerScreenState::progress() const
{
    WatchProgress p;
    p.titleId = m_movie.id;
    p.episodeId = m_episodeId;
    p.quality = m_quality;
    p.videoUrl = m_movie.videoUrl;
    p.isSeries = m_movie.isSeries;
    p.positionMs = m_position;
    p.lastKnownPositionMs = m_lastKnownPosition;
    p.durationMs = m_duration;
    p.offline = m_config.offline;
    if (p.offline) {
        p.engineDurationMs = m_engine ? m_engine->duration() : 0;
        p.title = m_movie.title;
        p.seriesTitle = m_config.offlineSeriesTitle;
        p.rowTitle = m_offlineRowTitle;
        p.posterUrl = m_movie.posterUrl;
        p.backdropUrl = m_movie.backdropUrl;
        p.seriesId = m_config.offlineSeriesId;
        p.seasonNumber = m_seasonNumber.value_or(0);
        p.episodeNumber = m_episodeNumber.value_or(0);
    }
    return p;
}

QCoro::Task<> PlayerScreenState::onWindowClose()
{
    co_await saveWatchStatus();
}

void PlayerScreenState::onNavTopChanged()
{
    if (!m_navProvider)
        return;
    const std::optional<QString> top = m_navProvider->depth() > 0 ? std::optional<QString>(m_navProvider->pushedRouteText())
                                                                 : std::nullopt;
    if (top != kRouteName && m_lastNavTop == kRouteName && m_engine && m_engine->isPlaying())
        m_engine->pause();
    m_lastNavTop = top;
}

void PlayerScreenState::onLifecycle(AppLifecycle::State state)
{
    if (!shown())
        return;
    switch (state) {
    case AppLifecycle::State::Resumed:
        if (!m_surfaceRepainted) {
            m_surfaceRepainted = true;
            detach(recoverVideoSurface());
        }
        break;
    case AppLifecycle::State::Inactive:
        break;
    case AppLifecycle::State::Hidden:
        fireSave();
        break;
    case AppLifecycle::State::Paused:
        m_surfaceRepainted = false;
        fireSave();
        break;
    }
}

QCoro::Task<> PlayerScreenState::recoverVideoSurface()
{
    QPointer<PlayerScreenState> self(this);
    QPointer<MediaEngine> engine = m_engine;
    if (!shown() || m_hasError || !engine)
        co_return;
    try {
        if (engine->isPlaying()) {
            engine->pause();
            co_await m_env.clock->sleep(200);
            if (engine)
                engine->play();
        } else {
            const qint64 pos = engine->position();
            co_await engine->seek(pos + 50);
            if (!self || !engine)
                co_return;
            co_await m_env.clock->sleep(100);
            if (engine)
                co_await engine->seek(pos);
        }
    } catch (const std::exception &e) {
        qCWarning(lcPlayer).noquote() << "Player: Error recovering video surface:" << failureText(e);
    }
}

// ---------------------------------------------------------------------------------------------
// Closing

void PlayerScreenState::dispose()
{
    if (!m_started || m_disposed)
        return;

    if (m_lifecycleConnection)
        disconnect(m_lifecycleConnection);
    if (m_navConnection)
        disconnect(m_navConnection);
    m_navProvider = nullptr;

    if (m_closeGuard)
        m_closeGuard->release(this);

    cancelListeners();
    if (m_playingSubscription)
        disconnect(m_playingSubscription);

    m_saver->saveOnClose();
    disposeControls();

    m_disposed = true;
    m_keepAwakeFollower.reset();

    if (MediaEngine *engine = m_engine) {
        engine->pause();
        // libmpv is closed a moment later, off the path of the closing screen; should the event
        // loop end first (the window was closed), the application object closes it on exit.
        if (engine->parent() == nullptr)
            engine->setParent(QCoreApplication::instance());
        m_env.clock->singleShot(kEngineDisposeDelayMs, engine, [engine] {
            engine->pause();
            engine->stop();
            delete engine;
        });
    }
    m_engine = nullptr;
    if (!m_destroying)
        Q_EMIT engineChanged();

    g_openPlayers = std::max(0, g_openPlayers - 1);
}

// ---------------------------------------------------------------------------------------------
// Controls, input, levels, speed, audio tracks, full screen and lock

using namespace PlayerControlRules;

void PlayerScreenState::setupControls()
{
    m_controls = new PlayerControls(m_env.clock, this);
    connect(m_controls, &PlayerControls::changed, this, &PlayerScreenState::controlsChanged);
    if (m_engine) {
        m_volume = clampVolume(m_engine->volume());
        m_tracksConnection = connect(m_engine, &MediaEngine::tracksChanged, this, &PlayerScreenState::refreshAudioTracks);
        m_currentTrackConnection = connect(m_engine, &MediaEngine::currentTracksChanged, this, &PlayerScreenState::refreshAudioTracks);
        refreshAudioTracks();
    }
    HardwareKeyboard::instance()->addHandler(this, [this](const QKeyEvent &event) { return handleKey(event); });
    loadPlaybackPrefs();
}

void PlayerScreenState::disposeControls()
{
    HardwareKeyboard::instance()->removeHandler(this);
    if (m_tracksConnection)
        disconnect(m_tracksConnection);
    if (m_currentTrackConnection)
        disconnect(m_currentTrackConnection);
    if (m_controls)
        m_controls->stop();
    // The window does not stay in full screen after the player.
    if (m_isFullscreen && m_env.setFullscreen && m_env.setFullscreen(false))
        m_isFullscreen = false;
}

void PlayerScreenState::loadPlaybackPrefs()
{
    PlayerPrefs *prefs = m_env.stores ? m_env.stores->playerPrefs() : nullptr;
    if (!prefs)
        return;
    const std::optional<double> volume = prefs->volume();
    const std::optional<bool> muted = prefs->muted();
    const std::optional<double> brightness = prefs->brightness();
    if (brightness)
        m_brightness = clampBrightness(*brightness);
    if (volume)
        setEngineVolume(*volume);
    if (muted) {
        m_muted = *muted;
        if (m_muted) {
            // Unmuting returns to the stored volume, not to full volume.
            if (volume && *volume > 0)
                m_volumeBeforeMute = *volume;
            setEngineVolume(0);
        } else if (volume) {
            setEngineVolume(*volume);
        }
    }
    const auto text = [](const auto &v) { return v ? QString::number(double(*v)) : QStringLiteral("null"); };
    qCDebug(lcPlayer).noquote() << "player: playback prefs: vol=" + text(volume) + " muted="
            + (muted ? QString::fromLatin1(*muted ? "true" : "false") : QStringLiteral("null")) + " brightness=" + text(brightness);
    Q_EMIT controlsChanged();
}

void PlayerScreenState::setEngineVolume(double volume)
{
    m_volume = clampVolume(volume);
    if (m_engine)
        m_engine->setVolume(m_volume);
}

void PlayerScreenState::refreshAudioTracks()
{
    if (!m_engine)
        return;
    QList<AudioTrack> listed;
    for (const MediaTrack &t : m_engine->audioTracks()) {
        if (isListedAudioTrack(t.title, t.language))
            listed.append({t.id, audioTrackLabel(t.id, t.title, t.language)});
    }
    const int current = m_engine->currentAudioTrack().id;
    const bool same = current == m_currentAudioTrackId && listed.size() == m_audioTracks.size()
        && std::equal(listed.cbegin(), listed.cend(), m_audioTracks.cbegin(),
                      [](const AudioTrack &a, const AudioTrack &b) { return a.id == b.id && a.label == b.label; });
    if (same)
        return;
    m_audioTracks = listed;
    m_currentAudioTrackId = current;
    Q_EMIT audioTracksChanged();
}

bool PlayerScreenState::controlsVisible() const
{
    return m_controls ? m_controls->visible() : true;
}

bool PlayerScreenState::controlsShown() const
{
    return m_controls ? m_controls->shown() : true;
}

bool PlayerScreenState::locked() const
{
    return m_controls && m_controls->locked();
}

bool PlayerScreenState::lockButtonShown() const
{
    return m_controls ? m_controls->lockButtonShown() : true;
}

bool PlayerScreenState::speedPickerOpen() const
{
    return m_controls && m_controls->speedPickerOpen();
}

bool PlayerScreenState::audioPickerOpen() const
{
    return m_controls && m_controls->audioPickerOpen();
}

bool PlayerScreenState::levelShown() const
{
    return m_controls && (m_controls->levelVolume() || m_controls->levelBrightness());
}

bool PlayerScreenState::levelIsBrightness() const
{
    return m_controls && m_controls->levelBrightness().has_value();
}

QString PlayerScreenState::levelText() const
{
    if (!m_controls)
        return {};
    const std::optional<double> value = m_controls->levelBrightness() ? m_controls->levelBrightness() : m_controls->levelVolume();
    if (!value)
        return {};
    return PersianUtils::toFaDigits(QString::number(qRound(*value))) + QStringLiteral("٪");
}

QVariantList PlayerScreenState::speedOptions() const
{
    QVariantList out;
    for (double rate : speeds())
        out.append(QVariantMap{{QStringLiteral("value"), rate}, {QStringLiteral("label"), speedLabel(rate)}});
    return out;
}

QVariantList PlayerScreenState::audioTracks() const
{
    QVariantList out;
    for (const AudioTrack &t : m_audioTracks)
        out.append(QVariantMap{{QStringLiteral("id"), t.id}, {QStringLiteral("label"), t.label}});
    return out;
}

QString PlayerScreenState::timeText(double ms) const
{
    return resumeTimeText(std::isfinite(ms) ? std::max<qint64>(qint64(ms), 0) : 0);
}

double PlayerScreenState::pickerLeft(double anchorLeft, double anchorWidth, double pickerWidth, double screenWidth) const
{
    return PlayerControlRules::pickerLeft(anchorLeft, anchorWidth, pickerWidth, screenWidth);
}

QString PlayerScreenState::positionText() const
{
    return timeText(std::clamp<qint64>(m_position, 0, timelineTotal(m_duration)));
}

QString PlayerScreenState::durationText() const
{
    return timeText(m_duration);
}

// ---- keys ----

bool PlayerScreenState::keysActive() const
{
    if (!shown())
        return false;
    if (m_navProvider && m_navProvider->pushedRouteText() != kRouteName)
        return false;
    if (RootNavigator::instance()->canPop())
        return false;
    if (const QObject *focus = QGuiApplication::focusObject()) {
        if (focus->inherits("QQuickTextInput") || focus->inherits("QQuickTextEdit"))
            return false;
    }
    return true;
}

bool PlayerScreenState::handleKey(const QKeyEvent &event)
{
    if (!keysActive())
        return false;
    const PlayerKeys::Decision decision
        = PlayerKeys::decide(event.key(), event.type() == QEvent::KeyPress, event.isAutoRepeat(), locked());
    switch (decision.action) {
    case PlayerKeys::Action::None:
        break;
    case PlayerKeys::Action::TogglePlay:
        playPause();
        break;
    case PlayerKeys::Action::ToggleMute:
        toggleMute();
        break;
    case PlayerKeys::Action::SeekBack:
        seekBy(-kSeekStepMs);
        break;
    case PlayerKeys::Action::SeekForward:
        seekBy(kSeekStepMs);
        break;
    case PlayerKeys::Action::VolumeUp:
        adjustVolume(kVolumeStep);
        break;
    case PlayerKeys::Action::VolumeDown:
        adjustVolume(-kVolumeStep);
        break;
    case PlayerKeys::Action::Fullscreen:
        toggleFullscreen();
        break;
    case PlayerKeys::Action::Leave:
        // An open subtitle sheet closes first; the next Escape leaves the player.
        if (subtitles() && subtitles()->sheetOpen()) {
            subtitles()->closeSheet();
            break;
        }
        escape();
        break;
    case PlayerKeys::Action::Lock:
        toggleLock();
        break;
    }
    return decision.consumed;
}

void PlayerScreenState::escape()
{
    if (m_isFullscreen)
        toggleFullscreen();
    if (!shown())
        return;
    if (m_engine)
        m_engine->pause();
    // Left after the key event has been dispatched: the shell's own Escape handling sees the
    // same event and must still find the player on top, so that one press goes back once.
    QMetaObject::invokeMethod(this, [this] { leave(); }, Qt::QueuedConnection);
}

// ---- visibility and seeking ----

void PlayerScreenState::showControls()
{
    if (m_controls)
        m_controls->show();
}

void PlayerScreenState::hideControls()
{
    if (m_controls)
        m_controls->hide();
}

void PlayerScreenState::resetHideTimer()
{
    if (m_controls)
        m_controls->resetHideTimer();
}

void PlayerScreenState::playPause()
{
    togglePlay();
    resetHideTimer();
}

void PlayerScreenState::seekTo(qint64 ms)
{
    if (!shown() || !m_engine)
        return;
    const qint64 target = std::max<qint64>(ms, 0);
    detach([](QPointer<MediaEngine> engine, qint64 to) -> QCoro::Task<> {
        try {
            if (engine)
                co_await engine->seek(to);
        } catch (const std::exception &e) {
            qCDebug(lcPlayer).noquote() << "player: seek failed:" << failureText(e);
        }
    }(m_engine, target));
    m_position = target;
    Q_EMIT positionChanged();
}

void PlayerScreenState::seekBy(qint64 offsetMs)
{
    seekTo(seekByTarget(m_position, offsetMs, m_duration));
}

// ---- pointer ----

void PlayerScreenState::pointerMoved(double x, double y)
{
    if (m_controls && shown())
        m_controls->pointerMoved(QPointF(x, y));
}

void PlayerScreenState::videoTapped()
{
    if (!m_controls || locked() || !shown())
        return;
    if (m_controls->tap())
        playPause();
}

void PlayerScreenState::horizontalDragStarted(double x)
{
    if (!m_controls || locked() || !shown())
        return;
    m_controls->cancelHideTimer();
    m_hDragStartX = x;
    m_hDragBasePosition = m_position;
    m_hDragActive = true;
}

void PlayerScreenState::horizontalDragMoved(double x, double windowWidth)
{
    if (!m_hDragActive || locked())
        return;
    m_controls->cancelHideTimer();
    m_seekDragMs = dragSeekTarget(m_hDragStartX, x, windowWidth, m_hDragBasePosition, m_duration);
    m_seekDragging = true;
    Q_EMIT controlsChanged();
}

void PlayerScreenState::horizontalDragEnded()
{
    if (m_hDragActive) {
        m_hDragActive = false;
        if (m_seekDragging) {
            seekTo(m_seekDragMs);
            m_seekDragging = false;
            Q_EMIT controlsChanged();
        }
    }
    resetHideTimer();
}

void PlayerScreenState::verticalDragStarted(double x, double y, double windowWidth)
{
    if (!m_controls || locked() || !shown())
        return;
    m_controls->cancelHideTimer();
    m_vDragStartY = y;
    m_vDragStartVolume = m_muted ? 0.0 : m_volume;
    m_vDragStartBrightness = m_brightness;
    m_vDragAdjustsBrightness = dragAdjustsBrightness(x, windowWidth);
    m_vDragActive = true;
}

void PlayerScreenState::verticalDragMoved(double y, double windowHeight)
{
    if (!m_vDragActive || locked())
        return;
    m_controls->cancelHideTimer();
    if (m_vDragAdjustsBrightness) {
        m_brightness = dragBrightness(m_vDragStartBrightness, m_vDragStartY, y, windowHeight);
        m_controls->showBrightnessLevel(m_brightness * 100.0);
    } else {
        setEngineVolume(dragVolume(m_vDragStartVolume, m_vDragStartY, y, windowHeight));
        m_muted = mutedAfter(m_volume);
        m_controls->showVolumeLevel(m_volume);
    }
    Q_EMIT controlsChanged();
}

void PlayerScreenState::verticalDragEnded()
{
    const bool wasActive = m_vDragActive;
    m_vDragActive = false;
    resetHideTimer();
    if (!wasActive)
        return;
    if (PlayerPrefs *prefs = m_env.stores ? m_env.stores->playerPrefs() : nullptr) {
        const double volume = m_muted ? 0.0 : m_volume;
        prefs->setVolume(volume);
        prefs->setMuted(volume <= 0);
        prefs->setBrightness(m_brightness);
    }
}

void PlayerScreenState::timelineTapped(double x, double width)
{
    if (locked())
        return;
    seekTo(timelineTarget(x, width, m_duration));
}

void PlayerScreenState::timelineDragStarted()
{
    if (!m_controls || locked() || !shown())
        return;
    m_controls->cancelHideTimer();
    m_seekDragMs = std::clamp<qint64>(m_position, 0, timelineTotal(m_duration));
    m_seekDragging = true;
    Q_EMIT controlsChanged();
}

void PlayerScreenState::timelineDragMoved(double x, double width)
{
    if (!m_seekDragging || locked())
        return;
    m_controls->cancelHideTimer();
    m_seekDragMs = timelineTarget(x, width, m_duration);
    Q_EMIT controlsChanged();
}

void PlayerScreenState::timelineDragEnded()
{
    if (m_seekDragging) {
        seekTo(m_seekDragMs);
        m_seekDragging = false;
        Q_EMIT controlsChanged();
    }
    resetHideTimer();
}

// ---- volume and brightness ----

void PlayerScreenState::toggleMute()
{
    if (!shown())
        return;
    if (m_muted) {
        setEngineVolume(unmuteVolume(m_volumeBeforeMute));
        m_muted = false;
    } else {
        m_volumeBeforeMute = m_volume;
        setEngineVolume(0);
        m_muted = true;
    }
    if (PlayerPrefs *prefs = m_env.stores ? m_env.stores->playerPrefs() : nullptr)
        prefs->setMuted(m_muted);
    Q_EMIT controlsChanged();
}

void PlayerScreenState::adjustVolume(double step)
{
    if (!shown() || !m_controls)
        return;
    setEngineVolume(adjustedVolume(m_volume, m_muted, step));
    m_muted = mutedAfter(m_volume);
    m_controls->showVolumeLevel(m_volume);
    Q_EMIT controlsChanged();
}

void PlayerScreenState::levelGroupEntered()
{
    resetHideTimer();
}

void PlayerScreenState::volumeSliderStarted()
{
    if (m_controls)
        m_controls->cancelHideTimer();
}

void PlayerScreenState::volumeSliderMoved(double volume)
{
    if (!shown() || !m_controls)
        return;
    m_controls->cancelHideTimer();
    setEngineVolume(volume);
    m_muted = mutedAfter(m_volume);
    Q_EMIT controlsChanged();
}

void PlayerScreenState::volumeSliderReleased(double volume)
{
    volumeSliderMoved(volume);
    resetHideTimer();
    if (PlayerPrefs *prefs = m_env.stores ? m_env.stores->playerPrefs() : nullptr) {
        prefs->setVolume(m_volume);
        prefs->setMuted(mutedAfter(m_volume));
    }
}

void PlayerScreenState::brightnessSliderStarted()
{
    if (m_controls)
        m_controls->cancelHideTimer();
}

void PlayerScreenState::brightnessSliderMoved(double brightness)
{
    if (!shown() || !m_controls)
        return;
    m_controls->cancelHideTimer();
    m_brightness = clampBrightness(brightness);
    Q_EMIT controlsChanged();
}

void PlayerScreenState::brightnessSliderReleased(double brightness)
{
    brightnessSliderMoved(brightness);
    resetHideTimer();
    if (PlayerPrefs *prefs = m_env.stores ? m_env.stores->playerPrefs() : nullptr)
        prefs->setBrightness(m_brightness);
}

void PlayerScreenState::resetBrightness()
{
    // Not stored: the stored brightness returns when the player opens again.
    m_brightness = 1.0;
    Q_EMIT controlsChanged();
}

// ---- speed, audio tracks, pickers, full screen, lock ----

void PlayerScreenState::setSpeed(double rate)
{
    const double clamped = clampSpeed(rate);
    if (m_engine)
        m_engine->setSpeed(clamped);
    m_speed = clamped;
    if (m_controls)
        m_controls->closePickers();
    Q_EMIT controlsChanged();
}

void PlayerScreenState::selectAudioTrack(int id)
{
    if (m_engine && std::any_of(m_audioTracks.cbegin(), m_audioTracks.cend(), [id](const AudioTrack &t) { return t.id == id; }))
        m_engine->selectAudioTrack(id);
    if (m_controls) {
        m_controls->closePickers();
        m_controls->resetHideTimer();
    }
}

void PlayerScreenState::toggleSpeedPicker()
{
    if (m_controls && !locked())
        m_controls->toggleSpeedPicker();
}

void PlayerScreenState::toggleAudioPicker()
{
    if (m_controls && !locked())
        m_controls->toggleAudioPicker();
}

void PlayerScreenState::closePickers()
{
    if (m_controls)
        m_controls->closePickers();
}

void PlayerScreenState::toggleFullscreen()
{
    const bool wanted = !m_isFullscreen;
    // The flag follows the window manager's answer, so the icon shows the real window state.
    if (!shown() || !m_env.setFullscreen || !m_env.setFullscreen(wanted)) {
        qCWarning(lcPlayer).noquote() << "⚠️ _toggleFullscreen failed: the window manager refused";
        return;
    }
    m_isFullscreen = wanted;
    Q_EMIT controlsChanged();
}

void PlayerScreenState::toggleLock()
{
    if (m_controls && shown())
        m_controls->toggleLock();
}

void PlayerScreenState::copyLink()
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(m_movie.videoUrl);
    if (AppToast *toast = AppToast::instance())
        toast->showToast(QStringLiteral("لینک کپی شد"), AppToast::ToastType::Info);
}
