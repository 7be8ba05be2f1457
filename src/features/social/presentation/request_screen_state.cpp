/*
 * Shows the pending follow requests and sends the answer to each. Loads replace the whole list
 * under a ticket from m_loads, while accept() and reject() go through answer(), which marks the
 * user's id busy, and send(), which awaits the server and then drops the row or shows a toast.
 * Busy state is kept by id outside the rows, so it survives a reload that happens between the two.
 */
#include "request_screen_state.h"

#include "data/api/api_service.h"
#include "features/social/domain/social_rows.h"
#include "features/social/domain/social_text.h"
#include "presentation/kit/app_toast.h"
#include "presentation/navigation/navigation_provider.h"
#include "services/app_services.h"

// The environment's server configuration is a fallback; it is replaced when the context has
// services.
RequestScreenState::RequestScreenState(QObject *parent)
    : ScreenState(parent)
    , m_server(ServerConfig::fromEnvironment())
{
    const ScreenContext &ctx = screenContext();
    m_api = ctx.api();
    m_nav = ctx.navigation();
    if (ctx.services)
        m_server = ctx.services->server();
}

void RequestScreenState::started()
{
    QCoro::connect(loadRequests(), this, [] {});
}

QVariantList RequestScreenState::rows() const
{
    QVariantList out;
    out.reserve(m_requests.size());
    for (const QJsonObject &r : m_requests) {
        const SocialRows::FollowRequest row = SocialRows::followRequest(r);
        out.append(QVariantMap{
            {QStringLiteral("name"), row.name},
            {QStringLiteral("username"), row.username},
            {QStringLiteral("verified"), row.verified},
            {QStringLiteral("avatarUrl"), SocialRows::webImageUrl(m_server.absoluteMediaUrl(row.avatarPath))},
            {QStringLiteral("avatarLetter"), row.avatarLetter},
            {QStringLiteral("busy"), row.id > 0 && m_busyIds.contains(row.id)},
            {QStringLiteral("actionable"), row.id > 0},
        });
    }
    return out;
}

QCoro::Task<> RequestScreenState::loadRequests()
{
    QPointer<RequestScreenState> self(this);
    const LoadGeneration::Ticket ticket = m_loads.begin();
    m_loading = true;
    // Only the error is cleared; the old rows stay in place until a current answer replaces them.
    m_error.reset();
    Q_EMIT changed();
    if (!screenContext().userId() || !m_api) {
        m_loading = false;
        m_error = SocialText::notSignedIn();
        Q_EMIT changed();
        Q_EMIT loadFinished();
        co_return;
    }
    std::optional<QList<QJsonObject>> answer;
    QString failure;
    try {
        answer = co_await m_api->getFollowRequests();
    } catch (const std::exception &e) {
        failure = SocialText::failureText(e);
    }
    if (!self)
        co_return;
    if (m_loads.isCurrent(ticket)) {
        if (answer)
            m_requests = *answer;
        else
            m_error = failure;
        m_loading = false;
        Q_EMIT changed();
    }
    Q_EMIT loadFinished();
}

void RequestScreenState::reload()
{
    QCoro::connect(loadRequests(), this, [] {});
}

void RequestScreenState::accept(int index)
{
    answer(index, true);
}

void RequestScreenState::reject(int index)
{
    answer(index, false);
}

void RequestScreenState::answer(int index, bool accept)
{
    if (index < 0 || index >= m_requests.size())
        return;
    // The row index is turned into an id at once, because rows can move or vanish before the
    // server answers.
    const qint64 id = SocialRows::followRequest(m_requests.at(index)).id;
    if (id <= 0 || m_busyIds.contains(id))
        return;
    // The id must be in the set before send() starts: without a service, send() finishes within
    // the call and removes it, and a later insert would leave the row busy for good.
    m_busyIds.insert(id);
    Q_EMIT changed();
    QCoro::connect(send(id, accept), this, [] {});
}

QCoro::Task<> RequestScreenState::send(qint64 id, bool accept)
{
    QPointer<RequestScreenState> self(this);
    // A missing service is handled like a failed request: ok stays false and the error toast
    // shows.
    QPointer<ApiService> api = m_api;
    bool ok = false;
    if (api) {
        try {
            if (accept)
                co_await api->acceptFollowRequest(id);
            else
                co_await api->rejectFollowRequest(id);
            ok = true;
        } catch (...) {
        }
    }
    if (!self)
        co_return;
    // Removed on success and on failure alike, so a failed row can be tried again.
    m_busyIds.remove(id);
    if (ok) {
        // Matching by id still finds the right row if a reload has replaced the list; if it is
        // already gone, nothing is removed.
        m_requests.removeIf([id](const QJsonObject &r) { return SocialRows::followRequest(r).id == id; });
    } else if (AppToast *toast = screenContext().toast) {
        toast->error(accept ? QStringLiteral("خطا در قبول درخواست") : QStringLiteral("خطا در رد درخواست"));
    }
    Q_EMIT changed();
    Q_EMIT answered(id, accept, ok);
}

void RequestScreenState::back()
{
    if (m_nav)
        m_nav->pop();
}
