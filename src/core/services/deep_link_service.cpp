/*
 * Picks the first app link out of the launch arguments, then emits it or queues it until a
 * listener is announced.
 */
#include "deep_link_service.h"

Q_LOGGING_CATEGORY(lcDeepLink, "nivra.deeplink")

DeepLinkService::DeepLinkService(QObject *parent)
    : QObject(parent)
{
}

QCoro::Task<> DeepLinkService::init(QStringList arguments)
{
    for (const QString &arg : arguments.mid(1)) {
        if (arg.startsWith(QLatin1String("nivra:"), Qt::CaseInsensitive) || arg.startsWith(QLatin1String("https://"))) {
            publish(arg);
            break;
        }
    }
    co_return;
}

QStringList DeepLinkService::takePending()
{
    // The queue is emptied as it is read, so no held link is handed out twice.
    return std::exchange(m_pending, {});
}

void DeepLinkService::publish(const QString &link)
{
    if (!m_listening) {
        m_pending << link;
        return;
    }
    Q_EMIT linkReceived(link);
}
