#include "api_answers.h"

#include "data/api/api_service.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>

namespace nivra::test {

namespace {

QString actionOf(const QNetworkReply *reply)
{
    return QUrlQuery(reply->url()).queryItemValue(QStringLiteral("action"));
}

} // namespace

ApiAnswers::ApiAnswers(ApiService *api)
    : m_nam(api->findChild<QNetworkAccessManager *>())
{
    Q_ASSERT(m_nam);
    connect(m_nam, &QNetworkAccessManager::finished, this,
            [this](QNetworkReply *reply) { ++m_counts[actionOf(reply)]; });
}

int ApiAnswers::sent(const QString &action) const
{
    int n = count(action);
    if (!m_nam)
        return n;
    // A reply is the manager's child from the moment it is asked for until it is deleted.
    const auto replies = m_nam->findChildren<QNetworkReply *>(Qt::FindDirectChildrenOnly);
    for (const QNetworkReply *reply : replies) {
        if (!reply->isFinished() && actionOf(reply) == action)
            ++n;
    }
    return n;
}

} // namespace nivra::test
