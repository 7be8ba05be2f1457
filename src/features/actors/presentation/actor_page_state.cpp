/*
 * Loads an actor's record and titles, publishes them to QML and sends favourite changes to the
 * server. Starting shows a cached pair if there is one, then loadActor fetches both parts and
 * hands them to applyActorData, which replaces the shown state and may start a portrait look-up.
 * The favourite heart runs on its own loop, with m_favourite as the user's wish and m_confirmed as
 * the server's answer. The coroutines run detached, so after each wait they check that the page
 * still exists before touching its members.
 */
#include "actor_page_state.h"

#include "foundation/detached.h"
#include "data/api/api_exception.h"
#include "data/api/api_service.h"
#include "data/api/error_messages.h"
#include "data/stores/screen_cache.h"
#include "features/actors/domain/actor_format.h"
#include "foundation/persian_utils.h"
#include "presentation/kit/app_toast.h"
#include "presentation/kit/responsive_helper.h"
#include "presentation/navigation/navigation_provider.h"

#include <algorithm>

// ---------------------------------------------------------------------------------------------
// Titles

QHash<int, QByteArray> ActorTitlesModel::roleNames() const
{
    return {{TitleRole, "title"}, {PosterRole, "posterUrl"}, {MovieIdRole, "movieId"}};
}

QVariant ActorTitlesModel::data(const QModelIndex &index, int role) const
{
    // The row is checked against the current count because rowAt needs a row that exists.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Movie &m = rowAt(index.row());
    switch (role) {
    case TitleRole:
        return m.title;
    case PosterRole:
        return m.posterUrl;
    case MovieIdRole:
        return m.id;
    default:
        return {};
    }
}

void ActorTitlesModel::setTitles(QList<Movie> titles)
{
    const int before = rowCount();
    replaceRows(std::move(titles));
    // The titles arrive as one complete list and fetchNextPage does nothing, so the model is
    // marked as finished.
    setAtEnd(true);
    if (before != rowCount())
        Q_EMIT countChanged();
}

// ---------------------------------------------------------------------------------------------
// The page

ActorPageState::ActorPageState(QObject *parent)
    : ScreenState(parent)
{
}

ActorPageState::~ActorPageState() = default;

void ActorPageState::setActorId(const QVariant &value)
{
    // Only stores the value and notifies; a change of id does not start a load by itself.
    m_actorId = value;
    Q_EMIT routeChanged();
}

qint64 ActorPageState::targetId() const
{
    return ActorFormat::idOf(m_actorId);
}

void ActorPageState::componentComplete()
{
    // QML has assigned the initial properties by now, so actorId is readable when loading begins.
    start();
}

void ActorPageState::started()
{
    m_env = ActorEnvironment::from(screenContext());
    const qint64 id = targetId();
    if (m_env.cache && id > 0) {
        const auto record = m_env.cache->get<QVariantMap>(cacheKey(id));
        const auto titles = m_env.cache->get<QList<Movie>>(moviesCacheKey(id));
        // Both parts must be cached, as a record without its titles would show a half-filled page.
        // With an unusable id the cache is skipped and loadActor reports the error.
        if (record && titles && !m_hasRecord) {
            applyActorData(*record, *titles);
            // applyActorData has set m_hasRecord, so this refresh neither shows the loading state
            // nor replaces the page with an error if it fails.
            runDetached(loadActor());
            return;
        }
    }
    if (m_loading && !m_hasRecord && m_error.isEmpty())
        runDetached(loadActor());
}

QString ActorPageState::absolute(const QString &path) const
{
    return m_env.api ? m_env.api->server().absoluteMediaUrl(path) : path;
}

QCoro::Task<> ActorPageState::loadActor()
{
    QPointer<ActorPageState> self(this);
    // The id is read once, so the answers are cached under the id they were requested for even if
    // the route changes during the wait.
    const qint64 id = targetId();
    if (id <= 0) {
        m_loading = false;
        m_error = kInvalidId;
        m_favouritePending = false;
        Q_EMIT changed();
        Q_EMIT favouriteChanged();
        Q_EMIT loadFinished(false);
        co_return;
    }
    // The loading state is for a page with nothing to show; a refresh leaves the present content
    // and flags alone.
    if (!m_hasRecord) {
        m_loading = true;
        m_error.clear();
        Q_EMIT changed();
    }
    QPointer<ApiService> api = m_env.api;
    if (!api) {
        m_loading = false;
        if (!m_hasRecord)
            m_error = QStringLiteral("اطلاعات یافت نشد");
        Q_EMIT changed();
        Q_EMIT loadFinished(false);
        co_return;
    }
    // Both reads start at once and are joined before anything is shown; the second is awaited
    // even when the first failed, so no request outlives its awaiting frame.
    auto recordTask = api->getActor(id);
    auto titlesTask = api->getActorMovies(id);
    std::exception_ptr failure;
    QVariantMap record;
    QList<Movie> titles;
    try {
        const ApiService::Map map = co_await std::move(recordTask);
        record = map.toVariantMap();
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        titles = co_await std::move(titlesTask);
    } catch (...) {
        // When both reads fail, the first error is the one reported.
        if (!failure)
            failure = std::current_exception();
    }
    // The page may have been closed during the waits. Up to here only locals of this frame were
    // used.
    if (!self)
        co_return;
    if (!failure) {
        applyActorData(record, titles);
        if (m_env.cache) {
            // Stores m_record, not the raw answer, because applyActorData may have carried over a
            // portrait that the answer lacks.
            m_env.cache->set(cacheKey(id), QVariant::fromValue(m_record));
            m_env.cache->set(moviesCacheKey(id), QVariant::fromValue(titles));
        }
        Q_EMIT loadFinished(true);
        co_return;
    }
    if (!m_hasRecord) {
        QString text;
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception &e) {
            text = ActorFormat::failureText(QString::fromUtf8(e.what()));
        }
        // With nothing to show, the error takes the page's place, and the heart stops being
        // pending although no flag was received.
        m_error = text;
        m_favouritePending = false;
        Q_EMIT favouriteChanged();
    }
    // A failed refresh over cached data ends silently.
    m_loading = false;
    Q_EMIT changed();
    Q_EMIT loadFinished(false);
}

void ActorPageState::applyActorData(const QVariantMap &record, const QList<Movie> &titles)
{
    // Has to be read before m_record is replaced below.
    const QString shownAvatar = m_hasRecord ? ActorFormat::textOf(m_record.value(QStringLiteral("avatar"))).trimmed() : QString();
    m_record = record;
    // A refresh without a portrait keeps the one already shown (a looked-up portrait the
    // cache carried), rather than dropping back to the default picture.
    if (!shownAvatar.isEmpty() && ActorFormat::textOf(m_record.value(QStringLiteral("avatar"))).trimmed().isEmpty())
        m_record.insert(QStringLiteral("avatar"), shownAvatar);
    m_hasRecord = true;
    // The titles go in before changed is emitted, since titleCountText and the fallback in
    // worksValue count them and are announced by that signal.
    m_titles.setTitles(titles);
    m_loading = false;
    m_error.clear();
    const bool flag = record.value(QStringLiteral("is_favorite")).toBool();
    // The confirmed value follows the record even while a request runs; an accepted request then
    // overwrites it in runFavouriteQueue.
    m_confirmed = flag;
    // A heart the user is still sending stays as the user left it.
    if (!m_favouriteRunning)
        m_favourite = flag;
    m_favouritePending = false;
    Q_EMIT changed();
    Q_EMIT favouriteChanged();
    runDetached(maybeResolvePortrait());
}

// Runs after each applied record, but asks for a portrait at most once per page, and only when the
// record has none. portraitSettled is emitted only when a look-up was awaited and the page still
// exists.
QCoro::Task<> ActorPageState::maybeResolvePortrait()
{
    if (!m_hasRecord || m_portraitTried)
        co_return;
    if (!ActorFormat::textOf(m_record.value(QStringLiteral("avatar"))).trimmed().isEmpty())
        co_return;
    // Set before the wait, so a refresh that arrives while the look-up is running does not start a
    // second one.
    m_portraitTried = true;
    const qint64 id = targetId();
    if (id <= 0 || !m_env.photoFor)
        co_return;
    QPointer<ActorPageState> self(this);
    auto task = m_env.photoFor(id, ActorFormat::textOf(m_record.value(QStringLiteral("name"))),
                               ActorFormat::latinName(m_record));
    const std::optional<QString> url = co_await std::move(task);
    if (!self)
        co_return;
    if (url && !url->isEmpty() && m_hasRecord) {
        m_record.insert(QStringLiteral("avatar"), *url);
        // The cached record carries the portrait from now on, so a reopening shows it at once.
        if (m_env.cache) {
            // Changes only the avatar of the entry stored now. If there is no entry yet, nothing
            // is written here; a load finishing later stores m_record, which already holds the
            // portrait.
            if (auto cached = m_env.cache->get<QVariantMap>(cacheKey(id))) {
                cached->insert(QStringLiteral("avatar"), *url);
                m_env.cache->set(cacheKey(id), QVariant::fromValue(*cached));
            }
        }
        Q_EMIT changed();
    }
    Q_EMIT portraitSettled();
}

QString ActorPageState::name() const
{
    return ActorFormat::textOf(m_record.value(QStringLiteral("name")));
}

QString ActorPageState::nameEn() const
{
    return ActorFormat::latinName(m_record);
}

QString ActorPageState::bio() const
{
    return PersianUtils::persianParagraph(ActorFormat::textOf(m_record.value(QStringLiteral("bio"))));
}

QString ActorPageState::avatarUrl() const
{
    return absolute(ActorFormat::textOf(m_record.value(QStringLiteral("avatar"))).trimmed());
}

QString ActorPageState::backdropUrl() const
{
    return absolute(ActorFormat::textOf(m_record.value(QStringLiteral("backdrop"))).trimmed());
}

QVariant ActorPageState::worksValue() const
{
    const QVariant works = ActorFormat::firstOf(m_record, {"worksCount", "works_count"});
    // A works count of 0 in the record is kept; the number of titles is used only when both keys
    // are absent or null.
    return works.isValid() ? works : QVariant(m_titles.count());
}

QVariantList ActorPageState::statColumns() const
{
    if (!m_hasRecord)
        return {};
    return ActorFormat::statColumns(ActorFormat::ageInput(m_record),
                                    ActorFormat::textOf(ActorFormat::firstOf(m_record, {"birthDate", "birth_date"})),
                                    worksValue(), ActorFormat::textOf(m_record.value(QStringLiteral("country"))),
                                    ActorFormat::textOf(m_record.value(QStringLiteral("gender"))));
}

QString ActorPageState::titleCountText() const
{
    return PersianUtils::toFaDigits(QString::number(m_titles.count()));
}

double ActorPageState::appBarOpacity() const
{
    // Fades in over the first 220 pixels: offset 110 gives 0.5. The clamp keeps a negative offset
    // at 0.
    return std::clamp(m_lastOffset / 220.0, 0.0, 1.0);
}

double ActorPageState::avatarScale() const
{
    // Shrinks by up to 12 percent over 200 pixels: offset 100 gives 0.94, and 200 or more gives
    // 0.88.
    return 1.0 - std::clamp(m_lastOffset, 0.0, 200.0) / 200.0 * 0.12;
}

void ActorPageState::setScrollOffset(double pixels)
{
    // Compares with the last accepted offset, not the last reported one, so slow scrolling still
    // adds up: from 0, a step to 0.3 is ignored but 0.6 is taken.
    if (std::abs(pixels - m_lastOffset) <= 0.5)
        return;
    m_lastOffset = pixels;
    Q_EMIT offsetChanged();
}

int ActorLayout::gridColumns(double windowWidth)
{
    return ResponsiveHelper::useDesktopLayout(windowWidth) ? ResponsiveHelper::posterGridColumns(windowWidth) : 3;
}

double ActorLayout::gridTileHeight(double windowWidth)
{
    // Uses the same column count as gridColumns; a grid with other columns or padding would get
    // tiles of the wrong proportion.
    return ActorFormat::tileHeight(windowWidth, ResponsiveHelper::contentPadding(windowWidth), gridColumns(windowWidth));
}

double ActorLayout::heartScale(double v)
{
    return ActorFormat::heartScale(v);
}

void ActorPageState::retry()
{
    runDetached(loadActor());
}

void ActorPageState::back()
{
    if (m_env.navigation)
        m_env.navigation->pop();
}

void ActorPageState::openMovie(int index)
{
    if (index < 0 || index >= m_titles.count())
        return;
    const Movie &m = m_titles.rowAt(index);
    // A title with id 0 is not opened.
    if (m.id == 0 || !m_env.navigation)
        return;
    m_env.navigation->push(QStringLiteral("/movie"), QVariant::fromValue(m));
}

void ActorPageState::toggleFavourite()
{
    // Until a first record or a load error settles the flag, a tap has no known state to flip and
    // is ignored.
    if (m_favouritePending)
        return;
    const std::optional<qint64> user = m_env.currentUserId ? m_env.currentUserId() : std::nullopt;
    if (!user) {
        if (m_env.toast)
            m_env.toast->info(kSignInText);
        return;
    }
    if (targetId() <= 0)
        return;
    // The heart flips at once, before any request. If the loop is already running it compares the
    // new wish when its request returns, so a second loop must not be started.
    m_favourite = !m_favourite;
    Q_EMIT favouriteChanged();
    if (!m_favouriteRunning)
        runDetached(runFavouriteQueue());
}

QCoro::Task<> ActorPageState::runFavouriteQueue()
{
    QPointer<ActorPageState> self(this);
    // Set before the first wait, so taps during a request find it set.
    m_favouriteRunning = true;
    // One request at a time; each carries the wish of the moment it leaves, so taps that
    // cancel out while a request runs send nothing more.
    while (self && m_favourite != m_confirmed) {
        const bool add = m_favourite;
        QPointer<ApiService> api = m_env.api;
        // The user is read again for each request, since someone may sign out while an earlier one
        // runs.
        const std::optional<qint64> user = m_env.currentUserId ? m_env.currentUserId() : std::nullopt;
        const qint64 id = targetId();
        std::exception_ptr failure;
        try {
            // Thrown inside the try so that a missing service or user takes the same rollback and
            // toast path as a refused request.
            if (!api || !user)
                throw ApiException(QStringLiteral("درخواست انجام نشد"));
            if (add) {
                auto task = api->addActorFavorite(*user, id);
                co_await std::move(task);
            } else {
                auto task = api->removeActorFavorite(*user, id);
                co_await std::move(task);
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        if (failure) {
            // Drops the taps made during the failed request too: the wish returns to the confirmed
            // value and the loop ends without a retry.
            m_favourite = m_confirmed;
            Q_EMIT favouriteChanged();
            if (m_env.toast)
                m_env.toast->error(friendlyError(failure, kFavouriteAction));
            break;
        }
        // Confirms what was sent, not the present wish. If add was sent and the user tapped again
        // meanwhile, m_confirmed is true and m_favourite false, so the next round sends a removal.
        m_confirmed = add;
    }
    if (!self)
        co_return;
    m_favouriteRunning = false;
    Q_EMIT favouritesSettled();
}
