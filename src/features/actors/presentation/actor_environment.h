#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

class ApiService;
class AppToast;
class NavigationProvider;
class ScreenCache;
struct ScreenContext;

// What the actor screens use of the app: their own view of their screen context, taken from it
// when they start (a test puts its services in place with a ScreenContextScope).
struct ActorEnvironment
{
    ApiService *api = nullptr;
    // May be null: nothing is cached.
    ScreenCache *cache = nullptr;
    NavigationProvider *navigation = nullptr;
    // May be null: no toasts.
    AppToast *toast = nullptr;
    // The signed-in user, read at the moment of use.
    std::function<std::optional<qint64>()> currentUserId;
    // The portrait look-up (id, name, Latin name); empty: none. Never fails.
    std::function<QCoro::Task<std::optional<QString>>(qint64, QString, QString)> photoFor;

    // The actor screens' view of a screen context.
    static ActorEnvironment from(const ScreenContext &context);
};
