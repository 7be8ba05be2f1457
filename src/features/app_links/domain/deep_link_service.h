#pragma once

#include "deep_link_route.h"

#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

Q_DECLARE_LOGGING_CATEGORY(lcDeepLink)

class AppLinkSource;

// Turns app links into routes and hands them to the signed-in shell. Links come from an
// AppLinkSource (the launch link, then later ones); each is parsed by DeepLinkParser and, when
// it fits, published. Publishing never delivers inside the publishing call: listeners get the
// route from the event loop afterwards. A route published while nobody subscribes is held (the
// latest one only) and handed to the next subscriber, so the launch link, published long
// before the shell exists, still reaches it.
class DeepLinkService : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<void(const DeepLinkRoute &)>;

    // A listener's place on the stream; destroying it leaves the stream.
    class Subscription
    {
    public:
        ~Subscription();
        Subscription(const Subscription &) = delete;
        Subscription &operator=(const Subscription &) = delete;

    private:
        friend class DeepLinkService;
        Subscription(DeepLinkService *service, quint64 id);
        QPointer<DeepLinkService> m_service;
        quint64 m_id;
    };

    explicit DeepLinkService(DeepLinkHosts hosts = DeepLinkHosts::fromBuild(), QObject *parent = nullptr);
    ~DeepLinkService() override;

    // The first argument after the program name that has the form of a link, or nothing.
    static std::optional<QString> linkFromArguments(const QStringList &arguments);

    // Reads the launch link of `source` and follows its later links for as long as both live.
    // Failures of the source are logged and never end the service.
    QCoro::Task<> init(AppLinkSource *source);

    // Parses one link and publishes its route; a link outside the grammar is logged and dropped.
    void handle(const QUrl &link);
    void handleText(const QString &link);

    // Joins the stream. `handler` runs on the event loop for every route published from now on,
    // and once for a held route, if there is one.
    [[nodiscard]] std::unique_ptr<Subscription> subscribe(Handler handler);

    [[nodiscard]] int subscriberCount() const { return static_cast<int>(m_handlers.size()); }
    [[nodiscard]] std::optional<DeepLinkRoute> heldRoute() const { return m_held; }
    [[nodiscard]] const DeepLinkHosts &hosts() const { return m_hosts; }

Q_SIGNALS:
    // Every route the service publishes, after the publishing call has returned (whether a
    // subscriber takes it at once or it is held).
    void routePublished(const DeepLinkRoute &route);

private:
    void publish(const DeepLinkRoute &route);
    void deliver(const DeepLinkRoute &route);
    void toHandlers(const DeepLinkRoute &route);
    void deliverHeld(quint64 subscriberId, const DeepLinkRoute &route);
    void unsubscribe(quint64 id);

    DeepLinkHosts m_hosts;
    std::vector<std::pair<quint64, Handler>> m_handlers;
    quint64 m_nextId = 1;
    std::optional<DeepLinkRoute> m_held;
    QPointer<AppLinkSource> m_source;
};
