#include "request_screen_state.h"

#include "data/api/api_service.h"
#include "features/social/domain/social_rows.h"
#include "features/social/presentation/social_list_models.h"
#include "presentation/kit/app_toast.h"
#include "services/app_services.h"

RequestScreenState::RequestScreenState(QObject *parent)
    : SocialListState(QString(), parent)
    , m_server(ServerConfig::fromEnvironment())
    , m_rows(new FollowRequestModel(this))
{
    if (const ScreenContext &ctx = screenContext(); ctx.services)
        m_server = ctx.services->server();
}

RequestScreenState::~RequestScreenState() = default;

void RequestScreenState::started()
{
    QCoro::connect(loadRequests(), this, [] {});
}

QAbstractItemModel *RequestScreenState::rows() const
{
    return m_rows;
}

void RequestScreenState::itemsReplaced()
{
    QList<FollowRequestEntry> rows;
    rows.reserve(items().size());
    for (const QJsonObject &r : items()) {
        const SocialRows::FollowRequest row = SocialRows::followRequest(r);
        rows.append(FollowRequestEntry{
            row.id,
            row.name,
            row.username,
            row.verified,
            SocialRows::webImageUrl(m_server.absoluteMediaUrl(row.avatarPath)),
            row.avatarLetter,
            row.id > 0 && m_busyIds.contains(row.id),
        });
    }
    m_rows->setRows(std::move(rows));
}

QCoro::Task<> RequestScreenState::loadRequests()
{
    return loadFresh([](ApiService &api, qint64) { return api.getFollowRequests(); });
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
    if (index < 0 || index >= items().size())
        return;
    const qint64 id = SocialRows::followRequest(items().at(index)).id;
    if (id <= 0 || m_busyIds.contains(id))
        return;
    m_busyIds.insert(id);
    m_rows->setBusy(id, true);
    Q_EMIT changed();
    QCoro::connect(send(id, accept), this, [] {});
}

QCoro::Task<> RequestScreenState::send(qint64 id, bool accept)
{
    QPointer<RequestScreenState> self(this);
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
    m_busyIds.remove(id);
    if (ok) {
        // The answered user's rows go one by one, from the end so the indexes below hold.
        for (int i = int(items().size()) - 1; i >= 0; --i) {
            if (SocialRows::followRequest(items().at(i)).id == id) {
                takeItem(i);
                m_rows->removeAt(i);
            }
        }
    } else {
        m_rows->setBusy(id, false);
        if (AppToast *toast = screenContext().toast)
            toast->error(accept ? QStringLiteral("خطا در قبول درخواست") : QStringLiteral("خطا در رد درخواست"));
    }
    Q_EMIT changed();
    Q_EMIT answered(id, accept, ok);
}
