/*
 * Keeps the saved titles, filters them by tab and lets the user remove one with a timed undo.
 * m_titles holds the loaded list and m_removed the ids hidden from it, so hiding or restoring a
 * card never edits the list; publish() pushes the filtered result to the model. A removal lives in
 * a shared Removal record, used by the request coroutines and the toast's undo action, so it can
 * finish after the screen is gone. A successful reload replaces the list and drops all hidden
 * marks.
 */
#include "favorites_state.h"

#include "all_movies_state.h"
#include "data/api/api_exception.h"
#include "data/api/api_service.h"
#include "data/stores/screen_cache.h"
#include "data/session/user_session.h"
#include "features/browse/domain/browse_rules.h"
#include "foundation/persian_utils.h"
#include "presentation/kit/app_toast.h"
#include "presentation/navigation/navigation_provider.h"
#include "services/app_services.h"
#include "services/app_stores.h"

#include <QSet>

#include <memory>

namespace {

const QString kCacheKey = QStringLiteral("favorites");

// An ApiException already carries its own message; the text of other exceptions goes through
// browse::shownError() first.
QString messageOf(const std::exception &e)
{
    if (const auto *api = dynamic_cast<const ApiException *>(&e))
        return api->message();
    return browse::shownError(QString::fromUtf8(e.what()));
}

// One removal and its possible undo. The undo is sent only once the removal has been answered,
// so the server sees them in that order; a refused removal makes the undo pointless.
struct Removal
{
    QPointer<ApiService> api;
    QPointer<FavoritesState> screen;
    // Where a refusal shows once the screen is gone.
    QPointer<AppToast> toast;
    qint64 userId = 0;
    Movie title;
    // Set once the request has ended, whether accepted or refused; removeRefused tells the two
    // apart.
    bool removeAnswered = false;
    bool removeRefused = false;
    bool undoWanted = false;
    bool undoSent = false;
};

// Reached from the end of sendRemoval() or from the toast action, whichever comes second. undoSent
// is set before the request is awaited, so a second call meanwhile sends nothing. The record is
// taken by value because the coroutine must keep it alive across its suspension.
QCoro::Task<> sendUndo(std::shared_ptr<Removal> r)
{
    if (r->undoSent || r->removeRefused || !r->api)
        co_return;
    r->undoSent = true;
    try {
        auto task = r->api->addFavorite(r->userId, r->title.id);
        co_await std::move(task);
    } catch (const std::exception &e) {
        const QString message = ApiService::friendlyError(e).message();
        if (r->screen)
            r->screen->hideAfterRefusedUndo(r->title.id, message);
        else if (r->toast)
            r->toast->error(message);
    }
}

QCoro::Task<> sendRemoval(std::shared_ptr<Removal> r)
{
    if (!r->api)
        co_return;
    try {
        auto task = r->api->removeFavorite(r->userId, r->title.id);
        co_await std::move(task);
    } catch (const std::exception &e) {
        // Set before undoWanted is looked at below, so an undo pressed while the removal was
        // pending is dropped by sendUndo(): the title was never removed on the server.
        r->removeRefused = true;
        const QString message = ApiService::friendlyError(e).message();
        if (r->screen)
            r->screen->restoreAfterRefusal(r->title.id, message);
        else if (r->toast)
            r->toast->error(message);
    }
    r->removeAnswered = true;
    if (r->undoWanted) {
        auto undo = sendUndo(r);
        co_await std::move(undo);
    }
}

} // namespace

FavoritesState::FavoritesState(QObject *parent)
    : ScreenState(parent)
{
    attach();
}

FavoritesState::FavoritesState(ScreenContext context, QObject *parent)
    : ScreenState(std::move(context), parent)
{
    attach();
}

void FavoritesState::attach()
{
    const ScreenContext &ctx = screenContext();
    m_auth = ctx.session();
    m_nav = ctx.navigation();
    if (AppServices *services = ctx.services) {
        m_api = services->api();
        m_cache = ctx.cache();
        m_server = services->server();
    }
}

void FavoritesState::started()
{
    if (m_cache) {
        if (const auto cached = m_cache->get<QList<Movie>>(kCacheKey); cached && !cached->isEmpty()) {
            m_titles = *cached;
            m_loading = false;
            publish();
        }
    }
    reload();
}

void FavoritesState::setTab(int tab)
{
    if (tab < 0 || tab > 2 || tab == m_tab)
        return;
    m_tab = tab;
    publish();
}

// Five titles, three films and two series, with one film hidden, give 4 for tab 0, 2 for tab 1 and
// 2 for tab 2. The tab test must stay the same as in filtered(), or the labels would disagree with
// the grid.
int FavoritesState::count(int tab) const
{
    int n = 0;
    for (const Movie &m : m_titles) {
        if (m_removed.contains(m.id))
            continue;
        if (tab == 0 || (tab == 1 && !m.isSeries) || (tab == 2 && m.isSeries))
            ++n;
    }
    return n;
}

QList<Movie> FavoritesState::filtered() const
{
    QList<Movie> out;
    for (const Movie &m : m_titles) {
        if (m_removed.contains(m.id))
            continue;
        if (m_tab == 0 || (m_tab == 1 && !m.isSeries) || (m_tab == 2 && m.isSeries))
            out.append(m);
    }
    return out;
}

QStringList FavoritesState::tabLabels() const
{
    const auto label = [this](const QString &name, int tab) {
        return name + QStringLiteral(" (") + PersianUtils::toFaDigits(QString::number(count(tab))) + QLatin1Char(')');
    };
    return {label(QStringLiteral("همه"), 0), label(QStringLiteral("فیلم‌ها"), 1), label(QStringLiteral("سریال‌ها"), 2)};
}

QString FavoritesState::viewMode() const
{
    if (m_loading)
        return QStringLiteral("loading");
    if (!m_error.isEmpty())
        return QStringLiteral("error");
    // Judged on the current tab, so the series tab can be "empty" while the film tab shows a grid.
    if (filtered().isEmpty())
        return QStringLiteral("empty");
    return QStringLiteral("grid");
}

QString FavoritesState::countText() const
{
    return PersianUtils::toFaDigits(QString::number(filtered().size())) + QStringLiteral(" مورد");
}

void FavoritesState::publish()
{
    m_model->setTitles(filtered());
    Q_EMIT changed();
}

void FavoritesState::reload()
{
    QCoro::connect(loadFavorites(), this, [] {});
}

// Tries the full list first. If that fails or yields no titles, it fetches the saved ids and the
// catalogue and keeps the catalogue entries whose id is saved, in catalogue order.
QCoro::Task<> FavoritesState::loadFavorites()
{
    QPointer<FavoritesState> self(this);
    const std::optional<qint64> user = m_auth ? m_auth->userId() : std::nullopt;
    // The error is set even when cached titles are present, and viewMode() tests it before the
    // titles, so without a user the cached grid is not shown.
    if (!user) {
        m_loading = false;
        m_error = QStringLiteral("وارد نشده‌اید");
        publish();
        co_return;
    }
    if (m_titles.isEmpty()) {
        m_loading = true;
        m_error.clear();
        publish();
    }
    QPointer<ApiService> api = m_api;
    if (!api)
        co_return;
    QList<Movie> result;
    try {
        auto full = api->getFavoritesFull(*user);
        const ApiService::MapList rows = co_await std::move(full);
        result = browse::readSavedTitles(rows, m_server);
    } catch (const std::exception &e) {
        // Only logged: result stays empty, which leads into the fallback below. The fallback
        // cannot run in this handler, since C++ forbids co_await inside a catch block.
        qCDebug(lcBrowse).noquote() << "favorites: full list failed:" << e.what();
    }
    if (!self)
        co_return;
    try {
        if (result.isEmpty() && api) {
            auto idsTask = api->getFavorites(*user);
            auto catalogueTask = api->getMovies();
            const QList<qint64> ids = co_await std::move(idsTask);
            const QList<Movie> catalogue = co_await std::move(catalogueTask);
            if (!self)
                co_return;
            const QSet<qint64> saved(ids.cbegin(), ids.cend());
            for (const Movie &m : catalogue) {
                if (saved.contains(m.id))
                    result.append(m);
            }
        }
        m_titles = result;
        m_removed.clear();
        m_loading = false;
        m_error.clear();
        publish();
        if (m_cache)
            m_cache->set(kCacheKey, QVariant::fromValue(result));
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        // With titles on screen a failed reload stays silent, because a set error would replace
        // the grid.
        if (m_titles.isEmpty())
            m_error = messageOf(e);
        m_loading = false;
        publish();
    }
}

// The index counts rows of the model, which holds the filtered titles. With a film followed by two
// series, index 0 on the series tab is the second entry of m_titles.
void FavoritesState::removeAt(int index)
{
    if (index >= 0 && index < m_model->rowCount()) {
        // A copy: the removal rebuilds the rows the reference would point into.
        const Movie title = m_model->rowAt(index);
        remove(title);
    }
}

// Hides the card before the request is sent. Without a signed-in user nothing is hidden or sent.
void FavoritesState::remove(Movie title)
{
    const std::optional<qint64> user = m_auth ? m_auth->userId() : std::nullopt;
    if (!user)
        return;
    m_removed.insert(title.id);
    publish();
    auto r = std::make_shared<Removal>();
    r->api = m_api;
    r->screen = this;
    r->toast = screenContext().toast;
    r->userId = *user;
    r->title = title;
    QCoro::connect(sendRemoval(r), this, [] {});
    if (AppToast *toast = screenContext().toast) {
        toast->info(QStringLiteral("از ذخیره‌شده‌ها حذف شد"), kUndoMs, [r, toast] {
            if (r->screen)
                r->screen->undoRemoval(r->title.id);
            // If the removal is still pending, this flag makes sendRemoval() send the undo after
            // the answer. If it has already been answered, nobody will look at the flag again, so
            // the undo is started here.
            r->undoWanted = true;
            if (r->removeAnswered) {
                // The screen may be gone: the request runs on its own.
                auto undo = sendUndo(r);
                QCoro::connect(std::move(undo), toast, [] {});
            }
        });
    }
}

void FavoritesState::undoRemoval(qint64 id)
{
    // The id is already gone if a refusal restored the card or a reload cleared the marks; then
    // there is nothing to publish.
    if (m_removed.remove(id))
        publish();
}

void FavoritesState::restoreAfterRefusal(qint64 id, const QString &message)
{
    m_removed.remove(id);
    publish();
    if (AppToast *toast = screenContext().toast)
        toast->error(message);
}

void FavoritesState::hideAfterRefusedUndo(qint64 id, const QString &message)
{
    // A reload may have brought a list without this title. Marking it then would hide nothing, so
    // just the message is shown.
    bool listed = false;
    for (const Movie &m : m_titles)
        listed = listed || m.id == id;
    if (listed) {
        m_removed.insert(id);
        publish();
    }
    if (AppToast *toast = screenContext().toast)
        toast->error(message);
}

void FavoritesState::openMovie(int index)
{
    if (m_nav && index >= 0 && index < m_model->rowCount())
        m_nav->push(QStringLiteral("/movie"), QVariant::fromValue(m_model->rowAt(index)));
}

void FavoritesState::back()
{
    if (m_nav)
        m_nav->pop();
}
