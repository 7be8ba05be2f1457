/*
 * Drives a three-step playlist screen: the user's own lists, the new playlist's details, then
 * picking its titles and submitting. Server calls run as detached coroutines that may outlast the
 * screen, so each checks a QPointer to it after waiting before it touches members. Title pages are
 * kept per kind and give way to search results while a query is set, while the selection survives
 * both. Submitting needs the own list loaded beforehand, because the new playlist is recognised by
 * comparing the list before and after. createPlaylist leaves its outcome text in m_lastFailure,
 * which runSubmit reads to choose the toast.
 */
#include "create_playlist_screen_state.h"

#include "playlist_title_search.h"

#include "data/api/api_service.h"
#include "data/api/error_messages.h"
#include "features/playlists/domain/playlist_creation.h"
#include "features/playlists/domain/playlist_rules.h"
#include "foundation/clock.h"
#include "foundation/detached.h"
#include "foundation/json_read.h"
#include "foundation/persian_utils.h"
#include "presentation/kit/app_toast.h"
#include "presentation/kit/network_image.h"
#include "presentation/navigation/navigation_provider.h"
#include "services/change_channels.h"

#include <QJsonDocument>
#include <QLoggingCategory>
#include <QUrl>

namespace Rules = PlaylistRules;

namespace {

Q_LOGGING_CATEGORY(lcCreate, "nivra.playlists.create")

const QString kCreateRoute = QStringLiteral("/create-playlist");
const QString kNotSignedIn = QStringLiteral("وارد نشده‌اید");
const QString kNameRequired = QStringLiteral("نام پلی‌لیست الزامی است");
const QString kCoverRequired = QStringLiteral("کاور پلی‌لیست الزامی است");
const QString kCreated = QStringLiteral("پلی لیست ساخته شد");
const QString kNoIdFound = QStringLiteral("به دلیل مشکل اینترنت، ساخت پلی‌لیست انجام نشد — اتصال خود را بررسی کنید");
constexpr int kCoverDecodeWidth = 400;

// A card of the own list: the create screen also reads "items_count" and both scheme prefixes.
PlaylistCardRow ownCard(const QJsonObject &playlist, const ServerConfig &server)
{
    PlaylistCardRow row = PlaylistCardRow::fromMap(playlist, server);
    row.coverUrl = Rules::imageUrl(server, JsonRead::text(playlist.value(QLatin1String("cover"))),
                                   ServerConfig::AbsoluteTest::WebScheme);
    // The first present key wins, so a "count" of 0 is shown even if "items_count" is larger.
    row.titleCount = Rules::cardCount(playlist, {"count", "movies_count", "items_count"});
    return row;
}

} // namespace

CreatePlaylistScreenState::CreatePlaylistScreenState(QObject *parent)
    : CreatePlaylistScreenState(ScreenContext::current(), nullptr, parent)
{
}

CreatePlaylistScreenState::CreatePlaylistScreenState(ScreenContext context, Clock *clock, QObject *parent)
    : PlaylistFormState(std::move(context), clock, parent)
    , m_own(new PlaylistCardModel(this))
    , m_titles(new PlaylistPickModel(this))
{
}

CreatePlaylistScreenState::~CreatePlaylistScreenState() = default;

QAbstractItemModel *CreatePlaylistScreenState::ownPlaylistsModel() const
{
    return m_own;
}

QAbstractItemModel *CreatePlaylistScreenState::titlesModel() const
{
    return m_titles;
}

void CreatePlaylistScreenState::setStartAtCreate(bool value)
{
    if (m_startAtCreate == value)
        return;
    m_startAtCreate = value;
    // Once the screen has started, changing the property no longer moves the user to another step.
    if (!isStarted())
        m_step = value ? 1 : 0;
    Q_EMIT startAtCreateChanged();
    Q_EMIT stepChanged();
}

void CreatePlaylistScreenState::started()
{
    m_step = m_startAtCreate ? 1 : 0;
    Q_EMIT stepChanged();
    registerSoftBack();
    // The list is loaded even when the screen opens on step 1, because knownIds() later needs it
    // to tell the new playlist from the old ones.
    runDetached(loadMyPlaylists());
}

// ---------------------------------------------------------------------------------------------
// Steps

QString CreatePlaylistScreenState::title() const
{
    switch (m_step) {
    case 0:
        return QStringLiteral("پلی‌لیست‌های من");
    case 1:
        return QStringLiteral("ساخت پلی‌لیست");
    default:
        return QStringLiteral("افزودن فیلم و سریال");
    }
}

void CreatePlaylistScreenState::setStep(int step)
{
    if (m_step == step)
        return;
    m_step = step;
    Q_EMIT stepChanged();
}

void CreatePlaylistScreenState::addNew()
{
    if (m_step == 0)
        setStep(1);
}

void CreatePlaylistScreenState::next()
{
    // The name is checked before the cover, so one tap shows one message. A name of spaces only
    // counts as empty.
    if (name().trimmed().isEmpty()) {
        toast("info", kNameRequired);
        return;
    }
    if (coverPath().isEmpty()) {
        toast("info", kCoverRequired);
        return;
    }
    setStep(2);
    // Not awaited: step 2 is already showing while its first page loads.
    runDetached(ensureTabLoaded());
}

void CreatePlaylistScreenState::back()
{
    if (m_step > 0) {
        setStep(m_step - 1);
        return;
    }
    if (m_nav)
        m_nav->pop();
}

bool CreatePlaylistScreenState::softBack()
{
    // False means the back press was not used here. The route test keeps this screen from taking a
    // press while another route lies on top of it.
    if (!onTop(kCreateRoute))
        return false;
    if (m_step > 0) {
        setStep(m_step - 1);
        return true;
    }
    if (!searchText().isEmpty()) {
        clearSearch();
        Q_EMIT releaseFocus();
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Step 0: the own playlists

CreatePlaylistScreenState::Status CreatePlaylistScreenState::ownStatus() const
{
    // Loading outranks an error, and an error outranks rows, so a failed reload reports Error even
    // though the cards of an earlier load are still in the model.
    if (m_ownLoading)
        return Status::Loading;
    if (m_ownError)
        return Status::Error;
    return m_own->rowCount() == 0 ? Status::Empty : Status::Ready;
}

QCoro::Task<> CreatePlaylistScreenState::loadMyPlaylists()
{
    QPointer<CreatePlaylistScreenState> self(this);
    const std::optional<qint64> user = screenContext().userId();
    if (!user || *user <= 0) {
        m_ownLoading = false;
        m_ownError = kNotSignedIn;
        Q_EMIT ownChanged();
        // ownLoaded is emitted on this early exit too, so a listener hears the end of the load
        // whether or not a request was made.
        Q_EMIT ownLoaded();
        co_return;
    }
    m_ownLoading = true;
    m_ownError.reset();
    Q_EMIT ownChanged();
    QPointer<ApiService> api = m_api;
    std::optional<QList<QJsonObject>> answer;
    std::exception_ptr failure;
    try {
        // A missing service is thrown as an exception so that it takes the same path as a failed
        // request.
        if (!api)
            throw ApiException(QStringLiteral("سرویس در دسترس نیست"));
        answer = co_await api->getUserPlaylists(*user);
    } catch (...) {
        failure = std::current_exception();
    }
    // The screen may have been destroyed during the await. The exception was only stored until
    // here, because turning it into m_ownError touches a member.
    if (!self)
        co_return;
    if (answer) {
        m_ownList = *answer;
        // Set on success and not cleared by a later failure, so knownIds() can go on using the
        // last list that was read.
        m_ownLoaded = true;
        QList<PlaylistCardRow> cards;
        for (const QJsonObject &p : m_ownList)
            cards.append(ownCard(p, m_server));
        m_own->setCards(cards);
    } else {
        m_ownError = friendlyError(failure, QStringLiteral("بارگذاری پلی‌لیست‌ها"));
    }
    m_ownLoading = false;
    Q_EMIT ownChanged();
    Q_EMIT ownLoaded();
}

void CreatePlaylistScreenState::openPlaylist(int index)
{
    if (index < 0 || index >= m_own->rowCount())
        return;
    const qint64 id = m_own->rowAt(index).id;
    // A row whose id could not be read has no page to open, and without a navigation provider the
    // tap does nothing.
    if (id > 0 && m_nav)
        m_nav->push(QStringLiteral("/single-playlist"), id);
}

// ---------------------------------------------------------------------------------------------
// Step 1: the details

void CreatePlaylistScreenState::coverPickFailed(std::exception_ptr failure)
{
    toast("error", friendlyError(failure, QStringLiteral("انتخاب تصویر")));
}

// ---------------------------------------------------------------------------------------------
// Step 2: the titles

int CreatePlaylistScreenState::kind() const
{
    return search()->kind();
}

bool CreatePlaylistScreenState::searching() const
{
    return search()->searching();
}

QCoro::Task<> CreatePlaylistScreenState::ensureTabLoaded()
{
    const int k = kind() == 0 ? 0 : 1;
    // A failed load leaves the slot empty, so the next call for this tab tries again; a loaded
    // page, even one without titles, is not requested twice.
    if (m_pages[k])
        co_return;
    co_await loadPage(k);
}

QCoro::Task<> CreatePlaylistScreenState::loadPage(int k)
{
    QPointer<CreatePlaylistScreenState> self(this);
    // A counter rather than a flag, because loads of both tabs can overlap. Switching tabs during
    // a load takes it from 1 to 2, and the spinner stays until both answers bring it back to 0.
    ++m_pageLoading;
    m_pageFailure.reset();
    refreshTitles();
    QPointer<ApiService> api = m_api;
    std::optional<QList<Movie>> page;
    std::exception_ptr failure;
    try {
        if (!api)
            throw ApiException(QStringLiteral("سرویس در دسترس نیست"));
        // Only page 1 is requested, with at most kPageLimit titles asked for; the tab shows
        // nothing beyond it without a search.
        const ApiService::MoviesPage answer
            = co_await api->getMoviesPaginated(k == 1 ? QStringLiteral("series") : QStringLiteral("movies"), kPageLimit, 1);
        page = answer.movies;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    --m_pageLoading;
    // Stored under the tab the request was made for, not the current one, so a late answer cannot
    // put films into the series tab.
    if (page)
        m_pages[k] = *page;
    else
        m_pageFailure = friendlyError(failure, QStringLiteral("بارگذاری فیلم‌ها"));
    refreshTitles();
    Q_EMIT pageLoaded();
}

CreatePlaylistScreenState::BodyMode CreatePlaylistScreenState::bodyMode() const
{
    if (m_pageLoading > 0 || search()->searching())
        return BodyMode::BodySpinner;
    if (m_pageFailure)
        return BodyMode::BodyFailure;
    return m_titles->rowCount() == 0 ? BodyMode::BodyEmpty : BodyMode::BodyList;
}

QString CreatePlaylistScreenState::bodyText() const
{
    switch (bodyMode()) {
    case BodyMode::BodyFailure:
        // The dereference holds because bodyMode() returns BodyFailure only when m_pageFailure has
        // a value.
        return *m_pageFailure;
    case BodyMode::BodyEmpty:
        return search()->hasQuery() ? QStringLiteral("موردی یافت نشد") : QStringLiteral("موردی موجود نیست");
    case BodyMode::BodySpinner:
    case BodyMode::BodyList:
        break;
    }
    return {};
}

void CreatePlaylistScreenState::refreshTitles()
{
    QList<Movie> shown;
    if (search()->hasQuery())
        shown = search()->results();
    else
        shown = m_pages[kind() == 0 ? 0 : 1].value_or(QList<Movie>{});
    // The whole selection is passed along with the new rows, so titles picked in the other tab or
    // in an earlier search are marked again when they reappear.
    m_titles->setTitles(shown, QSet<qint64>(m_selected.cbegin(), m_selected.cend()));
    Q_EMIT titlesChanged();
}

void CreatePlaylistScreenState::setKind(int kind)
{
    const int k = kind == 0 ? 0 : 1;
    if (k == this->kind())
        return;
    // The field is emptied with the kind, so it never shows a text that no longer filters.
    clearSearch();
    // The kind must change before ensureTabLoaded() starts, since that reads kind() to choose the
    // page.
    search()->setKind(k);
    runDetached(ensureTabLoaded());
}

void CreatePlaylistScreenState::toggle(int index)
{
    if (index < 0 || index >= m_titles->rowCount())
        return;
    const qint64 id = m_titles->rowAt(index).id;
    // removeOne reports whether the id was there, so this one test switches it on or off and keeps
    // the list free of duplicates. From 4, 9 a tap on 4 leaves 9, and a second tap gives 9, 4;
    // titles are later added in that order.
    if (!m_selected.removeOne(id))
        m_selected.append(id);
    m_titles->setChosen(QSet<qint64>(m_selected.cbegin(), m_selected.cend()));
    Q_EMIT selectionChanged();
}

QString CreatePlaylistScreenState::selectedText() const
{
    if (m_selected.isEmpty())
        return {};
    // Counts the whole selection, including titles the current tab or search does not show.
    return PersianUtils::toFaDigits(QString::number(m_selected.size())) + QStringLiteral(" مورد انتخاب شده");
}

QString CreatePlaylistScreenState::createLabel() const
{
    return m_submitting ? QStringLiteral("در حال ساخت...") : QStringLiteral("ساخت پلی‌لیست");
}

// ---------------------------------------------------------------------------------------------
// Creating

void CreatePlaylistScreenState::submit()
{
    // m_submitting blocks a second tap while a creation runs, which would otherwise send the
    // upload twice.
    if (m_submitting || name().trimmed().isEmpty() || m_selected.isEmpty())
        return;
    if (coverPath().isEmpty()) {
        toast("info", kCoverRequired);
        return;
    }
    const std::optional<qint64> user = screenContext().userId();
    if (!user || *user <= 0)
        return;
    // Raised before the coroutine starts and announced through selectionChanged, after which
    // createLabel() gives the busy text.
    m_submitting = true;
    Q_EMIT selectionChanged();
    runDetached(runSubmit());
}

std::optional<QSet<qint64>> CreatePlaylistScreenState::knownIds() const
{
    // "Not loaded" and "owns none" must stay apart: nullopt makes createPlaylist skip the lookup,
    // while an empty set makes every playlist in the later list count as new.
    if (!m_ownLoaded)
        return std::nullopt;
    QSet<qint64> ids;
    for (const QJsonObject &p : m_ownList) {
        const qint64 id = Rules::idOf(p.value(QLatin1String("id")));
        if (id > 0)
            ids.insert(id);
    }
    return ids;
}

QCoro::Task<> CreatePlaylistScreenState::runSubmit()
{
    QPointer<CreatePlaylistScreenState> self(this);
    const qint64 user = screenContext().userId().value_or(0);
    // The form is copied before the first await, so edits made while the request runs do not
    // change what is sent. The trimmed name is also what the lookup compares with.
    const QString name = this->name().trimmed();
    const QString description = this->description().trimmed();
    const QString cover = coverPath();
    const QList<qint64> ids = m_selected;
    // The ids owned before the creation must be real, or an older playlist of the same name
    // could be taken for the new one.
    if (!m_ownLoaded)
        co_await loadMyPlaylists();
    // If that load failed, m_ownLoaded is still false, knownIds() gives nullopt and only the id in
    // the create answer counts.
    if (!self)
        co_return;
    // Every failure inside is caught there: the flag below always goes off.
    const qint64 created = co_await createPlaylist(cover, description, ids, name, knownIds(), user);
    if (!self)
        co_return;
    if (created > 0) {
        // With a positive id, a text here means that some titles were not added. The playlist
        // exists all the same, so the form is cleared and the screen left in both cases.
        const QString warning = m_lastFailure;
        if (warning.isEmpty())
            toast("success", kCreated);
        else
            toast("error", warning);
        if (PlaylistEvents *events = screenContext().playlistEvents())
            events->notifyChanged();
        m_selected.clear();
        resetFields({}, {});
        setCover({});
        m_titles->setChosen({});
        if (m_nav)
            m_nav->pop();
    } else {
        // Fields, cover and selection are kept on failure, so the user can submit again without
        // entering them anew.
        toast("error", m_lastFailure);
    }
    m_submitting = false;
    Q_EMIT selectionChanged();
    Q_EMIT submitFinished(created);
}

QCoro::Task<qint64> CreatePlaylistScreenState::createPlaylist(QString cover, QString description, QList<qint64> titleIds,
                                                              QString name, std::optional<QSet<qint64>> known, qint64 userId)
{
    // The parameters are taken by value and the service, clock, events and server are held in
    // locals, so the work can go on after the screen is gone. Only code guarded by `self` may
    // touch members after an await.
    QPointer<CreatePlaylistScreenState> self(this);
    QPointer<ApiService> api = m_api;
    QPointer<Clock> clock = m_clock;
    const QPointer<PlaylistEvents> playlistEvents = screenContext().playlistEvents();
    const ServerConfig server = m_server;
    m_lastFailure.clear();
    if (!api) {
        m_lastFailure = kNoIdFound;
        co_return 0;
    }

    // The upload is sent once: after a time-out the playlist may exist all the same, and the
    // lookup below looks for it.
    std::optional<QJsonObject> reply;
    std::exception_ptr createFailure;
    try {
        reply = co_await api->createPlaylist(userId, name, description, cover);
        qCInfo(lcCreate).noquote() << "[CreatePlaylist] reply:" << QJsonDocument(*reply).toJson(QJsonDocument::Compact);
    } catch (...) {
        createFailure = std::current_exception();
        qCInfo(lcCreate).noquote() << "[CreatePlaylist] create failed:" << friendlyError(createFailure, QStringLiteral("ساخت پلی‌لیست"));
    }
    // 0 after a failed request or an answer without an id. That is not yet a failure, because the
    // lookup may still find the playlist.
    const qint64 replyId = reply ? PlaylistCreation::extractPlaylistId(*reply) : 0;

    PlaylistCreation::Created found;
    // The starting value also serves when the lookup is skipped or throws: the id from the answer
    // then stands.
    found.id = replyId;
    if (known && api) {
        try {
            Clock *pause = clock ? clock.data() : Clock::system();
            co_await pause->sleep(kLookupPauseMs);
            // The service may have been destroyed during the pause, so it is tested again before
            // use.
            if (!api)
                throw ApiException(QStringLiteral("سرویس در دسترس نیست"));
            const QList<QJsonObject> after = co_await api->getUserPlaylists(userId);
            // After a timed-out create with known ids 3 and 7, a list that now holds 9 under this
            // name gives 9, and the titles go there.
            found = PlaylistCreation::resolveCreated(after, known, name, replyId);
        } catch (...) {
            qCInfo(lcCreate).noquote() << "[CreatePlaylist] lookup failed:"
                                       << friendlyError(std::current_exception(), QStringLiteral("بارگذاری پلی‌لیست‌ها"));
        }
    }
    const qint64 playlistId = found.id;
    qCInfo(lcCreate).noquote() << "[CreatePlaylist] final pid:" << playlistId;
    if (playlistId < 1) {
        // The request's own error is preferred; the general text covers a request that succeeded
        // but gave no usable id.
        const QString failure = createFailure ? friendlyError(createFailure, QStringLiteral("ساخت پلی‌لیست")) : kNoIdFound;
        if (self)
            m_lastFailure = failure;
        co_return 0;
    }

    int failed = 0;
    for (const qint64 titleId : titleIds) {
        // Each title has its own try, so one failure does not stop the rest: if the third of five
        // fails, the other four are still sent and `failed` is 1. Should the service disappear
        // midway, each remaining title counts as failed.
        try {
            if (!api)
                throw ApiException(QStringLiteral("سرویس در دسترس نیست"));
            co_await api->addToPlaylist(playlistId, titleId, userId);
        } catch (...) {
            ++failed;
            qCInfo(lcCreate).noquote() << "[CreatePlaylist] adding" << titleId << "failed:"
                                       << friendlyError(std::current_exception(), QStringLiteral("افزودن"));
        }
    }

    // A lookup that found the playlist without a cover gives no address to warm: the page is
    // read once for it, as when the lookup did not find it.
    QString coverUrl;
    if (found.fromLookup)
        coverUrl = Rules::imageUrl(server, found.cover, ServerConfig::AbsoluteTest::WebScheme);
    if (coverUrl.isEmpty()) {
        // A failed page read is swallowed because the cover is optional here; the playlist still
        // counts as created.
        try {
            if (api) {
                const QJsonObject page = co_await api->getPlaylist(playlistId);
                coverUrl = Rules::imageUrl(server, JsonRead::text(page.value(QLatin1String("cover"))),
                                           ServerConfig::AbsoluteTest::WebScheme);
            }
        } catch (...) {
        }
    }
    // The loader is handed `this`, so the screen must still exist. The empty callback shows that
    // the image itself is not used here.
    if (self && !coverUrl.isEmpty())
        NetworkImageLoader::instance()->load(QUrl(coverUrl), kCoverDecodeWidth, this, [](const QImage &) {});

    // Outside the `self` test, so listeners learn of the new playlist even if the screen was
    // closed in the meantime.
    if (playlistEvents)
        playlistEvents->notifyChanged();
    if (self) {
        m_lastFailure = PlaylistCreation::addFailureText(failed, int(titleIds.size()));
        // Refreshes the own list so that, once loaded, a later submission counts this playlist
        // among the known ones. It is detached, so the result below does not wait for it.
        runDetached(loadMyPlaylists());
    }
    co_return playlistId;
}
