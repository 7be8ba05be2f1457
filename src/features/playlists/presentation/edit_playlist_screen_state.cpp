/*
 * Drives the playlist editor: it loads one playlist, keeps pending removals and additions as id
 * lists, and turns them into requests when the user saves. A successful load goes through apply(),
 * which fills the form and rebuilds the item rows; rebuilding those also rebuilds the search
 * results, since both depend on the pending removals. Saving and deleting run as detached
 * coroutines guarded by the m_saving and m_deleting flags. After an await, a coroutine checks a
 * QPointer to the screen before touching members, because the screen may have been destroyed in
 * the meantime.
 */
#include "edit_playlist_screen_state.h"

#include "playlist_title_search.h"

#include "data/api/api_service.h"
#include "data/api/error_messages.h"
#include "features/playlists/domain/playlist_creation.h"
#include "features/playlists/domain/playlist_rules.h"
#include "foundation/clock.h"
#include "foundation/detached.h"
#include "foundation/json_read.h"
#include "foundation/persian_utils.h"
#include "presentation/navigation/navigation_provider.h"
#include "services/change_channels.h"

#include <QLoggingCategory>

namespace Rules = PlaylistRules;

namespace {

Q_LOGGING_CATEGORY(lcEdit, "nivra.playlists.edit")

const QString kEditRoute = QStringLiteral("/edit-playlist");
// Thrown inside the try blocks when the API pointer is null, so a missing service takes the same
// failure path as a request that failed.
const QString kNoService = QStringLiteral("سرویس در دسترس نیست");

QSet<qint64> setOf(const QList<qint64> &ids)
{
    return QSet<qint64>(ids.cbegin(), ids.cend());
}

} // namespace

EditPlaylistScreenState::EditPlaylistScreenState(QObject *parent)
    : EditPlaylistScreenState(ScreenContext::current(), nullptr, parent)
{
}

// Both models have this object as their QObject parent, which deletes them with it.
EditPlaylistScreenState::EditPlaylistScreenState(ScreenContext context, Clock *clock, QObject *parent)
    : PlaylistFormState(std::move(context), clock, parent)
    , m_items(new PlaylistTitlesModel(this))
    , m_results(new PlaylistPickModel(this))
{
}

EditPlaylistScreenState::~EditPlaylistScreenState() = default;

QAbstractItemModel *EditPlaylistScreenState::itemsModel() const
{
    return m_items;
}

QAbstractItemModel *EditPlaylistScreenState::resultsModel() const
{
    return m_results;
}

// Stores the argument without loading anything. The load starts in started() or reload(), so the
// id has to be set before one of those runs.
void EditPlaylistScreenState::setPlaylistId(const QVariant &id)
{
    if (m_playlistId == id)
        return;
    m_playlistId = id;
    Q_EMIT playlistIdChanged();
}

qint64 EditPlaylistScreenState::targetId() const
{
    return Rules::idOf(m_playlistId);
}

void EditPlaylistScreenState::started()
{
    registerSoftBack();
    runDetached(loadPlaylist());
}

// ---------------------------------------------------------------------------------------------
// Loading

EditPlaylistScreenState::Status EditPlaylistScreenState::status() const
{
    // Loading wins over a stored error, so the error sentence shows only once the load has ended.
    if (m_loading)
        return Status::Loading;
    return m_error ? Status::Error : Status::Ready;
}

void EditPlaylistScreenState::reload()
{
    runDetached(loadPlaylist());
}

// Fills the screen from a server answer. m_playlist and m_allItems are set first because
// coverSource() and refreshItems() read them. The form fields are overwritten with the server's
// values, while m_removed and m_added are left alone, so pending list changes survive a reload.
void EditPlaylistScreenState::apply(const QJsonObject &playlist)
{
    m_playlist = playlist;
    m_allItems = Rules::titlesOf(playlist.value(QLatin1String("movies")), m_server);
    resetFields(JsonRead::text(playlist.value(QLatin1String("name"))), JsonRead::text(playlist.value(QLatin1String("bio"))));
    Q_EMIT coverChanged();
    refreshItems();
}

QCoro::Task<> EditPlaylistScreenState::loadPlaylist()
{
    QPointer<EditPlaylistScreenState> self(this);
    const qint64 id = targetId();
    // An id of 0 or less ends here without a request, yet still emits loadFinished, so a waiter is
    // released on this path too.
    if (id <= 0) {
        m_loading = false;
        m_error = kInvalidId;
        Q_EMIT viewChanged();
        Q_EMIT loadFinished();
        co_return;
    }
    // The Loading status is for a screen with nothing to show yet. Once a playlist has arrived, a
    // reload keeps it visible while the request runs.
    if (!m_playlist) {
        m_loading = true;
        m_error.reset();
        Q_EMIT viewChanged();
    }
    const PlaylistFetch answer = co_await PlaylistFetch::run(m_api, id);
    if (!self)
        co_return;
    if (answer.playlist) {
        m_error.reset();
        apply(*answer.playlist);
    } else if (!m_playlist) {
        // Reached only when no playlist was ever loaded. A failed reload over an existing playlist
        // keeps the old content and sets no error.
        m_error = answer.failure;
    }
    m_loading = false;
    Q_EMIT viewChanged();
    Q_EMIT loadFinished();
}

// ---------------------------------------------------------------------------------------------
// The details

QString EditPlaylistScreenState::coverSource() const
{
    if (!m_playlist)
        return {};
    return Rules::imageUrl(m_server, JsonRead::text(m_playlist->value(QLatin1String("cover"))),
                           ServerConfig::AbsoluteTest::HttpPrefix);
}

// ---------------------------------------------------------------------------------------------
// The items

void EditPlaylistScreenState::refreshItems()
{
    // Marked titles are filtered from the rows but stay in m_allItems. With items 3, 5 and 8 and 5
    // marked, the rows are 3 and 8.
    const QSet<qint64> removed = setOf(m_removed);
    QList<Movie> shown;
    for (const Movie &m : std::as_const(m_allItems)) {
        if (!removed.contains(m.id))
            shown.append(m);
    }
    m_items->setTitles(shown);
    Q_EMIT itemsChanged();
    refreshResults();
}

QString EditPlaylistScreenState::itemsChip() const
{
    return PersianUtils::toFaDigits(QString::number(m_items->rowCount())) + QStringLiteral(" مورد");
}

QString EditPlaylistScreenState::addedChip() const
{
    // Counts the titles picked across searches, not just those in the current results: three picks
    // give "+۳".
    return QStringLiteral("+") + PersianUtils::toFaDigits(QString::number(m_added.size()));
}

QString EditPlaylistScreenState::itemTitle(int index) const
{
    if (index < 0 || index >= m_items->rowCount())
        return {};
    return m_items->rowAt(index).title;
}

QString EditPlaylistScreenState::removeQuestion(int index) const
{
    if (index < 0 || index >= m_items->rowCount())
        return {};
    return PersianUtils::sentence(QStringLiteral("«%1» از این پلی‌لیست حذف شود؟"), {m_items->rowAt(index).title});
}

void EditPlaylistScreenState::removeItem(int index)
{
    if (index < 0 || index >= m_items->rowCount())
        return;
    // The id is read before refreshItems(), which rebuilds the rows and makes the index stale.
    // Storing each id once keeps the save from sending the same removal twice.
    const qint64 id = m_items->rowAt(index).id;
    if (!m_removed.contains(id))
        m_removed.append(id);
    refreshItems();
}

// ---------------------------------------------------------------------------------------------
// The search

int EditPlaylistScreenState::kind() const
{
    return search()->kind();
}

void EditPlaylistScreenState::refreshResults()
{
    // Holds the ids of the whole loaded playlist, including titles marked for removal; the marked
    // ones are passed separately so that offeredForEdit can tell the two apart.
    QSet<qint64> itemIds;
    for (const Movie &m : std::as_const(m_allItems))
        itemIds.insert(m.id);
    const QList<Movie> offered = PlaylistCreation::offeredForEdit(search()->results(), itemIds, setOf(m_removed));
    m_results->setTitles(offered, setOf(m_added));
    Q_EMIT resultsChanged();
}

EditPlaylistScreenState::SearchMode EditPlaylistScreenState::searchMode() const
{
    if (search()->searching())
        return SearchMode::SearchSpinner;
    if (search()->hasQuery()) {
        // Counts the offered rows, not the raw search hits, so a finished search whose hits were
        // all left out by refreshResults() reads as no results.
        if (m_results->rowCount() > 0)
            return SearchMode::SearchList;
        return search()->searched() ? SearchMode::SearchNoResults : SearchMode::SearchBlank;
    }
    return SearchMode::SearchHint;
}

QString EditPlaylistScreenState::searchNote() const
{
    switch (searchMode()) {
    case SearchMode::SearchNoResults:
        return QStringLiteral("موردی یافت نشد");
    case SearchMode::SearchHint:
        return QStringLiteral("برای افزودن فیلم/سریال، جستجو کنید");
    case SearchMode::SearchSpinner:
    case SearchMode::SearchList:
    case SearchMode::SearchBlank:
        break;
    }
    return {};
}

void EditPlaylistScreenState::setKind(int kind)
{
    // Any value other than 0 counts as 1. Choosing the current kind again returns early and leaves
    // the search untouched.
    const int k = kind == 0 ? 0 : 1;
    if (k == this->kind())
        return;
    search()->setKind(k);
    // The typed text is handed over again after the switch so that the query is set under the new
    // kind; blank text is skipped.
    if (!searchText().trimmed().isEmpty())
        search()->setQuery(searchText());
}

void EditPlaylistScreenState::toggleResult(int index)
{
    if (index < 0 || index >= m_results->rowCount())
        return;
    const qint64 id = m_results->rowAt(index).id;
    // removeOne returns false when the id was not picked, and then it is appended. Picking 4, 9,
    // then 4 again leaves just 9. The list keeps the order of picking, which is also the order in
    // which the save sends the additions.
    if (!m_added.removeOne(id))
        m_added.append(id);
    m_results->setChosen(setOf(m_added));
    Q_EMIT resultsChanged();
}

bool EditPlaylistScreenState::softBack()
{
    if (!onTop(kEditRoute))
        return false;
    // With a search text, even one of spaces, back clears the search and is consumed. Without one,
    // false reports that nothing was handled here.
    if (searchText().isEmpty())
        return false;
    clearSearch();
    Q_EMIT releaseFocus();
    return true;
}

void EditPlaylistScreenState::back()
{
    if (m_nav)
        m_nav->pop();
}

// ---------------------------------------------------------------------------------------------
// Saving

void EditPlaylistScreenState::setSaving(bool saving)
{
    if (m_saving == saving)
        return;
    m_saving = saving;
    Q_EMIT savingChanged();
}

void EditPlaylistScreenState::save()
{
    const qint64 id = targetId();
    if (id <= 0 || m_saving || m_deleting)
        return;
    // The flag is raised before the coroutine starts, so a second tap is refused by the check
    // above.
    setSaving(true);
    runDetached(runSave(id));
}

QCoro::Task<> EditPlaylistScreenState::runSave(qint64 id)
{
    QPointer<EditPlaylistScreenState> self(this);
    // What the requests need is copied before the first await. The loops can then finish even if
    // the screen is closed, and a title toggled meanwhile does not change the list being walked.
    QPointer<ApiService> api = m_api;
    const std::optional<qint64> user = screenContext().userId();
    // The local variable hides the method of the same name, hence the explicit this.
    const QString name = this->name().trimmed();
    const QString description = this->description().trimmed();
    const QString cover = coverPath();
    const QList<qint64> removals = m_removed;
    const QList<qint64> additions = m_added;

    // Skipped when the details already reached the server and have not been edited since, as after
    // a save whose list changes partly failed.
    if (!m_detailsSaved) {
        std::exception_ptr failure;
        try {
            if (!api)
                throw ApiException(kNoService);
            // The name goes as typed, also empty: the server decides.
            co_await api->updatePlaylist(id, description, cover, name);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            if (self) {
                toast("error", friendlyError(failure, QStringLiteral("ذخیره‌ی تغییرات")));
                setSaving(false);
                Q_EMIT saveFinished(false);
            }
            // When the details fail, no removal or addition is sent, and the pending lists stay as
            // they were.
            co_return;
        }
        if (self) {
            m_detailsSaved = true;
            // Sent: a later save does not upload it again.
            if (coverPath() == cover)
                forgetCover();
        }
    }

    QList<qint64> failedRemovals;
    for (const qint64 titleId : removals) {
        try {
            if (!api)
                throw ApiException(kNoService);
            co_await api->removeFromPlaylist(id, titleId, user);
        } catch (...) {
            // One failed title does not stop the loop; its id is kept for the next save.
            failedRemovals.append(titleId);
            qCInfo(lcEdit).noquote() << "removing" << titleId << "failed:"
                                     << friendlyError(std::current_exception(), QStringLiteral("حذف"));
        }
    }
    QList<qint64> failedAdditions;
    for (const qint64 titleId : additions) {
        try {
            if (!api)
                throw ApiException(kNoService);
            co_await api->addToPlaylist(id, titleId, user);
        } catch (...) {
            failedAdditions.append(titleId);
            qCInfo(lcEdit).noquote() << "adding" << titleId << "failed:"
                                     << friendlyError(std::current_exception(), QStringLiteral("افزودن"));
        }
    }
    if (!self)
        co_return;
    // Part of the change (the details at least) reached the server either way.
    if (PlaylistEvents *events = screenContext().playlistEvents())
        events->notifyChanged();
    // With removals 5 and 8 and addition 12, where 8 and 12 fail, this is 2, and 8 and 12 become
    // the new pending lists.
    const int failed = int(failedRemovals.size() + failedAdditions.size());
    if (failed == 0) {
        toast("info", QStringLiteral("تغییرات ذخیره شد"));
        setSaving(false);
        Q_EMIT saveFinished(true);
        if (m_nav)
            m_nav->pop();
        co_return;
    }
    // Only what failed stays pending; the list shows what the server holds now.
    m_removed = failedRemovals;
    m_added = failedAdditions;
    toast("error", PlaylistCreation::saveFailureText(failed));
    Q_EMIT coverChanged();
    // The pending lists must be replaced before this reload, because apply() filters the rows with
    // m_removed.
    co_await loadPlaylist();
    if (!self)
        co_return;
    refreshItems();
    setSaving(false);
    Q_EMIT saveFinished(false);
}

// ---------------------------------------------------------------------------------------------
// Deleting

void EditPlaylistScreenState::deletePlaylist()
{
    const qint64 id = targetId();
    if (id <= 0 || m_deleting)
        return;
    // Set before the coroutine starts; it blocks a second delete and also makes save() refuse.
    m_deleting = true;
    runDetached(runDelete(id));
}

QCoro::Task<> EditPlaylistScreenState::runDelete(qint64 id)
{
    QPointer<EditPlaylistScreenState> self(this);
    QPointer<ApiService> api = m_api;
    // Local copies let the code below tell the other screens about the deletion, and use the
    // navigator, without going through this object.
    QPointer<NavigationProvider> nav = m_nav;
    const QPointer<PlaylistEvents> playlistEvents = screenContext().playlistEvents();
    std::exception_ptr failure;
    try {
        if (!api)
            throw ApiException(kNoService);
        co_await api->deletePlaylist(id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure && playlistEvents)
        playlistEvents->notifyChanged();
    if (!self)
        co_return;
    m_deleting = false;
    if (failure) {
        toast("error", friendlyError(failure, QStringLiteral("حذف پلی‌لیست")));
        Q_EMIT deleteFinished(false);
        co_return;
    }
    Q_EMIT deleteFinished(true);
    if (!nav)
        co_return;
    nav->pop();
    // Read after the pop, so the last entry is the page that lay below the editor. Deleting
    // playlist 7 above the page of 7 pops twice; above the page of 9 it pops once. From the pop
    // on, only locals are used, so the screen may already be gone.
    const QStringList routes = nav->routeStack();
    const QVariantList args = nav->routeStackArgs();
    if (!routes.isEmpty() && routes.last() == QLatin1String("/single-playlist") && !args.isEmpty()
        && Rules::idOf(args.last()) == id)
        nav->pop();
}
