/*
 * Receives links as text, parses them and passes the routes to a signal and to subscribed
 * handlers. Delivery is put off to the event loop, so neither publishing nor subscribing runs a
 * handler inside the call. If no handler exists at delivery, the newest route is held for the next
 * subscriber. Handlers may subscribe, unsubscribe or destroy the service, which is why the
 * delivery code works on copies and checks that the service still lives.
 */
#include "deep_link_service.h"

#include "app_link_source.h"

#include <QTimer>

Q_LOGGING_CATEGORY(lcDeepLink, "nivra.deeplink")

DeepLinkService::Subscription::Subscription(DeepLinkService *service, quint64 id)
    : m_service(service)
    , m_id(id)
{
}

// The handler stays registered only as long as this object, so the subscriber must keep what
// subscribe returns.
DeepLinkService::Subscription::~Subscription()
{
    if (m_service)
        m_service->unsubscribe(m_id);
}

DeepLinkService::DeepLinkService(DeepLinkHosts hosts, QObject *parent)
    : QObject(parent)
    , m_hosts(std::move(hosts))
{
    qRegisterMetaType<DeepLinkRoute>();
}

DeepLinkService::~DeepLinkService() = default;

std::optional<QString> DeepLinkService::linkFromArguments(const QStringList &arguments)
{
    // Starts at 1 because argument 0 is the program name; the first link found wins.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (DeepLinkParser::looksLikeLink(arguments.at(i)))
            return arguments.at(i);
    }
    return std::nullopt;
}

// Call it once per source: a second call would connect the signals again and handle each later
// link twice.
QCoro::Task<> DeepLinkService::init(AppLinkSource *source)
{
    if (!source)
        co_return;
    QPointer<DeepLinkService> self(this);
    QPointer<AppLinkSource> src(source);
    m_source = source;
    // Later links may arrive while the launch link is still being read; follow them from now.
    connect(source, &AppLinkSource::linkArrived, this, &DeepLinkService::handleText);
    connect(source, &AppLinkSource::streamFailed, this, [](const QString &error) {
        qCDebug(lcDeepLink).noquote() << "DeepLinkService: stream error: " + error;
    });
    std::optional<QString> launch;
    // A failed read only loses the launch link; the connections made above keep working.
    try {
        launch = co_await src->launchLink();
    } catch (const std::exception &e) {
        qCDebug(lcDeepLink).noquote() << "DeepLinkService: failed to get initial link: " + QString::fromUtf8(e.what());
    }
    if (!self)
        co_return;
    if (launch)
        handleText(*launch);
}

void DeepLinkService::handleText(const QString &link)
{
    // Strict mode turns malformed text into an invalid URL, which the parser then refuses with a
    // reason. Trimming first keeps surrounding white space from causing that.
    handle(QUrl(link.trimmed(), QUrl::StrictMode));
}

void DeepLinkService::handle(const QUrl &link)
{
    QString why;
    const std::optional<DeepLinkRoute> route = DeepLinkParser::parse(link, m_hosts, &why);
    if (!route) {
        qCInfo(lcDeepLink).noquote() << "DeepLinkService: ignored link" << DeepLinkParser::forLog(link) << "-" << why;
        return;
    }
    qCDebug(lcDeepLink).noquote() << "DeepLinkService: publishing" << route->toString();
    publish(*route);
}

void DeepLinkService::publish(const DeepLinkRoute &route)
{
    // With `this` as context the timer call is dropped if the service is destroyed first.
    QTimer::singleShot(0, this, [this, route] { deliver(route); });
}

void DeepLinkService::deliver(const DeepLinkRoute &route)
{
    QPointer<DeepLinkService> self(this);
    // A slot may delete the service, hence the check before the handlers are reached.
    Q_EMIT routePublished(route);
    if (self)
        toHandlers(route);
}

void DeepLinkService::toHandlers(const DeepLinkRoute &route)
{
    QPointer<DeepLinkService> self(this);
    if (m_handlers.empty()) {
        // Only one route is held; a newer one replaces it.
        m_held = route;
        return;
    }
    // A handler may subscribe or unsubscribe while it runs: walk a copy of the ids.
    std::vector<quint64> ids;
    for (const auto &[id, handler] : m_handlers)
        ids.push_back(id);
    for (quint64 id : ids) {
        auto it = std::find_if(m_handlers.begin(), m_handlers.end(), [id](const auto &h) { return h.first == id; });
        // An earlier handler removed this one during the walk. Handlers added during the walk are
        // not in `ids` and do not get this route.
        if (it == m_handlers.end())
            continue;
        // Called through a copy, because the handler may change m_handlers and so move or destroy
        // the stored one while it runs.
        const Handler handler = it->second;
        handler(route);
        if (!self)
            return;
    }
}

std::unique_ptr<DeepLinkService::Subscription> DeepLinkService::subscribe(Handler handler)
{
    const quint64 id = m_nextId++;
    m_handlers.emplace_back(id, std::move(handler));
    if (m_held) {
        // Emptied at once so that a second subscriber does not receive the same route. The delay
        // lets the caller store its Subscription before the handler runs, and the id lets
        // deliverHeld notice if it has left by then.
        const DeepLinkRoute route = *std::exchange(m_held, std::nullopt);
        QTimer::singleShot(0, this, [this, id, route] { deliverHeld(id, route); });
    }
    return std::unique_ptr<Subscription>(new Subscription(this, id));
}

void DeepLinkService::deliverHeld(quint64 subscriberId, const DeepLinkRoute &route)
{
    auto it = std::find_if(m_handlers.begin(), m_handlers.end(),
                           [subscriberId](const auto &h) { return h.first == subscriberId; });
    if (it == m_handlers.end()) {
        // The listener left before it got the route: it goes to the others, or is held again
        // for the next one unless a newer route has been held since.
        if (!m_held)
            toHandlers(route);
        return;
    }
    const Handler handler = it->second;
    handler(route);
}

void DeepLinkService::unsubscribe(quint64 id)
{
    // An unknown id removes nothing. This may run from inside a handler, so iterators into
    // m_handlers must not be kept across a handler call.
    m_handlers.erase(std::remove_if(m_handlers.begin(), m_handlers.end(), [id](const auto &h) { return h.first == id; }),
                     m_handlers.end());
}
