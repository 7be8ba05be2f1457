/*
 * Takes routes off the link stream and turns each into a navigation step. The shell binding owns
 * the dispatcher and the subscription, and its handler passes each route to dispatch(), which
 * chooses by the route's type. Reels and rooms are handled within that call, while titles and
 * users need a server answer and continue in coroutines. Whichever path ends the work also emits
 * dispatchFinished, unless the dispatcher has been destroyed during the wait.
 */
#include "deep_link_dispatcher.h"

#include "data/api/api_service.h"
#include "services/watch_party_provider.h"
#include "foundation/json_read.h"
#include "presentation/kit/app_toast.h"
#include "presentation/navigation/navigation_provider.h"
#include "presentation/shell/screen_context.h"
#include "services/app_services.h"

#include <QJsonValue>
#include <QRegularExpression>

namespace {
// The profile's "id": a number, or a text holding a whole number; anything else is absent.
qint64 profileId(const QJsonValue &v)
{
    // Zero stands for "no usable id", which works because openUser() accepts ids from 1 up.
    if (v.isDouble())
        return JsonRead::integerFrom(v.toDouble()).value_or(0);
    if (v.isString()) {
        static const QRegularExpression re(QStringLiteral("^[+-]?[0-9]+$"));
        const QString t = v.toString().trimmed();
        // " +42 " gives 42, while "4.5" and "abc" fail the pattern and give 0. Digits too large
        // for 64 bits also give 0, because toLongLong() returns 0 on overflow.
        if (re.match(t).hasMatch())
            return t.toLongLong();
    }
    return 0;
}

QString failureText(const std::exception &e)
{
    // The pointer form of dynamic_cast gives null for other exception types, which then fall back
    // to what().
    if (const auto *api = dynamic_cast<const ApiException *>(&e))
        return api->toString();
    return QString::fromUtf8(e.what());
}
} // namespace

DeepLinkDispatcher::DeepLinkDispatcher(Deps deps, QObject *parent)
    : QObject(parent)
    , m_navigation(deps.navigation)
    , m_api(deps.api)
    , m_watchParty(deps.watchParty)
    , m_errorToast(std::move(deps.errorToast))
{
}

DeepLinkDispatcher::~DeepLinkDispatcher() = default;

// A type that matches no branch opens nothing but still reports dispatchFinished, as does a user
// route without a name.
void DeepLinkDispatcher::dispatch(const DeepLinkRoute &route)
{
    qCDebug(lcDeepLink).noquote() << "DeepLinkService: opening" << route.toString();
    if (route.type == QLatin1String("reel")) {
        if (m_navigation)
            m_navigation->push(QStringLiteral("/reels"), QVariant::fromValue(route.id));
    } else if (route.type == QLatin1String("movie")) {
        // The coroutine reports dispatchFinished itself, so returning here prevents a second
        // report. It takes the route by value, because the caller's reference may be gone once it
        // resumes.
        QCoro::connect(openMovie(route), this, [] {});
        return;
    } else if (route.type == QLatin1String("watch")) {
        if (m_navigation)
            m_navigation->jumpToTab(1);
        const QString slug = route.slug.value_or(QString());
        // Joining is started but not awaited: dispatchFinished follows at once and the outcome is
        // dropped here. An empty slug still leaves the user on the lobby tab.
        if (!slug.isEmpty() && m_watchParty)
            QCoro::connect(m_watchParty->joinRoom(slug), m_watchParty.data(), [](bool) {});
    } else if (route.type == QLatin1String("user")) {
        if (!route.slug.value_or(QString()).isEmpty()) {
            QCoro::connect(openUser(route), this, [] {});
            return;
        }
    }
    Q_EMIT dispatchFinished(route);
}

QCoro::Task<> DeepLinkDispatcher::openMovie(DeepLinkRoute route)
{
    // The dispatcher can be destroyed while the coroutine is suspended. This guarded pointer lives
    // in the coroutine's frame, so it can be tested after the wait before a member is touched.
    QPointer<DeepLinkDispatcher> self(this);
    QPointer<ApiService> api = m_api;
    if (!api) {
        Q_EMIT dispatchFinished(route);
        co_return;
    }
    try {
        const Movie movie = co_await api->getMovieDetails(route.id);
        if (!self)
            co_return;
        // Navigation is tested after the wait, since it may have gone away in the meantime.
        if (m_navigation)
            m_navigation->push(QStringLiteral("/movie"), QVariant::fromValue(movie));
    } catch (const std::exception &e) {
        // A title that cannot be loaded opens nothing.
        if (!self)
            co_return;
        qCDebug(lcDeepLink).noquote() << "DeepLinkService: title" << route.id << "could not be loaded:" << failureText(e);
    }
    // Success and a caught failure meet here, so a title that could not be loaded still ends its
    // dispatch.
    Q_EMIT dispatchFinished(route);
}

QCoro::Task<> DeepLinkDispatcher::openUser(DeepLinkRoute route)
{
    QPointer<DeepLinkDispatcher> self(this);
    QPointer<ApiService> api = m_api;
    const QString username = route.slug.value_or(QString());
    if (!api) {
        Q_EMIT dispatchFinished(route);
        co_return;
    }
    try {
        const ApiService::Map profile = co_await api->publicProfileByUsername(username);
        if (!self)
            co_return;
        const qint64 id = profileId(profile.value(QStringLiteral("id")));
        // A reply without a usable id counts as an unknown user. An id of "17" opens profile 17,
        // while "abc" becomes 0 and shows the toast.
        if (id < 1)
            showError(kUserNotFound);
        else if (m_navigation)
            m_navigation->push(QStringLiteral("/public-profile"), QVariant::fromValue(id));
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        // A failed lookup shows the same toast as a missing user, whatever the cause; the log
        // keeps the difference.
        showError(kUserNotFound);
        qCDebug(lcDeepLink).noquote() << QStringLiteral("DeepLinkService: user lookup failed for \"%1\": %2")
                                             .arg(username, failureText(e));
    }
    Q_EMIT dispatchFinished(route);
}

void DeepLinkDispatcher::showError(const QString &message)
{
    if (m_errorToast)
        m_errorToast(message);
}

DeepLinkShellBinding::DeepLinkShellBinding(DeepLinkService *links, DeepLinkDispatcher::Deps deps, QObject *parent)
    : QObject(parent)
    , m_dispatcher(new DeepLinkDispatcher(std::move(deps), this))
{
    // Without a link service there is no subscription, but the dispatcher exists and can still be
    // called directly.
    if (!links)
        return;
    QPointer<DeepLinkDispatcher> dispatcher(m_dispatcher);
    // The handler holds a guarded pointer instead of the binding, so a call after the dispatcher's
    // end does nothing. The dispatcher must exist before this point, because a held route is
    // handed to the new subscriber.
    m_subscription = links->subscribe([dispatcher](const DeepLinkRoute &route) {
        if (dispatcher)
            dispatcher->dispatch(route);
    });
}

namespace {

DeepLinkDispatcher::Deps depsOf(const ScreenContext &context)
{
    std::function<void(const QString &)> errorToast;
    // Without a toast the function stays empty, which showError() tests for. The guard inside the
    // lambda covers a toast destroyed later.
    if (QPointer<AppToast> toast = context.toast) {
        errorToast = [toast](const QString &message) {
            if (toast)
                toast->error(message);
        };
    }
    return {context.navigation(), context.api(), context.watchParty(), std::move(errorToast)};
}

} // namespace

// A context without services yields a null link service, so this ends as a binding with no
// subscription.
DeepLinkShellBinding::DeepLinkShellBinding(const ScreenContext &context, QObject *parent)
    : DeepLinkShellBinding(context.services ? context.services->deepLinks() : nullptr, depsOf(context), parent)
{
}

DeepLinkShellBinding::~DeepLinkShellBinding()
{
    // Leave the stream before the dispatcher goes, so no route reaches a half-destroyed shell.
    m_subscription.reset();
}
