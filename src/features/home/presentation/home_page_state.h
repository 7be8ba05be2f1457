#pragma once

#include "presentation/shell/screen_state.h"
#include "data/api/server_config.h"
#include "features/home/domain/continue_watching_feed.h"
#include "features/home/domain/home_sections.h"
#include "foundation/staged_build.h"

#include <QJsonObject>
#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariantList>

#include <QCoroTask>

Q_DECLARE_LOGGING_CATEGORY(lcHome)

class ApiService;
class AppBootstrap;
class AppStores;
class UserSession;
class Clock;
class TabLifeCycle;
class NavigationProvider;

// Tab 0, the home feed: the catalogue's sections from the home data, the continue-watching row
// with its two actions, the header with the signed-in user and the unread count, and the
// refreshes that follow navigation, offline playback and the calendar day.
class HomePageState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT

    // "loading" (first load, nothing to show), "error" (nothing could be loaded) or "content".
    Q_PROPERTY(QString viewMode READ viewMode NOTIFY viewChanged)
    Q_PROPERTY(QString fatalError READ fatalError NOTIFY viewChanged)
    // List models (HomeSectionsModel, CwRowsModel), typed by their base for QML.
    Q_PROPERTY(QAbstractItemModel *sections READ sectionsModel CONSTANT)
    Q_PROPERTY(QAbstractItemModel *continueWatching READ continueWatchingModel CONSTANT)
    Q_PROPERTY(QVariantList featuredActors READ featuredActors CONSTANT)

    // The header.
    Q_PROPERTY(QString userName READ userName NOTIFY userChanged)
    Q_PROPERTY(bool userNameIsPersian READ userNameIsPersian NOTIFY userChanged)
    Q_PROPERTY(QString avatarUrl READ avatarUrl NOTIFY userChanged)
    Q_PROPERTY(QString initial READ initial NOTIFY userChanged)
    Q_PROPERTY(bool verified READ verified NOTIFY userChanged)
    Q_PROPERTY(int unreadCount READ unreadCount NOTIFY userChanged)

    // The removal confirmation.
    Q_PROPERTY(bool removeDialogOpen READ removeDialogOpen NOTIFY removeDialogChanged)
    Q_PROPERTY(QString removeDialogText READ removeDialogText NOTIFY removeDialogChanged)

    // When the page builds its sections: the first screen at once, the rest after its first
    // frame, then the idle warm-up. Runs on the page's clock.
    Q_PROPERTY(StagedBuild *staging READ staging CONSTANT)

public:
    static inline const QString kTelegramUrl = QStringLiteral("https://t.me/nivra_app");
    static inline const QString kInstagramUrl = QStringLiteral("https://www.instagram.com/nivra.app");

    explicit HomePageState(QObject *parent = nullptr);
    // Tests hand in the root state objects and a clock; QML takes the running app's.
    explicit HomePageState(ScreenContext context, Clock *clock = nullptr, QObject *parent = nullptr);
    ~HomePageState() override;


    [[nodiscard]] QString viewMode() const;
    [[nodiscard]] QString fatalError() const;
    [[nodiscard]] HomeSectionsModel *sections() const { return m_sections; }
    [[nodiscard]] CwRowsModel *continueWatching() const { return m_feed ? m_feed->rows() : m_emptyRows; }
    [[nodiscard]] QAbstractItemModel *sectionsModel() const { return m_sections; }
    [[nodiscard]] QAbstractItemModel *continueWatchingModel() const { return continueWatching(); }
    [[nodiscard]] ContinueWatchingFeed *feed() const { return m_feed; }
    [[nodiscard]] TabLifeCycle *lifeCycle() const { return m_lifeCycle; }
    [[nodiscard]] QVariantList featuredActors() const;

    [[nodiscard]] QString userName() const;
    [[nodiscard]] bool userNameIsPersian() const;
    [[nodiscard]] QString avatarUrl() const;
    [[nodiscard]] QString initial() const;
    [[nodiscard]] bool verified() const;
    [[nodiscard]] int unreadCount() const;

    [[nodiscard]] bool removeDialogOpen() const { return m_pendingRemoval.has_value(); }
    [[nodiscard]] QString removeDialogText() const;

    [[nodiscard]] StagedBuild *staging() const { return m_staging; }

    // True when the text holds a letter of the Arabic block (U+0600..U+06FF).
    static bool isPersian(const QString &text);

    // ---- actions ----
    Q_INVOKABLE void openTitle(const QString &rowKey, int index);
    Q_INVOKABLE void openSectionAll(const QString &key);
    Q_INVOKABLE void openContinueWatching(int index);
    Q_INVOKABLE void requestRemoveContinueWatching(int index);
    // The answer of the confirmation: true removes, anything else closes it unchanged.
    Q_INVOKABLE void answerRemoveDialog(bool remove);
    Q_INVOKABLE void retry();
    Q_INVOKABLE void openProfile();
    Q_INVOKABLE void openNotifications();
    Q_INVOKABLE void openActor(const QVariant &id);
    Q_INVOKABLE void openAllActors();
    Q_INVOKABLE void openSocial(const QString &which);
    // A slider entry: its catalogue title, else the details from the API.
    Q_INVOKABLE void openSliderEntry(const QVariantMap &entry);

    // The same, awaitable (tests).
    QCoro::Task<> openContinueWatchingItem(QJsonObject item);
    QCoro::Task<> refresh();
    QCoro::Task<> firstLoad();

Q_SIGNALS:
    void viewChanged();
    void userChanged();
    void removeDialogChanged();

private:
    void attach();
    void started() override;
    void rebuildSections();
    void onNavigationChanged();
    void openDetails(const Movie &movie);
    QCoro::Task<> openSliderAsync(QJsonObject entry);
    [[nodiscard]] std::optional<qint64> userId() const;
    [[nodiscard]] Clock *clock() const;

    QPointer<AppBootstrap> m_bootstrap;
    QPointer<UserSession> m_auth;
    QPointer<NavigationProvider> m_nav;
    QPointer<ApiService> m_api;
    AppStores *m_stores = nullptr;
    QPointer<Clock> m_clock;
    ServerConfig m_server;

    HomeSectionsModel *m_sections;
    CwRowsModel *m_emptyRows;
    ContinueWatchingFeed *m_feed = nullptr;
    TabLifeCycle *m_lifeCycle = nullptr;
    std::optional<QJsonObject> m_pendingRemoval;
    // Asks for the clock when it first needs one: a page made by QML learns its clock when it
    // is attached to the app.
    StagedBuild *m_staging = new StagedBuild([this] { return clock(); }, this);
};
