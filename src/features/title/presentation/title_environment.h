#pragma once

#include "data/download/download_manager.h"

#include <QCoroTask>

#include <functional>
#include <optional>

class ApiService;
class AppBootstrap;
class AppToast;
class Clock;
class DownloadManager;
class LinksCache;
class NavigationProvider;
class QQuickItem;
struct ScreenContext;

// What the title page and the link picker use of the app: their own view of their screen context,
// taken from it when they start (a test puts its services in place with a ScreenContextScope).
struct TitleEnvironment
{
    Clock *clock = nullptr;
    ApiService *api = nullptr;
    LinksCache *links = nullptr;
    NavigationProvider *navigation = nullptr;
    // The home rows the related titles are chosen from; may be null (no related titles).
    AppBootstrap *bootstrap = nullptr;
    // The signed-in user, read at the moment of use.
    std::function<std::optional<qint64>()> currentUserId;
    // May be null: no toasts.
    AppToast *toast = nullptr;
    DownloadManager *downloads = nullptr;
    // Asks for a download folder when none is set (true: go on); empty: the app's prompt set
    // with setDownloadFolderPrompt(), and without one the engine's default folder.
    std::function<QCoro::Task<bool>(QQuickItem *context)> ensureDownloadFolder;
    // Puts a text on the clipboard; empty: the system clipboard.
    std::function<void(const QString &)> copyText;

    // The title screens' view of a screen context.
    static TitleEnvironment from(const ScreenContext &context);
};
