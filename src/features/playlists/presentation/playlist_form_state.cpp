/*
 * Keeps the fields of a playlist form and tells the subclass about the user's changes. The setters
 * for name and description store the value, call formEdited() and then emit their signal;
 * resetFields() leaves out formEdited(). pickCover() runs the file dialog as a detached coroutine
 * that ends in setCover() or coverPickFailed(). Search text goes on to PlaylistTitleSearch, whose
 * changed signal leads back to searchChanged().
 */
#include "playlist_form_state.h"

#include "playlist_cover_picker.h"
#include "playlist_title_search.h"

#include "data/api/api_service.h"
#include "foundation/clock.h"
#include "foundation/detached.h"
#include "presentation/kit/app_toast.h"
#include "presentation/navigation/back_handling.h"
#include "presentation/navigation/navigation_provider.h"
#include "services/app_services.h"

PlaylistFormState::PlaylistFormState(ScreenContext context, Clock *clock, QObject *parent)
    : ScreenState(std::move(context), parent)
    , m_clock(clock)
    , m_server(screenContext().server())
{
    const ScreenContext &ctx = screenContext();
    m_api = ctx.api();
    m_nav = ctx.navigation();
    // A clock passed in wins over the context's. This is settled before the search is built,
    // because the search receives the clock.
    if (!m_clock)
        m_clock = ctx.clock();
    // Without services the search is still created, with a null engine, so setSearchText() can use
    // m_search without a check.
    MovieSearchEngine *engine = ctx.services ? ctx.services->searchEngine() : nullptr;
    m_search = new PlaylistTitleSearch(engine, m_clock.data(), this);
    connect(m_search, &PlaylistTitleSearch::changed, this, [this] { searchChanged(); });
}

PlaylistFormState::~PlaylistFormState()
{
    // The handler from registerSoftBack() captures this object, so it must not outlive it.
    BackActionInterceptor::unregisterHandler(this);
}

void PlaylistFormState::registerSoftBack()
{
    BackActionInterceptor::registerHandler(this, [this] { return softBack(); });
}

bool PlaylistFormState::onTop(const QString &route) const
{
    return m_nav && m_nav->pushedRouteText() == route;
}

void PlaylistFormState::toast(const char *kind, const QString &text) const
{
    AppToast *t = screenContext().toast;
    if (!t)
        return;
    if (qstrcmp(kind, "error") == 0)
        t->error(text);
    else if (qstrcmp(kind, "success") == 0)
        t->success(text);
    else
        t->info(text);
}

// ---------------------------------------------------------------------------------------------
// The details

void PlaylistFormState::setName(const QString &name)
{
    if (m_name == name)
        return;
    m_name = name;
    formEdited();
    Q_EMIT nameChanged();
}

void PlaylistFormState::setDescription(const QString &description)
{
    if (m_description == description)
        return;
    m_description = description;
    formEdited();
    Q_EMIT descriptionChanged();
}

void PlaylistFormState::resetFields(const QString &name, const QString &description)
{
    m_name = name;
    m_description = description;
    Q_EMIT nameChanged();
    Q_EMIT descriptionChanged();
}

void PlaylistFormState::setCover(const QString &path)
{
    if (m_cover == path)
        return;
    m_cover = path;
    // An emptied cover is signalled but does not count as an edit.
    if (!path.isEmpty())
        formEdited();
    Q_EMIT coverChanged();
}

void PlaylistFormState::pickCover(QQuickItem *context)
{
    if (m_picking)
        return;
    // Raised before the coroutine starts, since that may finish at once and lower it again. Until
    // then further calls are dropped, which keeps it to one dialog at a time.
    m_picking = true;
    runDetached(runPickCover(QPointer<QQuickItem>(context)));
}

QCoro::Task<> PlaylistFormState::runPickCover(QPointer<QQuickItem> context)
{
    // The form can be closed while the dialog is open; nothing of it may be touched after the wait
    // unless this pointer is still set.
    QPointer<PlaylistFormState> self(this);
    std::optional<QString> path;
    std::exception_ptr failure;
    try {
        path = co_await pickPlaylistCover(screenContext().fileDialog(), context);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Lowered after a failure or a cancel too, or no further dialog could be opened. A cancel
    // leaves the cover as it was.
    m_picking = false;
    if (failure)
        coverPickFailed(failure);
    else if (path && !path->isEmpty())
        setCover(*path);
    Q_EMIT coverDialogEnded();
}

// ---------------------------------------------------------------------------------------------
// The search field

void PlaylistFormState::setSearchText(const QString &text)
{
    if (text != m_searchText) {
        m_searchText = text;
        Q_EMIT searchTextChanged();
    }
    // Called for an unchanged text as well: only the signal is held back, and the search itself
    // handles a repeated query.
    m_search->setQuery(text);
}

void PlaylistFormState::clearSearch()
{
    setSearchText(QString());
}
