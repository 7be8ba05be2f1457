// The download actions of the downloads screen and its offline playback. Every action changes
// the screen's copy of the rows at once, acts on the engine one row after the other, reloads
// the rows from the engine (so a change the engine did not make disappears) and then tells in
// a toast what really happened.

#include "downloads_screen_state.h"

#include "data/api/api_service.h"
#include "data/download/download_manager.h"
#include "data/stores/offline_watch_store.h"
#include "download_location.h"
#include "data/session/user_session.h"
#include "features/downloads/domain/download_format.h"
#include "features/downloads/domain/downloads_reload_scheduler.h"
#include "features/downloads/domain/episode_title.h"
#include "data/catalogue/app_bootstrap.h"
#include "foundation/persian_utils.h"
#include "presentation/navigation/navigation_provider.h"
#include "presentation/shell/screen_context.h"
#include "services/app_services.h"
#include "services/app_stores.h"

#include <QQuickItem>

#include <algorithm>
#include <exception>

namespace Rules = DownloadActionRules;
using ToastType = AppToast::ToastType;

namespace {

// The same values filter the rows and are written by the patches, so a patched row is at once read
// as being in its new state.
const QString kDownloading = QStringLiteral("downloading");
const QString kPaused = QStringLiteral("paused");
const QString kFailed = QStringLiteral("failed");
const QString kPending = QStringLiteral("pending");

// Speed and remaining time are zeroed along with the status, so a paused row does not keep the
// last figures of its running download until the reload.
QVariantMap pausedColumns()
{
    return {{QStringLiteral("status"), kPaused}, {QStringLiteral("speed_bps"), 0}, {QStringLiteral("eta_seconds"), 0}};
}

// The error text is emptied too, so a failed row loses its old message as soon as it is resumed.
QVariantMap resumedColumns()
{
    return {{QStringLiteral("status"), kDownloading}, {QStringLiteral("error"), QString()}};
}

QSet<QString> keysOf(const QList<DownloadRow> &rows)
{
    QSet<QString> keys;
    for (const DownloadRow &r : rows)
        keys.insert(r.key);
    return keys;
}

// Keeps the order of the list and compares the status text exactly. The result holds copies, so
// patching the screen's rows later does not alter the targets of an action.
QList<DownloadRow> rowsWithStatus(const QList<QVariantMap> &rows, std::initializer_list<QString> statuses)
{
    QList<DownloadRow> out;
    for (const QVariantMap &columns : rows) {
        DownloadRow r = DownloadRow::of(columns);
        if (std::find(statuses.begin(), statuses.end(), r.status) != statuses.end())
            out.append(std::move(r));
    }
    return out;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// What the actions use of the app: their screen context

void DownloadsScreenState::setViewItem(QQuickItem *item)
{
    // The item matters to chooseLocation(), which opens the folder sheet over this item's window.
    if (m_viewItem == item)
        return;
    m_viewItem = item;
    Q_EMIT viewItemChanged();
}

void DownloadsScreenState::toast(ToastType type, const QString &message)
{
    // Without a toast in the screen context the message is dropped, so actions can report without
    // checking first.
    AppToast *t = screenContext().toast;
    if (!t)
        return;
    switch (type) {
    case ToastType::Success: t->success(message); break;
    case ToastType::Error: t->error(message); break;
    case ToastType::Info: t->info(message); break;
    }
}

std::optional<qint64> DownloadsScreenState::userId() const
{
    return screenContext().userId();
}

Rules::HomeLists DownloadsScreenState::homeLists() const
{
    // Lists supplied by the screen context take precedence over the catalogue. Without either the
    // result is empty, so readers must check the size before they index it.
    if (screenContext().homeLists)
        return screenContext().homeLists();
    const AppBootstrap *b = screenContext().existingCatalogue();
    if (!b)
        return {};
    // The order is relied upon: openTitlePage() takes index 1 as the list of all movies.
    return {b->series(), b->allMovies(), b->bestRecentSeries(), b->recentlyUpdated(), b->updatedSeries(), b->newReleases(),
            b->trending()};
}

OfflineWatchStore *DownloadsScreenState::offlineStore() const
{
    // Gives null when the services or their stores are absent; each caller checks for it.
    const AppServices *services = screenContext().services;
    return services && services->stores() ? services->stores()->offlineWatch() : nullptr;
}

void DownloadsScreenState::run(const QString &action, QCoro::Task<> task)
{
    // The task runs on after this call returns, and actionFinished is sent when it ends. That
    // includes tasks that stop early, for example because there was no matching row or no engine,
    // so the signal does not mean success.
    QPointer<DownloadsScreenState> self(this);
    QCoro::connect(std::move(task), this, [self, action] {
        if (self)
            Q_EMIT self->actionFinished(action);
    });
}

void DownloadsScreenState::askConfirmation(const QString &title, const QString &text, const QString &keep,
                                           const QString &confirm, int radius, std::function<void()> onConfirm)
{
    // There is room for one question: a new one replaces an unanswered one together with its
    // action. The action is stored before the signal, so it is in place when the view learns of
    // the dialog.
    m_dialog = {{QStringLiteral("title"), title}, {QStringLiteral("text"), text}, {QStringLiteral("keepLabel"), keep},
                {QStringLiteral("confirmLabel"), confirm}, {QStringLiteral("radius"), radius}};
    m_onConfirm = std::move(onConfirm);
    Q_EMIT dialogChanged();
}

void DownloadsScreenState::answerDialog(bool confirmed)
{
    // An empty map means that no dialog is open, so a second answer to the same question does
    // nothing.
    if (m_dialog.isEmpty())
        return;
    // The action is taken out and the dialog cleared before the action runs. If it asked another
    // question, clearing afterwards would wipe that new one.
    std::function<void()> onConfirm = std::move(m_onConfirm);
    m_onConfirm = {};
    m_dialog.clear();
    Q_EMIT dialogChanged();
    if (confirmed && onConfirm)
        onConfirm();
}

void DownloadsScreenState::patchRows(const QSet<QString> &rowKeys, const QVariantMap &columns)
{
    // Changes only the screen's copy, not the engine; the next load replaces these values. The
    // listing is rebuilt once after all rows are patched, and not at all when no key matched.
    bool changed = false;
    for (QVariantMap &row : m_downloads) {
        if (!rowKeys.contains(DownloadGrouping::rowKey(row)))
            continue;
        for (auto c = columns.cbegin(); c != columns.cend(); ++c)
            row.insert(c.key(), c.value());
        changed = true;
    }
    if (changed)
        rebuild();
}

void DownloadsScreenState::dropRows(const QSet<QString> &rowKeys)
{
    // Like patchRows(), this touches only the screen's copy: a row the engine did not delete comes
    // back with the next load.
    const qsizetype removed = m_downloads.removeIf([&](const QVariantMap &r) { return rowKeys.contains(DownloadGrouping::rowKey(r)); });
    if (removed > 0)
        rebuild();
}

QCoro::Task<> DownloadsScreenState::reloadNow()
{
    // A reload still waiting in the scheduler would only repeat the one done here, so it is
    // dropped first.
    if (m_scheduler)
        m_scheduler->cancelPending();
    // The load suspends, so the screen may be gone when a caller resumes; callers check their own
    // guarded pointer before they use a member again.
    co_await loadDownloads();
}

void DownloadsScreenState::removeOfflineRecord(const DownloadRow &row)
{
    // A record is kept per user, so nothing happens without a positive user id. The record is
    // addressed by movie id and by whether the row is an episode.
    const auto user = userId();
    OfflineWatchStore *store = offlineStore();
    if (!user || *user <= 0 || !store)
        return;
    try {
        store->remove(*user, row.movieId, row.episode);
    } catch (const std::exception &e) {
        // Only logged: the callers get here once the download itself is gone, and a leftover
        // record must not turn that into a failed deletion.
        qCWarning(lcDownloads) << "offline record not removed:" << e.what();
    }
}

// ---------------------------------------------------------------------------------------------
// The controls' entry points

void DownloadsScreenState::onRow(const QString &action, const QString &rowKey, const std::function<void(DownloadRow)> &act)
{
    // The request is logged before the lookup, so a key that no longer exists still leaves a
    // trace. In that case the action is not started and actionFinished is not sent.
    logAction(action, rowKey);
    if (auto row = rowByKey(rowKey))
        act(std::move(*row));
}

void DownloadsScreenState::onGroup(const QString &action, const QString &groupKey,
                                   const std::function<void(DownloadGroup)> &act)
{
    // Same course as onRow(): log, look up, then hand over a copy of the group, or do nothing for
    // an unknown key.
    logAction(action, groupKey);
    if (auto group = groupByKey(groupKey))
        act(std::move(*group));
}

void DownloadsScreenState::pauseResume(const QString &rowKey)
{
    const QString action = QStringLiteral("pauseResume");
    // The action name is captured by value because the coroutine's end reports it later, when this
    // function has long returned.
    onRow(action, rowKey, [this, action](DownloadRow row) { run(action, pauseResumeRow(std::move(row))); });
}

void DownloadsScreenState::deleteRow(const QString &rowKey)
{
    // The dialog keeps its own copy of the row, so a reload while the question is open does not
    // change which download gets deleted.
    onRow(QStringLiteral("deleteRow"), rowKey, [this](const DownloadRow &row) {
        askConfirmation(QStringLiteral("حذف دانلود"), Rules::deleteRowText(row.columns), QStringLiteral("نه، پشیمون شدم"),
                        QStringLiteral("آره، حذفش کن"), 18, [this, row] { run(QStringLiteral("deleteRow"), cancelRow(row)); });
    });
}

void DownloadsScreenState::playOffline(const QString &rowKey)
{
    const QString action = QStringLiteral("playOffline");
    onRow(action, rowKey, [this, action](DownloadRow row) { run(action, playRow(std::move(row))); });
}

void DownloadsScreenState::openGroup(const QString &groupKey)
{
    // Logged and reported as "openMoviePage", not by the method's name; whoever listens to
    // actionFinished has to compare with this text.
    const QString action = QStringLiteral("openMoviePage");
    onGroup(action, groupKey, [this, action](DownloadGroup g) { run(action, openTitlePage(std::move(g))); });
}

void DownloadsScreenState::startAllInGroup(const QString &groupKey)
{
    const QString action = QStringLiteral("startAllInGroup");
    onGroup(action, groupKey, [this, action](DownloadGroup g) { run(action, startGroup(std::move(g))); });
}

void DownloadsScreenState::pauseAllInGroup(const QString &groupKey)
{
    const QString action = QStringLiteral("pauseAllInGroup");
    onGroup(action, groupKey, [this, action](DownloadGroup g) { run(action, pauseGroup(std::move(g))); });
}

void DownloadsScreenState::deleteGroup(const QString &groupKey)
{
    // The group is copied when the question is asked, so the episodes it held then are the ones
    // deleted. This differs from clearAll(), which reads the list only on confirmation.
    onGroup(QStringLiteral("deleteGroup"), groupKey, [this](const DownloadGroup &group) {
        askConfirmation(QStringLiteral("حذف کل سریال"), Rules::deleteGroupText(group), QStringLiteral("نه، پشیمون شدم"),
                        QStringLiteral("آره، همه‌شو حذف کن"), 18,
                        [this, group] { run(QStringLiteral("deleteGroup"), cancelGroup(group)); });
    });
}

void DownloadsScreenState::startAll()
{
    logAction(QStringLiteral("startAll"), {});
    run(QStringLiteral("startAll"), startAllRows());
}

void DownloadsScreenState::stopAll()
{
    logAction(QStringLiteral("stopAll"), {});
    run(QStringLiteral("stopAll"), stopAllRows());
}

void DownloadsScreenState::clearAll()
{
    logAction(QStringLiteral("clearAll"), {});
    askConfirmation(QStringLiteral("پاکسازی همه دانلودها"), QStringLiteral("همه دانلودها از حافظه دستگاه حذف می‌شوند. مطمئنی؟"),
                    QStringLiteral("انصراف"), QStringLiteral("حذف همه"), 0,
                    // The rows as listed at the moment of the confirmation.
                    [this] { run(QStringLiteral("clearAll"), clearRows(DownloadRow::of(m_downloads))); });
}

void DownloadsScreenState::changeDownloadLocation()
{
    logAction(QStringLiteral("changeDownloadLocation"), {});
    run(QStringLiteral("changeDownloadLocation"), chooseLocation());
}

// ---------------------------------------------------------------------------------------------
// Row actions

QCoro::Task<QString> DownloadsScreenState::refreshLinkFor(DownloadRow row)
{
    // Asks the server for a current link to the row's file. Every failure (no id, no service, an
    // error from the request) gives an empty string instead of an exception, and the callers go on
    // to resume with whatever comes back.
    const qint64 id = row.movieId;
    QPointer<ApiService> api = m_api;
    if (id <= 0 || !api)
        co_return QString();
    // Either sign is enough: a positive series id or the engine's own kind. It decides which of
    // the two link requests gets the id.
    const bool episode = row.seriesId > 0 || row.engineKey.kind == DownloadKind::Episode;
    try {
        // One co_await per statement: GCC 12 mishandles a co_await inside a conditional.
        ApiService::Map answer;
        if (episode) {
            auto task = api->getEpisodeLinks(id);
            answer = co_await std::move(task);
        } else {
            auto task = api->getMovieLinks(id);
            answer = co_await std::move(task);
        }
        // The answer is narrowed down by the quality the row was downloaded in. The service is
        // checked again below because it can vanish during the request; the link is then returned
        // unresolved.
        const QString link = Rules::freshLinkFor(answer.toVariantMap(), row.quality);
        // Links may name a path on the server itself.
        co_return api ? api->server().absoluteMediaUrl(link) : link;
    } catch (const std::exception &e) {
        qCInfo(lcDownloads) << "no fresh link for" << row.key << ":" << e.what();
    }
    co_return QString();
}

QCoro::Task<> DownloadsScreenState::pauseResumeRow(DownloadRow row)
{
    // The coroutine can outlive both the screen and the engine. These guarded pointers turn null
    // when that happens and are tested after a wait, before anything of the object is used.
    QPointer<DownloadsScreenState> self(this);
    QPointer<DownloadManager> engine = m_engine;
    if (!engine)
        co_return;
    const QString status = row.status;
    const DownloadKey key = row.engineKey;
    const QSet<QString> keys{row.key};
    if (status == kDownloading) {
        patchRows(keys, pausedColumns());
        // The outcome is not looked at: the reload shows whether the row is really paused, and
        // pausing one row raises no toast.
        co_await engine->pauseDownload(key);
        if (self)
            co_await reloadNow();
        co_return;
    }
    // Any other status, pending included, is left alone.
    if (status != kPaused && status != kFailed)
        co_return;
    // Patched before the link request, so the row reacts at once instead of waiting for the
    // server.
    patchRows(keys, resumedColumns());
    const QString link = co_await refreshLinkFor(row);
    if (!self || !engine)
        co_return;
    const bool started = co_await engine->resumeDownload(key, link);
    if (!self)
        co_return;
    // The reload comes before the toast, so when the message appears the list already shows the
    // engine's state. After a failed resume this also takes back the patched "downloading".
    co_await reloadNow();
    if (!self)
        co_return;
    if (started)
        toast(ToastType::Info, QStringLiteral("دانلود از سر گرفته شد"));
    else
        toast(ToastType::Error, QStringLiteral("خطا در از سرگیری دانلود"));
}

QCoro::Task<> DownloadsScreenState::cancelRow(DownloadRow row)
{
    QPointer<DownloadsScreenState> self(this);
    QPointer<DownloadManager> engine = m_engine;
    if (!engine)
        co_return;
    const DownloadKey key = row.engineKey;
    // The row leaves the list before the engine has done anything; if the deletion fails, the
    // reload below brings it back.
    dropRows({row.key});
    co_await engine->cancelDownload(key);
    if (!self || !engine)
        co_return;
    // Starts as false, so a check that throws is reported as a failed deletion.
    bool deleted = false;
    try {
        // Success is judged by the database, not by what cancelDownload() returns: the download
        // counts as deleted when its key can no longer be found.
        deleted = !engine->database()->getDownload(key).has_value();
    } catch (const std::exception &e) {
        qCWarning(lcDownloads) << "deletion could not be checked:" << e.what();
    }
    // While the download still exists its offline record stays, so the viewing position is not
    // lost with a failed deletion.
    if (deleted)
        removeOfflineRecord(row);
    co_await reloadNow();
    if (!self)
        co_return;
    if (deleted)
        toast(ToastType::Info, QStringLiteral("دانلود حذف شد"));
    else
        toast(ToastType::Error, QStringLiteral("حذف دانلود انجام نشد"));
}

// ---------------------------------------------------------------------------------------------
// Bulk actions

QCoro::Task<std::optional<int>> DownloadsScreenState::pauseEach(QList<DownloadRow> rows)
{
    // Gives the number of rows the engine agreed to pause. No value at all means that the screen
    // or the engine went away midway, and the caller then stops without a message; 0 is a real
    // result and leads to the error toast.
    QPointer<DownloadsScreenState> self(this);
    QPointer<DownloadManager> engine = m_engine;
    int paused = 0;
    for (const DownloadRow &row : std::as_const(rows)) {
        if (!engine)
            co_return std::nullopt;
        // The next row waits for this one. A refused pause is just not counted, and the loop goes
        // on.
        if (co_await engine->pauseDownload(row.engineKey))
            ++paused;
        if (!self || !engine)
            co_return std::nullopt;
    }
    co_return paused;
}

QCoro::Task<std::optional<int>> DownloadsScreenState::deleteEach(QList<DownloadRow> rows)
{
    // Works like pauseEach(), with the same meaning of an absent result, but counts a row only
    // when the database no longer has it.
    QPointer<DownloadsScreenState> self(this);
    QPointer<DownloadManager> engine = m_engine;
    int deleted = 0;
    for (const DownloadRow &row : std::as_const(rows)) {
        if (!engine)
            co_return std::nullopt;
        const DownloadKey key = row.engineKey;
        co_await engine->cancelDownload(key);
        if (!self || !engine)
            co_return std::nullopt;
        bool gone = false;
        try {
            gone = !engine->database()->getDownload(key).has_value();
        } catch (const std::exception &e) {
            qCWarning(lcDownloads) << "deletion could not be checked:" << e.what();
        }
        // The record goes together with its download inside the loop, so if the loop breaks off
        // later, the rows deleted so far have already had theirs removed.
        if (gone) {
            ++deleted;
            removeOfflineRecord(row);
        }
    }
    co_return deleted;
}

void DownloadsScreenState::reportBulk(int done, int total, const BulkTexts &texts)
{
    // With 3 rows, 3 done gives the "all" text, 0 the error, and 2 the partial text with both
    // numbers. The full case is tested first, so an empty list (0 of 0) counts as all done.
    if (done == total)
        toast(texts.allType, texts.all);
    else if (done == 0)
        toast(ToastType::Error, texts.none);
    else
        toast(texts.someType, Rules::partialText(done, total, texts.someRest));
}


QCoro::Task<> DownloadsScreenState::stopAllRows()
{
    QPointer<DownloadsScreenState> self(this);
    QPointer<DownloadManager> engine = m_engine;
    // Collected before the patch below, which changes the very status this filter looks for.
    const QList<DownloadRow> targets = rowsWithStatus(m_downloads, {kDownloading});
    if (targets.isEmpty()) {
        toast(ToastType::Info, QStringLiteral("دانلود در حال اجرایی وجود ندارد"));
        co_return;
    }
    if (!engine)
        co_return;
    patchRows(keysOf(targets), pausedColumns());
    QCoro::Task<std::optional<int>> pausing = pauseEach(targets);
    const std::optional<int> paused = co_await std::move(pausing);
    if (!self || !paused)
        co_return;
    co_await reloadNow();
    if (!self)
        co_return;
    // The total counts only the rows that were running: with 2 running and 5 already paused,
    // stopping both is reported as complete.
    reportBulk(*paused, int(targets.size()),
               {ToastType::Success, QStringLiteral("همه دانلودها متوقف شد"), QStringLiteral("توقف دانلودها انجام نشد"),
                ToastType::Success, QStringLiteral("دانلود متوقف شد")});
}

QCoro::Task<> DownloadsScreenState::startAllRows()
{
    QPointer<DownloadsScreenState> self(this);
    QPointer<DownloadManager> engine = m_engine;
    // Pending rows are not included here, while startGroup() does take them.
    const QList<DownloadRow> targets = rowsWithStatus(m_downloads, {kPaused, kFailed});
    if (targets.isEmpty()) {
        toast(ToastType::Info, QStringLiteral("دانلود متوقفی برای شروع وجود ندارد"));
        co_return;
    }
    if (!engine)
        co_return;
    // All targets show as downloading from the start, although the engine is asked one by one; the
    // reload corrects those it refused.
    patchRows(keysOf(targets), resumedColumns());
    int started = 0;
    for (const DownloadRow &row : targets) {
        // The stored links: a whole list asks the server nothing.
        if (co_await engine->resumeDownload(row.engineKey))
            ++started;
        // Once the screen or the engine is gone there is no list to reload and no one to tell, so
        // the rest of the rows is left untouched.
        if (!self || !engine)
            co_return;
    }
    co_await reloadNow();
    if (!self)
        co_return;
    reportBulk(started, int(targets.size()),
               {ToastType::Success, QStringLiteral("شروع همه دانلودها"), QStringLiteral("خطا در از سرگیری دانلود"),
                ToastType::Success, QStringLiteral("دانلود شروع شد")});
}

QCoro::Task<> DownloadsScreenState::pauseGroup(DownloadGroup group)
{
    QPointer<DownloadsScreenState> self(this);
    QPointer<DownloadManager> engine = m_engine;
    // Filters the rows the group held when the button was pressed, not the screen's current list.
    const QList<DownloadRow> targets = rowsWithStatus(group.rows, {kDownloading});
    if (targets.isEmpty()) {
        toast(ToastType::Info, QStringLiteral("دانلود در حال اجرایی از این سریال وجود ندارد"));
        co_return;
    }
    if (!engine)
        co_return;
    patchRows(keysOf(targets), pausedColumns());
    QCoro::Task<std::optional<int>> pausing = pauseEach(targets);
    const std::optional<int> paused = co_await std::move(pausing);
    if (!self || !paused)
        co_return;
    co_await reloadNow();
    if (!self)
        co_return;
    // Fills the %1 of the sentences below with the group's title.
    const QStringList name{group.title};
    reportBulk(*paused, int(targets.size()),
               {ToastType::Success, PersianUtils::sentence(QStringLiteral("همه‌ی قسمت‌های «%1» متوقف شد"), name),
                PersianUtils::sentence(QStringLiteral("توقف قسمت‌های «%1» انجام نشد"), name), ToastType::Success,
                PersianUtils::sentence(QStringLiteral("قسمت «%1» متوقف شد"), name)});
}

QCoro::Task<> DownloadsScreenState::startGroup(DownloadGroup group)
{
    QPointer<DownloadsScreenState> self(this);
    QPointer<DownloadManager> engine = m_engine;
    const QList<DownloadRow> targets = rowsWithStatus(group.rows, {kPaused, kFailed, kPending});
    if (targets.isEmpty()) {
        toast(ToastType::Info, QStringLiteral("قسمت متوقفی از این سریال برای شروع وجود ندارد"));
        co_return;
    }
    if (!engine)
        co_return;
    patchRows(keysOf(targets), resumedColumns());
    int started = 0;
    for (const DownloadRow &row : targets) {
        // Each link is fetched just before its own resume rather than all in advance, so the last
        // episode of a long series does not get one that has aged while the others were started.
        const QString link = co_await refreshLinkFor(row);
        if (!self || !engine)
            co_return;
        if (co_await engine->resumeDownload(row.engineKey, link))
            ++started;
        if (!self || !engine)
            co_return;
    }
    co_await reloadNow();
    if (!self)
        co_return;
    const QStringList name{group.title};
    // The number in the first sentence is used only when every target started, so it equals the
    // total: 5 of 5 reads as five episodes.
    reportBulk(started, int(targets.size()),
               {ToastType::Success,
                PersianUtils::sentence(QStringLiteral("شروع همه‌ی قسمت‌های «%1» (%2 قسمت)"), {group.title, PersianUtils::faNumber(started)}),
                QStringLiteral("خطا در از سرگیری دانلود"), ToastType::Success,
                PersianUtils::sentence(QStringLiteral("قسمت «%1» شروع شد"), name)});
}

QCoro::Task<> DownloadsScreenState::cancelGroup(DownloadGroup group)
{
    QPointer<DownloadsScreenState> self(this);
    QPointer<DownloadManager> engine = m_engine;
    if (!engine)
        co_return;
    const QList<DownloadRow> rows = DownloadRow::of(group.rows);
    // All episodes vanish from the list in one step, while deleteEach() works through them; those
    // that survive return with the reload.
    dropRows(keysOf(rows));
    QCoro::Task<std::optional<int>> deleting = deleteEach(rows);
    const std::optional<int> deleted = co_await std::move(deleting);
    if (!self || !deleted)
        co_return;
    co_await reloadNow();
    if (!self)
        co_return;
    const QStringList name{group.title};
    reportBulk(*deleted, int(group.rows.size()),
               {ToastType::Info, PersianUtils::sentence(QStringLiteral("همه‌ی قسمت‌های «%1» حذف شد"), name),
                PersianUtils::sentence(QStringLiteral("حذف قسمت‌های «%1» انجام نشد"), name), ToastType::Info,
                PersianUtils::sentence(QStringLiteral("قسمت «%1» حذف شد"), name)});
}

QCoro::Task<> DownloadsScreenState::clearRows(QList<DownloadRow> rows)
{
    QPointer<DownloadsScreenState> self(this);
    if (!m_engine)
        co_return;
    // Unlike cancelGroup(), nothing is dropped beforehand: the rows stay listed until the
    // deletions are through and the reload takes them out.
    QCoro::Task<std::optional<int>> deleting = deleteEach(rows);
    const std::optional<int> deleted = co_await std::move(deleting);
    if (!self || !deleted)
        co_return;
    co_await reloadNow();
    if (!self)
        co_return;
    // A partial result is shown as an error here, whereas deleting part of a series is shown as
    // plain information.
    reportBulk(*deleted, int(rows.size()),
               {ToastType::Success, QStringLiteral("همه دانلودها حذف شد"), QStringLiteral("حذف دانلودها انجام نشد"),
                ToastType::Error, QStringLiteral("دانلود حذف شد")});
}

QCoro::Task<> DownloadsScreenState::chooseLocation()
{
    QPointer<DownloadsScreenState> self(this);
    // Read before the sheet opens, because saving in the sheet changes the stored folder and the
    // comparison at the end needs the old one.
    const std::optional<QString> before = DownloadLocation::current(m_engine ? m_engine->database() : nullptr);
    std::optional<QString> chosen;
    // A chooser supplied by the screen context replaces the built-in sheet; both give nothing when
    // no folder was saved, and then no toast follows.
    if (const auto &sheet = screenContext().chooseDownloadFolder) {
        auto asking = sheet(m_viewItem);
        chosen = co_await std::move(asking);
    } else {
        chosen = co_await DownloadLocation::showSheet(m_viewItem, false);
    }
    if (!self || !chosen)
        co_return;
    // Picking the same folder again is reported as saved, not as changed. If none was set before,
    // the text for a change is used.
    if (before && *before == *chosen)
        toast(ToastType::Success, QStringLiteral("محل ذخیره دانلودها ثبت شد"));
    else
        toast(ToastType::Success, QStringLiteral("محل ذخیره دانلودها تغییر کرد"));
}

// ---------------------------------------------------------------------------------------------
// Offline playback and the title page

QCoro::Task<> DownloadsScreenState::playRow(DownloadRow row)
{
    // Only a missing path is caught here; whether the file still exists on disk is not tested.
    if (row.filePath.isEmpty()) {
        toast(ToastType::Error, QStringLiteral("فایل دانلود شده پیدا نشد"));
        co_return;
    }
    const Rules::EpisodeFacts facts = Rules::episodeFactsOf(row.columns);
    const qint64 id = row.movieId;
    // Stays at its default unless there is a signed-in user and a store, so playback also works
    // without either.
    Rules::ResumePoint resume;
    const auto user = userId();
    OfflineWatchStore *store = offlineStore();
    if (user && *user > 0 && store) {
        // The store is set up for this user before the record is read from it.
        store->init(*user);
        resume = Rules::resumePointOf(store->get(*user, id, facts.isEpisode));
    }
    // For an episode the picture is looked up by its series id, since the row's own id names the
    // episode. If nothing is found, the backdrop stays empty and the player opens all the same.
    const qint64 lookUpId = facts.isEpisode ? row.seriesId : id;
    QString backdrop;
    if (const auto hit = Rules::findById(homeLists(), lookUpId, true))
        backdrop = hit->backdropUrl;
    if (m_nav)
        m_nav->push(QStringLiteral("/player"), Rules::playerArguments(row.columns, resume, backdrop));
    co_return;
}

QCoro::Task<> DownloadsScreenState::openTitlePage(DownloadGroup group, std::optional<DownloadRow> row)
{
    // Looks for the title page in steps, from what is at hand to what needs the server. Without a
    // series title the group is treated as a movie and found by id. A series is found by id, then
    // by name in the home lists, then by a search. A known id always leads to a page, if need be
    // one built from the row itself; the toast appears only for a series without an id that
    // neither lookup by name could find.
    QPointer<DownloadsScreenState> self(this);
    if (m_searchOpen || !m_query.isEmpty())
        closeSearch();
    QString seriesTitle = group.isSeries ? group.title : QString();
    // A title of the episode form yields the bare series name and overrides the group's title. It
    // also makes the row count as a series when the group does not.
    if (row) {
        if (const auto p = DownloadsEpisodes::parseEpisodeTitle(row->title))
            seriesTitle = p->seriesTitle;
    }
    auto push = [this](const Movie &m) {
        if (m_nav)
            m_nav->push(QStringLiteral("/movie"), QVariant::fromValue(m));
    };
    const QList<DownloadRow> rows = DownloadRow::of(group.rows);
    if (seriesTitle.isEmpty()) {
        // Takes the given row, else the group's first one. An empty group gives a row made from an
        // empty map, whose id is 0, and the check below ends the action.
        const DownloadRow r = row ? *row : (rows.isEmpty() ? DownloadRow::of(QVariantMap()) : rows.first());
        const qint64 id = r.movieId;
        if (id <= 0)
            co_return;
        const Rules::HomeLists lists = homeLists();
        // Index 1 is the list of all movies in the order homeLists() builds; the size check covers
        // the case where there are no lists.
        const QList<Movie> all = lists.size() > 1 ? lists.at(1) : QList<Movie>();
        if (const auto hit = Rules::findById({all}, id))
            push(*hit);
        else
            push(Rules::stubMovie(id, r.title, r.posterUrl, false));
        co_return;
    }
    // Ids of 0 or less count as none, and the given row goes before the group's rows. Without a
    // row, group ids of -1, 0, 42 and 7 give 42, because the loop stops at the first positive one.
    qint64 seriesId = row ? qMax<qint64>(0, row->seriesId) : 0;
    for (const DownloadRow &r : rows) {
        if (seriesId > 0)
            break;
        seriesId = qMax<qint64>(0, r.seriesId);
    }
    const Rules::HomeLists lists = homeLists();
    if (seriesId > 0) {
        if (const auto hit = Rules::findById(lists, seriesId)) {
            push(*hit);
        } else {
            // The poster of the chosen row is preferred; when it is empty, the group's first row
            // lends its own.
            QString poster = row ? row->posterUrl : QString();
            if (poster.isEmpty() && !rows.isEmpty())
                poster = rows.first().posterUrl;
            push(Rules::stubMovie(seriesId, seriesTitle, poster, true));
        }
        co_return;
    }
    // Reached only when no row names a series id, so the title is all there is to search by.
    if (const auto hit = Rules::findByName(lists, seriesTitle)) {
        push(*hit);
        co_return;
    }
    QPointer<ApiService> api = m_api;
    if (api) {
        try {
            const QList<Movie> results = co_await api->searchMovies(seriesTitle, 15);
            // push() uses this object, so the check has to come before a hit is opened.
            if (!self)
                co_return;
            if (const auto hit = Rules::pickSearchResult(results, seriesTitle)) {
                push(*hit);
                co_return;
            }
        } catch (const std::exception &e) {
            // A failed search is treated like one without a match and ends in the toast below.
            qCInfo(lcDownloads) << "title search failed:" << e.what();
        }
    }
    // Checked again because an exception from the search skips the check made after the wait.
    if (self)
        toast(ToastType::Info, QStringLiteral("صفحه‌ی این سریال فعلاً در دسترس نیست"));
}
