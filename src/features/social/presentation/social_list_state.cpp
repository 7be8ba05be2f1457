/*
 * Runs the loads behind a list and publishes their outcome through one shared state: the maps
 * held, the loading flag and the error. A load takes a ticket, awaits the request and touches that
 * state afterwards only while its ticket is still the newest. Applied answers go through
 * setItems(), which lets the subclass rebuild its rows before changed() is emitted. showCached()
 * belongs before loadCacheFirst(), which decides from the rows held whether to show the loading
 * state.
 */
#include "social_list_state.h"

#include "data/api/api_service.h"
#include "data/stores/screen_cache.h"
#include "features/social/domain/social_text.h"
#include "presentation/navigation/navigation_provider.h"

SocialListState::SocialListState(QString cachePrefix, QObject *parent)
    : ScreenState(parent)
    , m_cachePrefix(std::move(cachePrefix))
{
    const ScreenContext &ctx = screenContext();
    m_api = ctx.api();
    m_nav = ctx.navigation();
    m_cache = ctx.cache();
}

SocialListState::~SocialListState() = default;

void SocialListState::back()
{
    if (m_nav)
        m_nav->pop();
}

QString SocialListState::cacheKey() const
{
    // An empty key means "do not cache": either nobody is signed in or the list has no prefix.
    // Callers test for it before touching the cache.
    const auto user = screenContext().userId();
    return user && !m_cachePrefix.isEmpty() ? m_cachePrefix + QString::number(*user) : QString();
}

void SocialListState::setItems(QList<QJsonObject> items)
{
    m_items = std::move(items);
    m_loading = false;
    m_error.reset();
    // The subclass's rows must follow m_items before changed() goes out, or a view would read the
    // new count against the old rows.
    itemsReplaced();
    Q_EMIT changed();
}

QCoro::Task<> SocialListState::loadFresh(Request request)
{
    // The screen can be destroyed while the request is awaited, so `self` is tested before any
    // member is used again.
    QPointer<SocialListState> self(this);
    const LoadGeneration::Ticket ticket = m_loads.begin();
    m_loading = true;
    m_error.reset();
    Q_EMIT changed();
    const auto user = screenContext().userId();
    if (!user || !m_api) {
        m_loading = false;
        m_error = SocialText::notSignedIn();
        Q_EMIT changed();
        Q_EMIT loadFinished();
        co_return;
    }
    std::optional<QList<QJsonObject>> answer;
    QString failure;
    try {
        answer = co_await request(*m_api, *user);
    } catch (const std::exception &e) {
        failure = SocialText::failureText(e);
    }
    if (!self)
        co_return;
    // A stale load leaves m_loading alone, since the newer load still running owns it, yet it
    // reports its end below.
    if (m_loads.isCurrent(ticket)) {
        if (answer) {
            setItems(*answer);
        } else {
            // The rows held stay (the count still says how many) but the error shows instead.
            m_error = failure;
            m_loading = false;
            Q_EMIT changed();
        }
    }
    Q_EMIT loadFinished();
}

void SocialListState::showCached()
{
    const QString key = cacheKey();
    if (!m_cache || key.isEmpty())
        return;
    // An empty cached list is passed over, so the refresh that follows still shows its loading
    // state.
    if (const auto cached = m_cache->get<QList<QJsonObject>>(key); cached && !cached->isEmpty()) {
        m_items = *cached;
        m_loading = false;
        itemsReplaced();
        Q_EMIT changed();
    }
}

QCoro::Task<> SocialListState::loadCacheFirst(Request request, QString signedOut, Rescue rescue)
{
    QPointer<SocialListState> self(this);
    const LoadGeneration::Ticket ticket = m_loads.begin();
    if (m_items.isEmpty()) {
        m_loading = true;
        m_error.reset();
        Q_EMIT changed();
    }
    const auto user = screenContext().userId();
    if (!user || !m_api) {
        m_loading = false;
        m_error = signedOut;
        Q_EMIT changed();
        Q_EMIT loadFinished();
        co_return;
    }
    // Taken now: the answer belongs to the user who asked.
    const QString key = cacheKey();
    std::optional<QList<QJsonObject>> answer;
    QString failure;
    try {
        answer = co_await request(*m_api, *user);
    } catch (const std::exception &e) {
        failure = SocialText::failureText(e);
    }
    if (!self)
        co_return;
    if (answer) {
        if (m_loads.isCurrent(ticket)) {
            setItems(*answer);
            // An empty answer is stored too, so rows that are gone from the server do not return
            // at the next opening.
            if (m_cache && !key.isEmpty())
                m_cache->set(key, QVariant::fromValue(*answer));
        }
        Q_EMIT loadFinished();
        co_return;
    }

    if (rescue) {
        // This is a second suspension, so both the object and the ticket have to be checked again
        // after it.
        const std::optional<QList<QJsonObject>> rescued = co_await rescue(*user, failure);
        if (!self)
            co_return;
        if (rescued) {
            // Not cached: it did not come from the list's own request.
            if (m_loads.isCurrent(ticket))
                setItems(*rescued);
            Q_EMIT loadFinished();
            co_return;
        }
    }

    if (m_loads.isCurrent(ticket)) {
        if (m_items.isEmpty())
            m_error = failure;
        m_loading = false;
        Q_EMIT changed();
    }
    Q_EMIT loadFinished();
}
