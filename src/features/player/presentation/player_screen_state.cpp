/*
 * Runs one player screen from its route argument to its last save: it picks a source, opens it in
 * the session, offers to resume and saves progress on the way. start() wires the session,
 * controls, subtitles, episode list and saver together, then chooseSource() picks a path; the
 * first opening of a source goes through initPlayerAndCheckHistory(). Much of this runs in
 * coroutines that can outlive the screen, so they hold guarded pointers and check them after a
 * wait. dispose() takes the wiring apart in a fixed order and does its work once, from the
 * destructor if nobody called it before.
 */
#include "player_screen_state.h"

#include "data/api/api_exception.h"
#include "data/api/api_service.h"
#include "data/download/download_database.h"
#include "data/stores/cw_backdrop_store.h"
#include "data/stores/local_watch_stores.h"
#include "data/stores/offline_watch_store.h"
#include "data/session/user_session.h"
#include "data/playback/player_prefs.h"
#include "data/playback/player_rules.h"
#include "foundation/clock.h"
#include "foundation/detached.h"
#include "foundation/owner_pause.h"
#include "foundation/persian_utils.h"
#include "platform/keep_awake.h"
#include "presentation/kit/app_toast.h"
#include "presentation/navigation/navigation_provider.h"
#include "presentation/shell/window_close_guard.h"
#include "services/app_services.h"
#include "services/app_stores.h"
#include "services/change_channels.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJSValue>
#include <QQuickWindow>
#include <QMetaObject>

#include <algorithm>
#include <cstdlib>

#include <stdexcept>

using namespace PlayerRules;

namespace {

// Counts the players between start() and dispose(), over all instances. A player still waiting for
// its engine is not counted yet.
int g_openPlayers = 0;

const QString kNoLinkMovie = QStringLiteral("لینک پخش در دسترس نیست. لطفاً از صفحه جزئیات فیلم وارد شوید.");
const QString kNoLinkSeries = QStringLiteral("لطفاً از صفحه جزئیات سریال، قسمت مورد نظر را انتخاب کنید.");
const QString kNoLinkEpisode = QStringLiteral("لینک پخش این قسمت در دسترس نیست.");
// This text and the next end in a colon and a space, because the failure's own wording is appended
// to them.
const QString kMovieLinksFailed = QStringLiteral("خطا در بارگذاری لینک فیلم: ");
const QString kEpisodeFailed = QStringLiteral("خطا در بارگذاری قسمت: ");
const QString kEpisodeFileMissing = QStringLiteral("فایل این قسمت پیدا نشد.");

QString failureText(const std::exception &e)
{
    // The cast looks at the real type behind the reference, so callers have to catch by reference:
    // a copy as std::exception would lose the API's message.
    if (const auto *api = dynamic_cast<const ApiException *>(&e))
        return api->message();
    return PlaybackSession::failureText(e);
}

// A `var` property of QML hands values over wrapped in script values; the route reader takes
// plain ones.
QVariant plainValue(const QVariant &v)
{
    return v.metaType() == QMetaType::fromType<QJSValue>() ? v.value<QJSValue>().toVariant() : v;
}

// Unwraps two levels: the argument itself and, if that is a map, its "movie" entry, which can be a
// script value of its own. Other keys pass through as they came.
QVariant plainRouteArgument(const QVariant &given)
{
    QVariant argument = plainValue(given);
    if (argument.typeId() == QMetaType::QVariantMap) {
        QVariantMap map = argument.toMap();
        const auto movie = map.find(QStringLiteral("movie"));
        if (movie != map.end())
            *movie = plainValue(*movie);
        // The map is a copy, so the unwrapped movie reaches the argument only through this
        // assignment.
        argument = map;
    }
    return argument;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Environment and route

PlayerScreenState::Environment PlayerScreenState::Environment::from(const ScreenContext &context)
{
    Environment env;
    // Without services these four members stay as the struct initialises them, which is why the
    // code below tests api and stores before it uses them.
    if (const AppServices *services = context.services) {
        env.api = services->api();
        env.stores = services->stores();
        env.downloads = services->downloadDatabase();
        env.preferences = services->preferences();
    }
    env.clock = context.clock();
    env.navigation = context.navigation();
    // A function and not a value, so the user is looked up at each call. The context is captured
    // by copy, because the lambda outlives the reference it was given.
    env.currentUserId = [context] { return context.userId(); };
    env.keepAwake = context.keepAwake;
    env.closeGuard = context.closeGuard;
    env.lifecycle = context.lifecycle;
    env.createEngine = context.createEngine;
    env.setFullscreen = context.setFullscreen;
    return env;
}

PlayerRouteConfig PlayerScreenState::fromRouteArgument(const QVariant &given)
{
    return PlayerRouteReader(ScreenContext::current().server()).read(plainRouteArgument(given));
}

// ---------------------------------------------------------------------------------------------
// Start

PlayerScreenState::PlayerScreenState(QObject *parent)
    : ScreenState(parent)
{
    m_session->setObjectName(QStringLiteral("playerSession"));
    m_controls->setObjectName(QStringLiteral("playerControlsState"));
}

PlayerScreenState::~PlayerScreenState()
{
    // dispose() reads this flag to keep the session silent while the screen is being destroyed.
    m_destroying = true;
    if (m_running && !m_disposed)
        dispose();
}

int PlayerScreenState::openPlayers()
{
    return g_openPlayers;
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

// The argument is kept as it was given until now, because reading it needs the server from the
// screen context.
void PlayerScreenState::started()
{
    start(PlayerRouteReader(screenContext().server()).read(plainRouteArgument(m_routeArgument)));
}

// The order of the steps matters. The saver is made early because currentUser() and userId()
// answer through it, the session starts before the controls and subtitles that work with it, and
// chooseSource() comes last, when the signals it can set off are connected.
void PlayerScreenState::start(PlayerRouteConfig config)
{
    if (m_running)
        return;
    m_env = Environment::from(screenContext());
    if (!m_env.clock)
        m_env.clock = Clock::system();
    PlaybackSession::Setup playback;
    playback.clock = m_env.clock;
    playback.keepAwake = m_env.keepAwake;
    playback.createEngine = m_env.createEngine;
    // The media module loads after the app's first frame: a player opened before it is ready
    // waits for it, showing its loading state, and starts then.
    if (PlaybackSession::waitForEngine(playback, this, [this, config]() mutable { start(std::move(config)); }))
        return;
    // Set only after the engine wait, so that the second call, made from the waiting callback,
    // gets past the check at the top.
    m_running = true;
    m_config = std::move(config);

    ++g_openPlayers;
    m_offlineRowTitle = m_config.offlineRowTitle;

    // Closing the window waits (briefly) for one last save.
    m_closeGuard = m_env.closeGuard;
    if (m_closeGuard) {
        // The guard can call the closure late, so it holds a guarded pointer and returns an empty
        // task if the screen is gone. The inner lambda captures nothing, since a coroutine
        // lambda's captures live in the lambda object and not in the coroutine frame.
        QPointer<PlayerScreenState> self(this);
        m_closeGuard->hold(this, kCloseSaveLimitMs, [self]() -> QCoro::Task<> {
            if (self)
                return self->onWindowClose();
            return []() -> QCoro::Task<> { co_return; }();
        });
    }

    // An empty movie stands in when the route has none, so later code can read its fields.
    // chooseSource() still asks m_config.movie whether there was one.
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
    // progress() is handed over as a callback, so that the saver can read the state at the moment
    // of a save. The saver is a child object, and Qt deletes it with the screen.
    m_saver = new WatchProgressSaver(m_env.clock, m_env.api, saverStores, m_env.currentUserId, [this] { return progress(); }, this);
    connect(m_saver, &WatchProgressSaver::saveFinished, this, &PlayerScreenState::saveFinished);
    if (CwEvents *cwEvents = screenContext().cwEvents())
        connect(m_saver, &WatchProgressSaver::offlineRecorded, cwEvents, &CwEvents::offlineRecorded);

    if (m_env.lifecycle)
        m_lifecycleConnection = connect(m_env.lifecycle, &AppLifecycle::stateChanged, this, &PlayerScreenState::onLifecycle);

    if (!m_config.offline && m_env.stores) {
        CwBackdropStore *backdrops = m_env.stores->cwBackdrops();
        backdrops->init();
        // Only a positive id with a backdrop URL is stored, so an incomplete route does not
        // overwrite what is there.
        if (m_movie.id > 0 && !m_movie.backdropUrl.isEmpty())
            backdrops->put(m_movie.id, m_movie.backdropUrl);
    }

    m_navProvider = m_env.navigation;
    if (m_navProvider) {
        // Noted before the first change arrives, because onNavTopChanged() compares the new top
        // with the one before it.
        if (m_navProvider->depth() > 0)
            m_lastNavTop = m_navProvider->pushedRouteText();
        m_navConnection = connect(m_navProvider, &NavigationProvider::changed, this, &PlayerScreenState::onNavTopChanged);
    }

    m_session->start(std::move(playback));
    // The end of the media saves its whole duration.
    connect(m_session, &PlaybackSession::completed, this, [this] { runDetached(saveWatchStatus(wholeSeconds(m_session->duration()))); });
    PlayerControlsState::Setup controls;
    controls.clock = m_env.clock;
    controls.prefs = m_env.stores ? m_env.stores->playerPrefs() : nullptr;
    controls.navigation = m_env.navigation;
    controls.routeName = kRouteName;
    controls.setFullscreen = m_env.setFullscreen;
    m_controls->start(std::move(controls));
    // An open subtitle sheet closes before Escape leaves the player.
    m_controls->setPanelCloser([this] {
        if (!m_subtitles->sheetOpen())
            return false;
        m_subtitles->closeSheet();
        return true;
    });
    connect(m_controls, &PlayerControlsState::exitRequested, this, &PlayerScreenState::leave);

    // Must come before the userId() test below and the history reads in
    // initPlayerAndCheckHistory(), which go by the user set here.
    m_saver->setUserId(currentUser());
    if (userId() && m_env.stores)
        m_env.stores->positions()->init(*userId());

    m_episodeId = m_config.episodeId;
    m_quality = m_config.quality.value_or(QString());
    // The route's numbers win over those carried by the movie: route season 2 with movie season 1
    // gives 2.
    m_seasonNumber = m_config.seasonNumber ? m_config.seasonNumber : m_movie.seasonNumber;
    m_episodeNumber = m_config.episodeNumber ? m_config.episodeNumber : m_movie.episodeNumber;

    m_resumePosition = routeResumeMs(m_config.startPositionMs);

    // Subtitles follow the engine by themselves. An episode switch starts the new episode
    // without the file, cues or track of the one before: an episode without a subtitle file
    // of its own shows none.
    m_subtitles->attach(engine(), m_env.preferences, m_env.clock, [this] { return m_movie.subtitleUrl; });
    // The cue follows the video, not a timeline being dragged; a hidden screen changes nothing.
    m_subtitles->setPaused([this] { return m_controls->seekDragging() || !shown(); });
    // The loader captures copies of the ids, the title and the offline flag, and not the screen,
    // so a fetch under way does not depend on members that change. Without a series title in the
    // route the movie's title is used.
    m_episodes->attach(
        [api = m_env.api, db = m_env.downloads, offline = m_config.offline, id = m_movie.id, seriesId = m_config.offlineSeriesId,
         seriesTitle = m_config.offlineSeriesTitle.isEmpty() ? m_movie.title : m_config.offlineSeriesTitle] {
            return EpisodeOrder::fetch(api, db, offline, id, seriesId, seriesTitle);
        },
        [this](const QVariantMap &entry) { runDetached(goToEpisode(entry)); });
    m_episodes->setCurrentEpisode(m_episodeId);
    // changed() is emitted for many reasons, so the lambda keeps the last episode id and acts only
    // when it differs. With 12 stored, a signal for a new quality returns at once; one that comes
    // with id 13 runs the steps below, once.
    connect(this, &PlayerScreenState::changed, this, [this, last = m_episodeId]() mutable {
        if (m_episodeId == last)
            return;
        last = m_episodeId;
        // Cleared before the reset, because the subtitles read this URL through the callback given
        // to attach().
        m_movie.subtitleUrl.clear();
        m_subtitles->resetForEpisode();
        m_episodes->setCurrentEpisode(m_episodeId);
        runDetached(m_episodes->load());
    });
    connect(m_session, &PlaybackSession::engineChanged, m_subtitles, [this] {
        if (!engine())
            m_subtitles->detach();
    });
    // The handler above loads the list on an episode switch; this covers the first episode, which
    // involves no switch.
    if (m_movie.isSeries)
        runDetached(m_episodes->load());

    // The handler's stored id equals m_episodeId here, so this first signal publishes the start
    // state without resetting the subtitles.
    Q_EMIT changed();
    chooseSource();
}

std::optional<qint64> PlayerScreenState::currentUser() const
{
    // Before start() there is no saver and so no user; callers get an empty value and need no
    // check of their own.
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
        m_session->setLoading(false);
        return;
    case PlayerSource::Step::EpisodeLinks:
        runDetached(initSeriesEpisodeFromServer());
        return;
    case PlayerSource::Step::MovieLinks:
        runDetached(initMovieLinksFromServer());
        return;
    case PlayerSource::Step::NoLink:
        // Queued, so the error is shown after start() has returned. With the screen as context
        // object, Qt drops the call if the screen is deleted first.
        QMetaObject::invokeMethod(this, [this] { showError(kNoLinkMovie); }, Qt::QueuedConnection);
        return;
    case PlayerSource::Step::OfflineFile:
        // The screen can be closed during the delay, hence the new check when the timer fires.
        m_env.clock->singleShot(kOfflineStartDelayMs, this, [this] {
            if (shown())
                runDetached(initPlayerAndCheckHistory());
        });
        return;
    case PlayerSource::Step::ChosenLink:
        runDetached(initPlayerAndCheckHistory());
        return;
    case PlayerSource::Step::RememberedLink:
        // The pointer is passed as a parameter and not captured: parameters are copied into the
        // coroutine frame, while captures go with the temporary lambda, which is gone once the
        // coroutine has suspended. The other detached lambdas below follow the same rule.
        runDetached([](QPointer<PlayerScreenState> self) -> QCoro::Task<> {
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
    // Opening waits until the try block is left, so a failure while opening is not reported as a
    // failure to load the links.
    bool start = false;
    try {
        // Thrown so that a missing client ends in the same error message as a failed request.
        if (!m_env.api)
            throw std::runtime_error("no API client");
        const QJsonObject answer = co_await m_env.api->getMovieLinks(m_movie.id);
        if (!self || !shown())
            co_return;
        const QList<QJsonObject> links = PlayerSource::playableLinks(answer);
        if (links.isEmpty()) {
            // An answer without a playable link is no exception. A series gets its own text, which
            // sends the viewer to choose an episode.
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

// Writes the chosen URL and subtitle into m_movie, which is where initPlayer() takes its source
// from, so this has to run before opening. Movies pass no episode for the preference lookup.
void PlayerScreenState::useLink(const QJsonObject &answer, const QList<QJsonObject> &links,
                                std::optional<qint64> preferenceEpisode)
{
    const PlayerSource::Link link = m_source->chooseLink(answer, links, currentUser(), m_movie.id, preferenceEpisode, m_movie.subtitleUrl);
    m_movie = PlayerSource::withSource(m_movie, link.videoUrl, link.subtitleUrl);
    // A link without a quality keeps the one set before, for example the quality from the route.
    if (!link.quality.isEmpty())
        m_quality = link.quality;
    Q_EMIT changed();
}

// Nothing is awaited in here; it is a coroutine so that the caller can co_await it. With no
// remembered link the route's URL stays, and the current subtitle is passed along so that only the
// video changes.
QCoro::Task<> PlayerScreenState::maybeOverrideVideoUrlWithSavedPreference()
{
    if (const auto saved = m_source->rememberedMovieUrl(currentUser(), m_movie, m_episodeId))
        m_movie = PlayerSource::withSource(m_movie, *saved, m_movie.subtitleUrl);
    co_return;
}

// Works like initMovieLinksFromServer(), but hands the episode id to useLink(), so the remembered
// choice is looked up for this episode.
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
    // Failures that arrive after the screen was closed end here without a message.
    if (!shown())
        return;
    m_session->showError(message);
}

// ---------------------------------------------------------------------------------------------
// Opening

bool PlayerScreenState::mayOpenSource(const QString &source) const
{
    // Online playback opens only http(s) streams; offline only the file of a completed
    // download, wherever the folder was when it was downloaded. Anything else (other local
    // paths, libmpv's own protocols) never reaches the engine.
    QVariantList downloads;
    if (m_config.offline && m_env.downloads)
        downloads = m_env.downloads->getAllDownloads(QStringLiteral("completed"));
    if (mayOpen(source, m_config.offline, downloads))
        return true;
    // The warning names the rule that refused the source and leaves out the source itself.
    qCWarning(lcPlayer) << "player: refused a source that is not" << (m_config.offline ? "a listed download" : "an http(s) stream");
    return false;
}

// With autoPlay the saves start here once the source is open. Without it the caller must start
// both playback and saving, after the resume question is settled.
QCoro::Task<> PlayerScreenState::initPlayer(bool autoPlay, bool keepLoading, std::optional<qint64> startAtMs)
{
    QPointer<PlayerScreenState> self(this);
    // No save runs while the media is replaced.
    if (engine() && m_saver)
        m_saver->stop();
    PlaybackSession::OpenRequest request;
    request.source = m_movie.videoUrl;
    request.autoPlay = autoPlay;
    request.keepLoading = keepLoading;
    request.startAtMs = startAtMs;
    request.accepts = [this](const QString &source) { return mayOpenSource(source); };
    const bool opened = co_await m_session->open(std::move(request));
    if (self && opened && autoPlay)
        startAutoSave();
}

// ---------------------------------------------------------------------------------------------
// Resume

QCoro::Task<> PlayerScreenState::initPlayerAndCheckHistory()
{
    QPointer<PlayerScreenState> self(this);
    // Copied before the first wait, so the local record and the server's answer concern the same
    // title and episode even if goToEpisode() changes m_episodeId meanwhile.
    const qint64 titleId = m_movie.id;
    const std::optional<qint64> episode = m_episodeId;

    if (m_config.offline) {
        std::optional<qint64> recPos;
        std::optional<qint64> recDur;
        if (const auto user = userId(); user && m_env.stores) {
            // A record that cannot be read must not stop the file from opening: recPos and recDur
            // then stay empty, as if nothing had been watched.
            try {
                OfflineWatchStore *store = m_env.stores->offlineWatch();
                store->init(*user);
                // The record is keyed by the episode id if there is one, else by the title id, and
                // the flag keeps equal numbers apart: episode 7 is asked for as (7, true), movie 7
                // as (7, false).
                if (const auto rec = store->get(*user, episode.value_or(titleId), episode.has_value())) {
                    recPos = rec->pos;
                    recDur = rec->dur;
                }
            } catch (...) {
            }
        }
        const auto offer = offlineResume(m_resumePosition, m_config.offlineAskResume, recPos, recDur);
        // Stored in the member because seekToResumePosition() and resumeText() both read it from
        // there.
        if (offer)
            m_resumePosition = *offer;
        // Opened without playing and with the loading state kept, so nothing is heard before the
        // resume question is settled.
        co_await initPlayer(false, true);
        if (!self || !shown() || m_session->hasError() || !engine())
            co_return;
        if (offer) {
            co_await seekToResumePosition();
            if (!self || !engine())
                co_return;
            // The dialog waits over a paused picture. Autosave is not started here;
            // resumeFromStart() or resumeContinue() does that once the viewer has answered.
            engine()->pause();
            if (shown()) {
                m_showResumeDialog = true;
                m_session->setLoading(false);
                Q_EMIT changed();
            }
            co_return;
        }
        // Nothing is to be resumed, so a file that stands at its end or at 2000 ms or later goes
        // back to 0; at 1999 ms no seek is spent. If the seek fails, playback starts from where
        // the engine stands.
        if (engine()->isCompleted() || engine()->position() >= 2000) {
            try {
                co_await engine()->seek(0);
            } catch (...) {
            }
            if (!self || !engine())
                co_return;
        }
        engine()->play();
        if (shown())
            m_session->setLoading(false);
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
    // The route position and the local record can settle the offer by themselves. The server is
    // then not asked, and the position is known before the media opens.
    const auto early = resume.beforeServer();
    if (early)
        m_resumePosition = *early;

    co_await initPlayer(false, true);
    if (!self || !shown() || m_session->hasError())
        co_return;

    if (early) {
        co_await offerResume();
        co_return;
    }

    const auto user = currentUser();
    // A true result has to mean that both a user and an API client exist, because the request
    // below dereferences them.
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
        // A failed status request is only logged. The viewer sees no error, and playback goes on
        // from the start.
        qCWarning(lcPlayer).noquote() << "player: watch status:" << failureText(e);
        if (!self)
            co_return;
    }
    // Reached when the server had no position to offer or the request failed. playFromStart()
    // checks by itself that the screen is still shown.
    playFromStart();
}

QCoro::Task<> PlayerScreenState::offerResume()
{
    QPointer<PlayerScreenState> self(this);
    // Seeks before asking, so that once the seek has settled the picture behind the dialog is the
    // one at the resume point.
    co_await seekToResumePosition();
    if (!self || !engine())
        co_return;
    engine()->pause();
    if (shown()) {
        m_showResumeDialog = true;
        Q_EMIT changed();
    }
}

// Starts media that initPlayer() opened without autoPlay, and ends the loading state that was kept
// until now.
void PlayerScreenState::playFromStart()
{
    if (!shown() || !engine())
        return;
    m_session->setLoading(false);
    engine()->play();
    startAutoSave();
}

QCoro::Task<> PlayerScreenState::seekToResumePosition()
{
    QPointer<PlayerScreenState> self(this);
    QPointer<MediaEngine> engine = this->engine();
    // Copied, so that all attempts aim at the same place even if an episode switch sets
    // m_resumePosition to 0 meanwhile.
    const qint64 target = m_resumePosition;
    // A target under one second counts as the start and is not worth a seek.
    if (target < 1000 || !engine)
        co_return;
    if (shown())
        m_session->setLoading(true);
    engine->pause();

    // Waits for a known duration before seeking, at most 30 times 100 ms, so about 3 seconds.
    // After that the seek is tried anyway.
    for (int i = 0; i < 30 && engine && engine->duration() < 1000; ++i) {
        co_await pauseWhileAlive(this, m_env.clock, 100);
        if (!self)
            co_return;
    }
    if (!self || !engine)
        co_return;

    // Makes up to six attempts, each with 200 ms to settle. Landing less than 5000 ms away is
    // enough: for target 600000, position 596200 is 3800 off and ends the loop, while 595000 is
    // exactly 5000 off and leads to another attempt.
    for (int attempt = 0; attempt < 6; ++attempt) {
        try {
            co_await engine->seek(target);
            if (!self || !engine)
                co_return;
            co_await pauseWhileAlive(this, m_env.clock, 200);
            if (!self || !engine)
                co_return;
            if (std::abs(engine->position() - target) < 5000) {
                engine->pause();
                if (shown())
                    m_session->setLoading(false);
                co_return;
            }
        } catch (const std::exception &e) {
            // A seek that throws uses up one attempt, and the next one follows without the
            // settling pause.
            qCDebug(lcPlayer).noquote() << "player: resume seek failed:" << failureText(e);
            if (!self || !engine)
                co_return;
        }
    }
    // No attempt settled. The engine stays paused where it is and the caller continues as after a
    // success; resumeContinue() checks the position once more.
    engine->pause();
    if (shown())
        m_session->setLoading(false);
}

QString PlayerScreenState::resumeText() const
{
    return QStringLiteral("تا دقیقه ") + resumeTimeText(m_resumePosition) + QStringLiteral(" این ")
        + (m_movie.isSeries ? QStringLiteral("قسمت") : QStringLiteral("فیلم")) + QStringLiteral(" رو دیدی");
}

void PlayerScreenState::resumeFromStart()
{
    if (!m_showResumeDialog || !engine())
        return;
    // Cleared before the coroutine starts, so a second press fails the check above and starts
    // nothing.
    m_showResumeDialog = false;
    Q_EMIT changed();
    runDetached([](QPointer<PlayerScreenState> self, QPointer<MediaEngine> engine) -> QCoro::Task<> {
        try {
            co_await engine->seek(0);
        } catch (const std::exception &e) {
            qCDebug(lcPlayer).noquote() << "player: seek to the start failed:" << failureText(e);
        }
        if (!self || !engine)
            co_return;
        // Also reached after a failed seek, in which case playback begins at the current place.
        engine->play();
        self->startAutoSave();
    }(this, engine()));
}

void PlayerScreenState::resumeContinue()
{
    if (!m_showResumeDialog || !engine())
        return;
    m_showResumeDialog = false;
    Q_EMIT changed();
    runDetached([](QPointer<PlayerScreenState> self) -> QCoro::Task<> {
        co_await self->seekToResumePosition();
        if (!self || !self->engine())
            co_return;
        self->engine()->play();
        co_await pauseWhileAlive(self, self->m_env.clock, 500);
        if (!self || !self->engine())
            co_return;
        // A stream that seeks only to key frames, or a seek that never settled before.
        if (std::abs(self->engine()->position() - self->m_resumePosition) > 5000) {
            // One more seek if the position is over 5000 ms off half a second after playback
            // began: for target 600000, position 590000 seeks again and 604000 is left alone.
            try {
                co_await self->engine()->seek(self->m_resumePosition);
            } catch (const std::exception &e) {
                qCWarning(lcPlayer).noquote() << "player: resume seek failed:" << failureText(e);
            }
            if (!self)
                co_return;
        }
        // Saving starts last, so that a position from before the seek is not stored as progress.
        self->startAutoSave();
    }(this));
}

// ---------------------------------------------------------------------------------------------
// Buttons

void PlayerScreenState::leave()
{
    // Paused before the save, so the picture stands still while its position is taken.
    if (engine())
        engine()->pause();
    // Detached, so that leaving does not wait for the save to finish.
    if (shown())
        runDetached(saveWatchStatus());
    Q_EMIT leaveRequested();
    // Pops only while the player's own route is on top. If a handler of leaveRequested() has
    // already closed it, or another page lies above, that page is not removed by mistake.
    if (m_navProvider && m_navProvider->pushedRouteText() == kRouteName)
        m_navProvider->pop();
}

void PlayerScreenState::retry()
{
    if (!shown() || !m_session->beginRetry())
        return;
    // Plays at once from the position the session kept, so no resume question is asked and
    // initPlayer() starts the saves itself.
    runDetached(initPlayer(true, false, m_session->retryPosition()));
}

void PlayerScreenState::copyLink()
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(m_movie.videoUrl);
    if (AppToast *toast = screenContext().toast)
        toast->showToast(QStringLiteral("لینک کپی شد"), AppToast::ToastType::Info);
}

QString PlayerScreenState::title() const
{
    return PersianUtils::nameLine(m_movie.title);
}

QString PlayerScreenState::episodeBadge() const
{
    const qint64 season = m_seasonNumber.value_or(0);
    const qint64 episode = m_episodeNumber.value_or(0);
    if (season <= 0 && episode <= 0)
        return {};
    // A missing number is shown as 1: season 0 with episode 5 reads as season 1, episode 5. The
    // badge is empty only if neither number is above zero.
    return PersianUtils::toFaDigits(QStringLiteral("ف %1 · ق %2").arg(season > 0 ? season : 1).arg(episode > 0 ? episode : 1));
}

// The entry is taken by value, because a reference could dangle once the coroutine has suspended.
QCoro::Task<> PlayerScreenState::goToEpisode(QVariantMap entry)
{
    QPointer<PlayerScreenState> self(this);
    const qint64 target = statusInt(entry.value(QStringLiteral("episode_id")));
    // An entry without a usable id, or the episode already chosen, changes nothing.
    if (target <= 0 || (m_episodeId && *m_episodeId == target))
        co_return;
    // Must finish before the members below change: progress() reads the episode id, quality and
    // URL from them, and the old position would otherwise be stored under the new episode.
    co_await saveWatchStatus();
    if (!self || !shown())
        co_return;

    m_episodeId = target;
    const qint64 season = statusInt(entry.value(QStringLiteral("season_number")));
    const qint64 number = statusInt(entry.value(QStringLiteral("episode_number")));
    m_seasonNumber = season;
    m_episodeNumber = number;
    if (m_config.offline)
        m_offlineRowTitle = entry.value(QStringLiteral("title")).toString();
    m_resumePosition = 0;
    m_session->resetForNewMedia();
    // Emitted before the new source is set, so the handler in start() clears the old episode's
    // subtitle and not the new one's.
    Q_EMIT changed();

    // Stops the old episode now, so that it does not play on while the new links are fetched.
    if (engine())
        engine()->stop();

    if (m_config.offline) {
        const QString path = entry.value(QStringLiteral("file_path")).toString();
        if (path.isEmpty()) {
            showError(kEpisodeFileMissing);
            co_return;
        }
        // The file comes from the entry itself, so no request is needed. The empty subtitle keeps
        // the earlier episode's file from being used.
        m_movie = PlayerSource::withSource(m_movie, path, QString());
        const QString quality = entry.value(QStringLiteral("quality")).toString();
        if (!quality.isEmpty())
            m_quality = quality;
        Q_EMIT changed();
        // Opens directly and plays, without the history check. An online switch does go through
        // initPlayerAndCheckHistory() once its links have arrived, and can show the resume
        // question.
        if (shown())
            co_await initPlayer(true);
        co_return;
    }
    if (shown())
        runDetached(initSeriesEpisodeFromServer());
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

// Ends at once if start() has not made a saver yet. Only the end of the media passes a position;
// the other callers leave it empty for the saver to settle.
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
    p.positionMs = m_session->position();
    p.lastKnownPositionMs = m_session->lastKnownPosition();
    p.durationMs = m_session->duration();
    p.offline = m_config.offline;
    // The fields below are filled only for offline playback and otherwise keep their defaults, so
    // a reader has to look at the offline flag first. The engine's own duration is 0 when there is
    // no engine.
    if (p.offline) {
        p.engineDurationMs = engine() ? engine()->duration() : 0;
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
    // An empty stack gives no value, which differs from the player's route and so counts as having
    // left it.
    const std::optional<QString> top = m_navProvider->depth() > 0 ? std::optional<QString>(m_navProvider->pushedRouteText())
                                                                 : std::nullopt;
    // Acts only on the step from the player on top to something else. Player to details pauses;
    // details to another page does nothing, and coming back to the player does not start playback
    // again.
    if (top != kRouteName && m_lastNavTop == kRouteName && engine() && engine()->isPlaying())
        engine()->pause();
    m_lastNavTop = top;
}

void PlayerScreenState::onLifecycle(AppLifecycle::State state)
{
    if (!shown())
        return;
    switch (state) {
    case AppLifecycle::State::Resumed:
        // Allows one repaint per trip through Paused: Resumed sets the flag and Paused clears it,
        // so going from Inactive back to Resumed does not disturb the video again.
        if (!m_surfaceRepainted) {
            m_surfaceRepainted = true;
            runDetached(recoverVideoSurface());
        }
        break;
    case AppLifecycle::State::Inactive:
        break;
    case AppLifecycle::State::Hidden:
        // Saves here as well as in Paused, because the app may not run again after either state.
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
    QPointer<MediaEngine> engine = this->engine();
    if (!shown() || m_session->hasError() || !engine)
        co_return;
    try {
        // A playing video is paused for 200 ms and then started again, which makes the engine
        // present frames anew without a seek.
        if (engine->isPlaying()) {
            engine->pause();
            co_await pauseWhileAlive(this, m_env.clock, 200);
            if (engine)
                engine->play();
        } else {
            // A paused video is nudged instead: from 60000 to 60050 and back to 60000. This asks
            // for a new frame without starting playback and keeps the position.
            const qint64 pos = engine->position();
            co_await engine->seek(pos + 50);
            if (!self || !engine)
                co_return;
            co_await pauseWhileAlive(this, m_env.clock, 100);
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
    if (!m_running || m_disposed)
        return;

    // The app and navigation signals are cut first, so neither can call into a screen that is half
    // closed.
    if (m_lifecycleConnection)
        disconnect(m_lifecycleConnection);
    if (m_navConnection)
        disconnect(m_navConnection);
    // leave() and onNavTopChanged() test this pointer, so from here on neither touches the
    // navigation.
    m_navProvider = nullptr;

    if (m_closeGuard)
        m_closeGuard->release(this);

    // The saver finishes before the session is disposed, because progress() reads the position and
    // duration from the session.
    m_saver->stop();
    m_saver->saveOnClose();
    m_controls->dispose();

    // Set before the session goes, so a dispose() called again from one of its signals returns at
    // the top.
    m_disposed = true;
    {
        // A screen being destroyed tells nobody that its engine went.
        const QSignalBlocker quiet(m_destroying ? m_session : nullptr);
        // Outside destruction the blocker holds a null object and blocks nothing, so listeners
        // such as the subtitles still hear that the engine went.
        m_session->dispose();
    }

    // Matches the one increment in start(): a screen that never got that far returns at the top
    // and takes nothing off.
    g_openPlayers = std::max(0, g_openPlayers - 1);
}
