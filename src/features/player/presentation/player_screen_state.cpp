#include "player_screen_state.h"

#include "presentation/shell/app_state.h"
#include "presentation/shell/window_close_guard.h"
#include "features/auth/domain/auth_provider.h"
#include "services/app_services.h"
#include "services/app_stores.h"
#include "services/change_channels.h"
#include "foundation/clock.h"
#include "data/stores/cw_backdrop_store.h"
#include "data/stores/cw_hidden_store.h"
#include "foundation/json_read.h"
#include "data/stores/local_watch_stores.h"
#include "data/stores/offline_watch_store.h"
#include "foundation/persian_utils.h"
#include "data/download/download_database.h"
#include "data/api/api_exception.h"
#include "data/api/api_service.h"
#include "platform/keep_awake.h"
#include "presentation/media/libmpv_engine.h"
#include "presentation/media/mpv_properties.h"
#include "presentation/media/playback_keep_awake.h"
#include "presentation/navigation/navigation_provider.h"
#include "features/player/domain/player_rules.h"

#include <QCoreApplication>
#include <QJSValue>
#include <QJsonArray>
#include <QMetaObject>

#include <algorithm>
#include <cstdlib>

#include <stdexcept>

Q_LOGGING_CATEGORY(lcPlayer, "nivra.player.screen")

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

// Reads one value of the route map: absent and null are none; another type than the one
// asked for is the caller's mistake, logged and read as none.
std::optional<qint64> routeInt(const QVariantMap &map, const QString &key)
{
    const QVariant v = map.value(key);
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return v.toLongLong();
    case QMetaType::Double: {
        // Numbers from QML arrive as doubles.
        const double d = v.toDouble();
        if (d == static_cast<double>(static_cast<qint64>(d)))
            return static_cast<qint64>(d);
        break;
    }
    default:
        break;
    }
    qCWarning(lcPlayer) << "player route: ignoring" << key << "of type" << v.typeName();
    return std::nullopt;
}

std::optional<QString> routeText(const QVariantMap &map, const QString &key)
{
    const QVariant v = map.value(key);
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    if (v.typeId() == QMetaType::QString)
        return v.toString();
    qCWarning(lcPlayer) << "player route: ignoring" << key << "of type" << v.typeName();
    return std::nullopt;
}

bool routeFlag(const QVariantMap &map, const QString &key)
{
    const QVariant v = map.value(key);
    if (!v.isValid() || v.isNull())
        return false;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    qCWarning(lcPlayer) << "player route: ignoring" << key << "of type" << v.typeName();
    return false;
}

std::optional<Movie> routeMovie(const QVariant &given)
{
    const QVariant v = given.metaType() == QMetaType::fromType<QJSValue>() ? given.value<QJSValue>().toVariant() : given;
    if (v.canConvert<Movie>() && v.metaType() == QMetaType::fromType<Movie>())
        return v.value<Movie>();
    QJsonObject json;
    if (v.typeId() == QMetaType::QJsonObject)
        json = v.toJsonObject();
    else if (v.typeId() == QMetaType::QVariantMap)
        json = QJsonObject::fromVariantMap(v.toMap());
    else
        return std::nullopt;
    try {
        const AppServices *services = AppServices::instance();
        return Movie::fromJson(json, services ? services->server() : ServerConfig::fromEnvironment());
    } catch (const std::exception &e) {
        qCWarning(lcPlayer).noquote() << "player route: unreadable movie:" << QString::fromUtf8(e.what());
        return std::nullopt;
    }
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
        QPointer<AuthProvider> auth = state->auth();
        env.currentUserId = [auth]() -> std::optional<qint64> { return auth ? auth->userId() : std::nullopt; };
    }
    env.closeGuard = WindowCloseGuard::instance();
    env.lifecycle = AppLifecycle::instance();
    return env;
}

PlayerRouteConfig PlayerScreenState::fromRouteArgument(const QVariant &given)
{
    // A `var` property of QML hands the value over wrapped in a script value.
    const QVariant argument = given.metaType() == QMetaType::fromType<QJSValue>() ? given.value<QJSValue>().toVariant() : given;
    PlayerRouteConfig c;
    if (argument.metaType() == QMetaType::fromType<Movie>()) {
        c.movie = argument.value<Movie>();
        return c;
    }
    QVariantMap map;
    if (argument.typeId() == QMetaType::QVariantMap)
        map = argument.toMap();
    else if (argument.typeId() == QMetaType::QJsonObject)
        map = argument.toJsonObject().toVariantMap();
    else if (argument.isValid())
        qCWarning(lcPlayer) << "player route: an argument of type" << argument.typeName() << "is not a route argument";
    c.movie = routeMovie(map.value(QStringLiteral("movie")));
    c.episodeId = routeInt(map, QStringLiteral("episode_id"));
    c.quality = routeText(map, QStringLiteral("quality"));
    c.startPositionMs = routeInt(map, QStringLiteral("start_position"));
    c.seasonNumber = routeInt(map, QStringLiteral("season_number"));
    c.episodeNumber = routeInt(map, QStringLiteral("episode_number"));
    c.episodeTitle = routeText(map, QStringLiteral("episode_title"));
    c.userSelectedLink = routeFlag(map, QStringLiteral("user_selected_link"));
    c.offline = routeFlag(map, QStringLiteral("offline"));
    c.offlineSeriesId = routeInt(map, QStringLiteral("offline_series_id")).value_or(0);
    c.offlineSeriesTitle = routeText(map, QStringLiteral("offline_series_title")).value_or(QString());
    c.offlineRowTitle = routeText(map, QStringLiteral("offline_row_title")).value_or(QString());
    c.offlineAskResume = routeFlag(map, QStringLiteral("offline_ask_resume"));
    return c;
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

    MediaEngine *engine = m_env.createEngine ? m_env.createEngine() : new LibmpvEngine();
    m_engine = engine;
    Q_EMIT engineChanged();
    KeepAwake *lock = m_env.keepAwake;
    if (!lock) {
        m_ownKeepAwake = KeepAwake::createSystem();
        lock = m_ownKeepAwake.get();
    }
    m_keepAwakeFollower = std::make_unique<PlaybackKeepAwake>(engine, lock);
    m_playingSubscription = connect(engine, &MediaEngine::playingChanged, this, [this](bool playing) {
        if (playing == m_isPlaying)
            return;
        m_isPlaying = playing;
        Q_EMIT changed();
    });

    m_userId = currentUser();
    if (m_userId && m_env.stores)
        m_env.stores->positions()->init(*m_userId);

    m_episodeId = m_config.episodeId;
    m_quality = m_config.quality.value_or(QString());
    m_seasonNumber = m_config.seasonNumber ? m_config.seasonNumber : m_movie.seasonNumber;
    m_episodeNumber = m_config.episodeNumber ? m_config.episodeNumber : m_movie.episodeNumber;

    if (m_config.startPositionMs && *m_config.startPositionMs >= 1000)
        m_resumePosition = *m_config.startPositionMs;

    Q_EMIT changed();
    chooseSource();
}

std::optional<qint64> PlayerScreenState::currentUser() const
{
    if (!m_env.currentUserId)
        return std::nullopt;
    try {
        return m_env.currentUserId();
    } catch (...) {
        return std::nullopt;
    }
}

// ---------------------------------------------------------------------------------------------
// Source choice

void PlayerScreenState::chooseSource()
{
    if (!m_config.movie) {
        qCWarning(lcPlayer) << "player: Movie is required";
        setLoading(false);
        return;
    }
    const bool hasUrl = !m_movie.videoUrl.isEmpty();
    if (!hasUrl && m_episodeId) {
        detach(initSeriesEpisodeFromServer());
    } else if (!hasUrl && m_movie.id >= 1) {
        detach(initMovieLinksFromServer());
    } else if (!hasUrl) {
        QMetaObject::invokeMethod(this, [this] { showError(kNoLinkMovie); }, Qt::QueuedConnection);
    } else if (m_config.offline) {
        m_env.clock->singleShot(kOfflineStartDelayMs, this, [this] {
            if (shown())
                detach(initPlayerAndCheckHistory());
        });
    } else if (m_config.userSelectedLink) {
        detach(initPlayerAndCheckHistory());
    } else {
        detach([](QPointer<PlayerScreenState> self) -> QCoro::Task<> {
            co_await self->maybeOverrideVideoUrlWithSavedPreference();
            if (self && self->shown())
                co_await self->initPlayerAndCheckHistory();
        }(this));
    }
}

QList<QJsonObject> PlayerScreenState::playableLinks(const QJsonObject &answer)
{
    QList<QJsonObject> links;
    const QJsonValue list = answer.value(QStringLiteral("links"));
    if (!list.isArray())
        return links;
    for (const QJsonValue &v : list.toArray()) {
        if (!v.isObject())
            continue;
        const QJsonObject link = v.toObject();
        const QJsonValue type = link.value(QStringLiteral("type"));
        const QString kind = type.isUndefined() || type.isNull() ? QStringLiteral("watch") : JsonRead::text(type).toLower();
        if (kind == QLatin1String("download"))
            continue;
        if (JsonRead::text(link.value(QStringLiteral("url"))).trimmed().isEmpty())
            continue;
        links.append(link);
    }
    return links;
}

QString PlayerScreenState::resolveMediaUrl(const QString &url) const
{
    const QString trimmed = url.trimmed();
    return m_env.api ? m_env.api->server().absoluteMediaUrl(trimmed) : trimmed;
}

Movie PlayerScreenState::withSource(const Movie &movie, const QString &videoUrl, const QString &subtitleUrl)
{
    Movie m;
    m.id = movie.id;
    m.title = movie.title;
    m.description = movie.description;
    m.posterUrl = movie.posterUrl;
    m.backdropUrl = movie.backdropUrl;
    m.rating = movie.rating;
    m.releaseDate = movie.releaseDate;
    m.genre = movie.genre;
    m.duration = movie.duration;
    m.director = movie.director;
    m.cast = movie.cast;
    m.isSeries = movie.isSeries;
    m.videoUrl = videoUrl;
    m.subtitleUrl = subtitleUrl;
    return m;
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
        const QList<QJsonObject> links = playableLinks(answer);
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

// Plays the link the user chose earlier for this title (or episode) when the answer still
// offers it, else the first playable one.
void PlayerScreenState::useLink(const QJsonObject &answer, const QList<QJsonObject> &links,
                                std::optional<qint64> preferenceEpisode)
{
    QJsonObject choice = links.first();
    if (const auto user = currentUser(); user && m_env.stores) {
        try {
            LocalLinkPreference *prefs = m_env.stores->linkPreference();
            prefs->init(*user);
            const QString saved = prefs->get(*user, m_movie.id, preferenceEpisode).value_or(QString());
            if (!saved.isEmpty()) {
                for (const QJsonObject &link : links) {
                    const QString url = JsonRead::text(link.value(QStringLiteral("url")));
                    if (url == saved || resolveMediaUrl(url) == saved) {
                        choice = link;
                        break;
                    }
                }
            }
        } catch (...) {
        }
    }
    // Links may name their file by a path on the server, as other media paths do.
    const QString url = resolveMediaUrl(JsonRead::text(choice.value(QStringLiteral("url"))));
    const QString quality = JsonRead::text(choice.value(QStringLiteral("quality")));
    QString subtitle = resolveMediaUrl(JsonRead::text(answer.value(QStringLiteral("subtitle_url"))));
    if (subtitle.isEmpty())
        subtitle = m_movie.subtitleUrl;
    m_movie = withSource(m_movie, url, subtitle);
    if (!quality.isEmpty())
        m_quality = quality;
    Q_EMIT changed();
}

QCoro::Task<> PlayerScreenState::maybeOverrideVideoUrlWithSavedPreference()
{
    const auto user = currentUser();
    if (!user || !m_env.stores)
        co_return;
    try {
        LocalLinkPreference *prefs = m_env.stores->linkPreference();
        prefs->init(*user);
        const QString saved = prefs->get(*user, m_movie.id, m_episodeId).value_or(QString());
        // Only a movie's URL is replaced; an episode handed with a URL plays it.
        if (saved.isEmpty() || saved == m_movie.videoUrl || m_episodeId)
            co_return;
        m_movie = withSource(m_movie, saved, m_movie.subtitleUrl);
    } catch (...) {
    }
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
        const QList<QJsonObject> links = playableLinks(answer);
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
        // Online playback opens only http(s) streams; offline only a listed download inside
        // the download folder. Anything else (local paths, libmpv's own protocols) never
        // reaches the engine.
        QString folder;
        QStringList listed;
        if (m_config.offline && m_env.downloads) {
            folder = m_env.downloads->downloadsDir();
            for (const QVariant &row : m_env.downloads->getAllDownloads(QStringLiteral("completed")))
                listed.append(row.toMap().value(QStringLiteral("file_path")).toString());
        }
        if (!mayOpen(source, m_config.offline, folder, listed)) {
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
    if (m_firstSaveTimer)
        m_firstSaveTimer->stop();
    if (m_autoSaveTimer)
        m_autoSaveTimer->stop();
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
        if (m_userId && m_env.stores) {
            try {
                OfflineWatchStore *store = m_env.stores->offlineWatch();
                store->init(*m_userId);
                if (const auto rec = store->get(*m_userId, episode.value_or(titleId), episode.has_value())) {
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

    std::optional<qint64> localPos;
    if (m_userId && m_env.stores) {
        m_env.stores->positions()->init(*m_userId);
        if (const auto rec = m_env.stores->positions()->get(*m_userId, titleId, episode))
            localPos = rec->pos;
    }
    const auto early = resumeBeforeServer(m_resumePosition, localPos);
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
    if (!user || !m_env.api) {
        playFromStart();
        co_return;
    }
    try {
        const auto status = co_await m_env.api->getWatchStatus(*user, titleId, episode);
        if (!self || !shown())
            co_return;
        std::optional<int> ep;
        if (episode)
            ep = static_cast<int>(*episode);
        // Without a known user at the start no local record was read.
        const std::optional<QVariantMap> statusMap = status ? std::optional<QVariantMap>(status->toVariantMap()) : std::nullopt;
        const auto offer = resumeAfterServer(statusMap, ep, m_userId ? localPos : std::nullopt);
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
        m_movie = withSource(m_movie, path, QString());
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

qint64 PlayerScreenState::savedPosition() const
{
    return savedPositionSeconds(m_position, m_lastKnownPosition);
}

bool PlayerScreenState::autoSaveRunning() const
{
    return m_autoSaveTimer && m_autoSaveTimer->isActive();
}

void PlayerScreenState::startAutoSave()
{
    if (!m_firstSaveTimer) {
        m_firstSaveTimer = m_env.clock->createTimer(this);
        m_firstSaveTimer->setSingleShot(true);
        connect(m_firstSaveTimer, &ClockTimer::timeout, this, [this] {
            if (shown())
                fireSave();
        });
        m_autoSaveTimer = m_env.clock->createTimer(this);
        m_autoSaveTimer->setSingleShot(false);
        connect(m_autoSaveTimer, &ClockTimer::timeout, this, &PlayerScreenState::fireSave);
    }
    m_firstSaveTimer->stop();
    m_autoSaveTimer->stop();
    m_firstSaveTimer->start(kFirstSaveMs);
    m_autoSaveTimer->start(kAutoSaveMs);
}

void PlayerScreenState::fireSave()
{
    detach(saveWatchStatus());
}

QCoro::Task<> PlayerScreenState::saveWatchStatus(std::optional<qint64> positionSeconds)
{
    if (m_config.offline) {
        saveOfflineWatch(positionSeconds);
        co_return;
    }
    const auto user = currentUser() ? currentUser() : m_userId;
    if (!user || !m_env.stores)
        co_return;
    m_userId = user;
    const qint64 pos = positionSeconds.value_or(savedPosition());
    const qint64 dur = wholeSeconds(m_duration);
    if (pos == 0 && dur == 0)
        co_return;

    // Everything the save needs is taken now: the screen may be gone when the server answers.
    QPointer<PlayerScreenState> self(this);
    QPointer<ApiService> api = m_env.api;
    AppStores *stores = m_env.stores;
    const qint64 titleId = m_movie.id;
    const std::optional<qint64> episode = m_episodeId;
    const QString quality = m_quality;
    const QString url = m_movie.videoUrl;
    const bool isSeries = m_movie.isSeries;

    stores->positions()->record(*user, titleId, episode, pos, dur);

    if (episode && m_frozenEpisodeId != episode && api) {
        try {
            const ApiService::MapList list = co_await api->getContinueWatching(*user);
            if (!api)
                co_return;
            QJsonArray items;
            for (const QJsonObject &o : list)
                items.append(o);
            stores->watchTracker()->freezeOtherEpisodes(*user, titleId, episode, items);
            if (self)
                self->m_frozenEpisodeId = episode;
        } catch (const std::exception &e) {
            qCWarning(lcPlayer).noquote() << "player: freezing the other episodes failed:" << failureText(e);
        }
    }
    if (!api)
        co_return;
    try {
        co_await api->saveWatchStatus(*user, titleId, pos, dur, episode, quality);
        if (!api)
            co_return;
        stores->watchTracker()->record(*user, titleId, episode);
        if (!url.isEmpty())
            stores->linkPreference()->set(*user, titleId, episode, url);
        stores->cwHidden()->unhide(*user, CwHiddenStore::buildIdFromParts(titleId, episode, isSeries));
        if (self)
            Q_EMIT self->saveFinished(true);
    } catch (const std::exception &e) {
        qCWarning(lcPlayer).noquote() << "❌ saveWatchStatus FAILED:" << failureText(e);
        if (self)
            Q_EMIT self->saveFinished(false);
    }
}

void PlayerScreenState::saveOfflineWatch(std::optional<qint64> positionSeconds)
{
    const auto user = m_userId ? m_userId : currentUser();
    if (!user || !m_env.stores)
        return;
    m_userId = user;
    const qint64 pos = positionSeconds.value_or(savedPosition());
    qint64 dur = wholeSeconds(m_duration);
    if (pos == 0 && dur == 0)
        return;
    const bool isEpisode = m_episodeId.has_value();
    const qint64 contentId = isEpisode ? *m_episodeId : m_movie.id;
    OfflineWatchStore *store = m_env.stores->offlineWatch();
    store->init(*user);
    const auto existing = store->get(*user, contentId, isEpisode);
    if (dur < 1) {
        if (m_engine && m_engine->duration() >= 1000)
            dur = wholeSeconds(m_engine->duration());
        else if (existing && existing->dur >= 1)
            dur = existing->dur;
        else
            dur = 0;
    }
    if (!offlineSaveWrites(pos, existing ? std::optional<qint64>(existing->pos) : std::nullopt))
        return;
    OfflineWatchEntry entry;
    entry.contentId = contentId;
    entry.isEpisode = isEpisode;
    entry.position = pos;
    entry.duration = dur;
    entry.title = isEpisode && !m_config.offlineSeriesTitle.isEmpty() ? m_config.offlineSeriesTitle : m_movie.title;
    entry.rowTitle = m_offlineRowTitle;
    entry.poster = m_movie.posterUrl;
    entry.backdrop = m_movie.backdropUrl;
    entry.seriesId = m_config.offlineSeriesId;
    entry.seasonNumber = m_seasonNumber.value_or(0);
    entry.episodeNumber = m_episodeNumber.value_or(0);
    entry.filePath = m_movie.videoUrl;
    entry.quality = m_quality;
    store->record(*user, entry);
    try {
        const QString id = isEpisode ? CwHiddenStore::buildIdFromParts(m_config.offlineSeriesId, contentId, true, true)
                                     : CwHiddenStore::buildIdFromParts(m_movie.id, std::nullopt, false, true);
        m_env.stores->cwHidden()->unhide(*user, id);
    } catch (...) {
    }
    CwEvents::instance()->offlineRecorded();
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

    const qint64 pos = savedPosition();
    const qint64 dur = wholeSeconds(m_duration);
    const qint64 titleId = m_movie.id;
    const std::optional<qint64> episode = m_episodeId;
    const QString quality = m_quality;
    const std::optional<qint64> user = m_userId;
    const QString url = m_movie.videoUrl;
    const bool isSeries = m_movie.isSeries;

    if (!m_config.offline) {
        if (user && (pos > 0 || dur > 0) && m_env.stores) {
            // The final save outlives the screen: it uses only the values taken here and the
            // shared services, and stops if those are gone.
            QPointer<ApiService> api = m_env.api;
            AppStores *stores = m_env.stores;
            const bool freeze = episode && m_frozenEpisodeId != episode;
            detach([](QPointer<ApiService> api, AppStores *stores, qint64 user, qint64 titleId, std::optional<qint64> episode,
                      qint64 pos, qint64 dur, QString quality, QString url, bool isSeries, bool freeze) -> QCoro::Task<> {
                if (!api)
                    co_return;
                try {
                    if (freeze) {
                        const ApiService::MapList list = co_await api->getContinueWatching(user);
                        if (!api)
                            co_return;
                        QJsonArray items;
                        for (const QJsonObject &o : list)
                            items.append(o);
                        stores->watchTracker()->freezeOtherEpisodes(user, titleId, episode, items);
                    }
                } catch (...) {
                }
                if (!api)
                    co_return;
                try {
                    co_await api->saveWatchStatus(user, titleId, pos, dur, episode, quality);
                } catch (const std::exception &e) {
                    qCWarning(lcPlayer).noquote() << "❌ saveWatchStatus FAILED:" << failureText(e);
                }
                if (!api)
                    co_return;
                stores->watchTracker()->record(user, titleId, episode);
                if (!url.isEmpty())
                    stores->linkPreference()->set(user, titleId, episode, url);
                stores->cwHidden()->unhide(user, CwHiddenStore::buildIdFromParts(titleId, episode, isSeries));
            }(api, stores, *user, titleId, episode, pos, dur, quality, url, isSeries, freeze));
            stores->positions()->record(*user, titleId, episode, pos, dur);
        }
    } else if (user && (pos > 0 || dur > 0)) {
        saveOfflineWatch(pos);
    }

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
