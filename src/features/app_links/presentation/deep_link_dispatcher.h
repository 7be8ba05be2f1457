#pragma once

#include "features/app_links/domain/deep_link_service.h"

#include <QObject>
#include <QPointer>

#include <QCoroTask>

#include <functional>
#include <memory>

class ApiService;
class NavigationProvider;
class WatchPartyProvider;
struct ScreenContext;

// Opens what an app link names, from inside the signed-in shell: a reel, a title (after
// loading it), a watch-party room (on the lobby tab) or a user's profile (after looking the
// name up). It lives as long as the shell: an answer that arrives after the shell is gone
// opens nothing.
class DeepLinkDispatcher : public QObject
{
    Q_OBJECT

public:
    static inline const QString kUserNotFound = QStringLiteral("کاربر یافت نشد");

    struct Deps
    {
        NavigationProvider *navigation = nullptr;
        ApiService *api = nullptr;
        WatchPartyProvider *watchParty = nullptr;
        // Shows an error toast; null: none is shown.
        std::function<void(const QString &)> errorToast;
    };

    explicit DeepLinkDispatcher(Deps deps, QObject *parent = nullptr);
    ~DeepLinkDispatcher() override;

    void dispatch(const DeepLinkRoute &route);

Q_SIGNALS:
    // The dispatch of `route` is over: its screen is open, its toast shown, or nothing came of it.
    void dispatchFinished(const DeepLinkRoute &route);

private:
    QCoro::Task<> openMovie(DeepLinkRoute route);
    QCoro::Task<> openUser(DeepLinkRoute route);
    void showError(const QString &message);

    QPointer<NavigationProvider> m_navigation;
    QPointer<ApiService> m_api;
    QPointer<WatchPartyProvider> m_watchParty;
    std::function<void(const QString &)> m_errorToast;
};

// The shell's tie to the app-link stream: subscribes when it is made (receiving a link held
// from before, such as the launch link), dispatches every route while it lives, and leaves the
// stream when it is destroyed. The shell's state object owns one.
class DeepLinkShellBinding : public QObject
{
    Q_OBJECT

public:
    DeepLinkShellBinding(DeepLinkService *links, DeepLinkDispatcher::Deps deps, QObject *parent = nullptr);
    // The link service, navigation, API client, rooms and toast of a screen context.
    DeepLinkShellBinding(const ScreenContext &context, QObject *parent = nullptr);
    ~DeepLinkShellBinding() override;

    [[nodiscard]] DeepLinkDispatcher *dispatcher() const { return m_dispatcher; }

private:
    DeepLinkDispatcher *m_dispatcher;
    std::unique_ptr<DeepLinkService::Subscription> m_subscription;
};
