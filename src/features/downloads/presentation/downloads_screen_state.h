#pragma once

#include "presentation/shell/screen_state.h"
#include "download_groups_model.h"
#include "features/downloads/domain/download_action_rules.h"
#include "features/downloads/domain/download_groups.h"
#include "features/downloads/domain/download_row.h"
#include "presentation/kit/app_toast.h"

#include <QHash>
#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSet>
#include <QVariant>

#include <QCoroTask>

#include <functional>
#include <optional>

Q_DECLARE_LOGGING_CATEGORY(lcDownloads)

class ApiService;
class Clock;
class DownloadManager;
class DownloadsReloadScheduler;
class NavigationProvider;
class OfflineWatchStore;

// The downloads screen ("/downloads", and the sign-in gate's offline mode): every row of the
// downloads database in three tabs (in progress, completed, all), narrowed by a search that
// ranks on each keystroke, episodes gathered into one card per series. It follows the download
// engine's change events (one reload per 200 ms at most, none while another screen covers it,
// one 480 ms after it is uncovered) and fetches the pictures the rows lack once per title.
//
// The cards sit in two columns (cards at even positions in the first); each column is a model
// whose rows change in place when a download moves.
class DownloadsScreenState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT

    // The route's argument: 0, 1 or 2 selects that tab (and the next opening keeps it);
    // anything else is ignored.
    Q_PROPERTY(QVariant initialTab READ initialTab WRITE setInitialTab NOTIFY initialTabChanged)
    Q_PROPERTY(int tab READ tab NOTIFY tabChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY viewChanged)
    // The app bar's remove-all pill shows while there is any row.
    Q_PROPERTY(bool hasDownloads READ hasDownloads NOTIFY viewChanged)
    // "loading", "list", "nosearch" or "empty".
    Q_PROPERTY(QString view READ view NOTIFY viewChanged)
    // "loading-0", "list-1": changes whenever the tab content's view or its tab changes.
    Q_PROPERTY(QString viewKey READ viewKey NOTIFY viewKeyChanged)
    Q_PROPERTY(QString noResultText READ noResultText NOTIFY viewChanged)
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY viewChanged)
    Q_PROPERTY(QString emptyLine READ emptyLine NOTIFY viewChanged)
    Q_PROPERTY(int groupCount READ groupCount NOTIFY viewChanged)
    // The toolbar.
    Q_PROPERTY(bool showSummary READ showSummary NOTIFY viewChanged)
    Q_PROPERTY(QString summaryText READ summaryText NOTIFY viewChanged)
    Q_PROPERTY(bool showStartAll READ showStartAll NOTIFY viewChanged)
    Q_PROPERTY(bool showStopAll READ showStopAll NOTIFY viewChanged)
    // The search field.
    Q_PROPERTY(bool searchOpen READ searchOpen NOTIFY searchChanged)
    Q_PROPERTY(QString query READ query NOTIFY searchChanged)
    // Another screen lies above this one (the page background holds still).
    Q_PROPERTY(bool covered READ covered NOTIFY coveredChanged)
    Q_PROPERTY(DownloadGroupsModel *firstColumn READ firstColumn CONSTANT)
    Q_PROPERTY(DownloadGroupsModel *secondColumn READ secondColumn CONSTANT)
    // Reloads done since creation (tests and benchmarks).
    Q_PROPERTY(int reloadCount READ reloadCount NOTIFY reloaded)
    // The confirmation dialog shown now ({} when none): "title", "text", "keepLabel",
    // "confirmLabel", "radius". The view answers it with answerDialog().
    Q_PROPERTY(QVariantMap dialog READ dialog NOTIFY dialogChanged)
    // The screen's item: the folder sheet opens over its window.
    Q_PROPERTY(QQuickItem *viewItem READ viewItem WRITE setViewItem NOTIFY viewItemChanged)

public:
    static constexpr int kTabCount = 3;
    static inline const QString kRoute = QStringLiteral("/downloads");

    explicit DownloadsScreenState(QObject *parent = nullptr);
    // Tests hand in the collaborators; QML takes the running app's.
    DownloadsScreenState(DownloadManager *downloads, ApiService *api, NavigationProvider *navigation,
                         Clock *clock = nullptr, QObject *parent = nullptr);
    ~DownloadsScreenState() override;

    // The search's ranking, process-wide; unset, a plain contains match ranks (see
    // DownloadGrouping::plainRank). The app connects the catalogue search's text ranking here.
    static void setTextRanker(DownloadTextRanker ranker);
    // The tab the next screen starts on, and the expanded series per tab (process-wide).
    static int lastTab();
    static QSet<QString> expandedIn(int tab);
    // Tests start each case from a fresh process state.
    static void resetProcessStateForTests();

    [[nodiscard]] QVariant initialTab() const { return m_initialTab; }
    void setInitialTab(const QVariant &tab);
    [[nodiscard]] int tab() const { return m_tab; }
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] bool hasDownloads() const { return !m_downloads.isEmpty(); }
    [[nodiscard]] QString view() const;
    [[nodiscard]] QString viewKey() const { return view() + u'-' + QString::number(m_tab); }
    [[nodiscard]] QString noResultText() const;
    [[nodiscard]] QString emptyTitle() const;
    [[nodiscard]] QString emptyLine() const;
    [[nodiscard]] int groupCount() const { return int(m_groups.size()); }
    [[nodiscard]] bool showSummary() const { return m_toolbar.showSummary; }
    [[nodiscard]] QString summaryText() const;
    [[nodiscard]] bool showStartAll() const { return m_toolbar.startAll; }
    [[nodiscard]] bool showStopAll() const { return m_toolbar.stopAll; }
    [[nodiscard]] bool searchOpen() const { return m_searchOpen; }
    [[nodiscard]] QString query() const { return m_query; }
    [[nodiscard]] bool covered() const;
    [[nodiscard]] DownloadGroupsModel *firstColumn() const { return m_columns[0]; }
    [[nodiscard]] DownloadGroupsModel *secondColumn() const { return m_columns[1]; }
    [[nodiscard]] int reloadCount() const { return m_reloadCount; }

    [[nodiscard]] const QList<QVariantMap> &downloads() const { return m_downloads; }
    [[nodiscard]] const QList<DownloadGroup> &groups() const { return m_groups; }
    [[nodiscard]] DownloadsReloadScheduler *scheduler() const { return m_scheduler; }

    // Reads every row from the engine and shows it; starts the artwork pass without waiting.
    QCoro::Task<> loadDownloads();
    // Fetches the pictures the rows lack (one lookup at a time) and puts them on the rows.
    QCoro::Task<> refreshArtwork();
    // Shows the rows as if loaded (benchmarks time the screen's work without the database).
    void showRows(QList<QVariantMap> rows);

    Q_INVOKABLE void selectTab(int tab);
    Q_INVOKABLE void toggleSearch();
    Q_INVOKABLE void setQuery(const QString &text);
    // A tap outside the controls: closes the search and clears its text.
    Q_INVOKABLE void closeSearch();
    Q_INVOKABLE void toggleExpanded(const QString &groupKey);
    // The app bar's back (the route's: pops the navigation).
    Q_INVOKABLE void back();

    // The controls' actions; each names the row by the engine's key ("title:12") or the group
    // by its key.
    Q_INVOKABLE void pauseResume(const QString &rowKey);
    Q_INVOKABLE void deleteRow(const QString &rowKey);
    Q_INVOKABLE void playOffline(const QString &rowKey);
    Q_INVOKABLE void openGroup(const QString &groupKey);
    Q_INVOKABLE void startAllInGroup(const QString &groupKey);
    Q_INVOKABLE void pauseAllInGroup(const QString &groupKey);
    Q_INVOKABLE void deleteGroup(const QString &groupKey);
    Q_INVOKABLE void startAll();
    Q_INVOKABLE void stopAll();
    Q_INVOKABLE void clearAll();
    Q_INVOKABLE void changeDownloadLocation();
    // The answer to the dialog shown (false also for a tap outside it).
    Q_INVOKABLE void answerDialog(bool confirmed);

    [[nodiscard]] QVariantMap dialog() const { return m_dialog; }
    [[nodiscard]] QQuickItem *viewItem() const { return m_viewItem; }
    void setViewItem(QQuickItem *item);

    // The actions themselves, awaitable (the invokables above start them without waiting).
    QCoro::Task<> pauseResumeRow(DownloadRow row);
    QCoro::Task<> cancelRow(DownloadRow row);
    QCoro::Task<> stopAllRows();
    QCoro::Task<> startAllRows();
    QCoro::Task<> pauseGroup(DownloadGroup group);
    QCoro::Task<> startGroup(DownloadGroup group);
    QCoro::Task<> cancelGroup(DownloadGroup group);
    // Deletes the rows listed when the user confirmed.
    QCoro::Task<> clearRows(QList<DownloadRow> rows);
    QCoro::Task<> chooseLocation();
    QCoro::Task<> playRow(DownloadRow row);
    QCoro::Task<> openTitlePage(DownloadGroup group, std::optional<DownloadRow> row = std::nullopt);
    // A fresh link of the row's own quality, or empty (the stored one is used then).
    QCoro::Task<QString> refreshLinkFor(DownloadRow row);

    void componentComplete() override;

    // The row and group of the actions (none when the key is unknown).
    [[nodiscard]] std::optional<DownloadRow> rowByKey(const QString &rowKey) const;
    [[nodiscard]] std::optional<DownloadGroup> groupByKey(const QString &groupKey) const;

Q_SIGNALS:
    void initialTabChanged();
    void tabChanged();
    void viewChanged();
    // Only when the key really changes: the view cross-fades on it, not on every reload.
    void viewKeyChanged();
    void searchChanged();
    void coveredChanged();
    void reloaded();
    // An action was asked for (its name and its row or group key); the actions log it.
    void actionRequested(const QString &action, const QString &key);
    void dialogChanged();
    void viewItemChanged();
    // An action has ended (after its reload and toast).
    void actionFinished(const QString &action);

private:
    void attach(DownloadManager *downloads, ApiService *api, NavigationProvider *navigation, Clock *clock);
    void started() override;
    void onNavChanged();
    void rebuild();
    void logAction(const QString &action, const QString &key);
    void run(const QString &action, QCoro::Task<> task);
    // An entry point of the controls: logs the request, finds the row or group its key names
    // and runs the action on it; an unknown key runs nothing.
    void onRow(const QString &action, const QString &rowKey, const std::function<void(DownloadRow)> &act);
    void onGroup(const QString &action, const QString &groupKey, const std::function<void(DownloadGroup)> &act);
    void toast(AppToast::ToastType type, const QString &message);
    std::optional<qint64> userId() const;
    DownloadActionRules::HomeLists homeLists() const;
    // Null without services.
    OfflineWatchStore *offlineStore() const;
    void askConfirmation(const QString &title, const QString &text, const QString &keep, const QString &confirm,
                         int radius, std::function<void()> onConfirm);
    // The optimistic change: the rows named by their keys take these columns at once.
    void patchRows(const QSet<QString> &rowKeys, const QVariantMap &columns);
    void dropRows(const QSet<QString> &rowKeys);
    QCoro::Task<> reloadNow();
    void removeOfflineRecord(const DownloadRow &row);
    // The engine's part of the bulk actions, one row after the other: how many rows it really
    // paused or deleted (with their offline records), none when the screen or engine went away.
    QCoro::Task<std::optional<int>> pauseEach(QList<DownloadRow> rows);
    QCoro::Task<std::optional<int>> deleteEach(QList<DownloadRow> rows);
    // The toast that ends a bulk action: all, none, or "n of m" of its rows.
    struct BulkTexts
    {
        AppToast::ToastType allType;
        QString all;
        QString none;
        AppToast::ToastType someType;
        QString someRest;
    };
    void reportBulk(int done, int total, const BulkTexts &texts);

    QPointer<DownloadManager> m_engine;
    QPointer<ApiService> m_api;
    QPointer<NavigationProvider> m_nav;
    DownloadsReloadScheduler *m_scheduler = nullptr;
    DownloadGroupsModel *m_columns[2] = {nullptr, nullptr};
    QString m_lastViewKey;

    QVariant m_initialTab;
    int m_tab = 0;
    bool m_loading = true;
    QList<QVariantMap> m_downloads;
    QList<DownloadGroup> m_groups;
    // The cards of the groups shown, by group key, with the group each was made from: a reload
    // while files stream in changes a few rows, and every other card is kept as it was (its
    // texts are not made again, and the column models see the same card).
    struct KeptCard
    {
        DownloadGroup group;
        QVariantMap card;
    };
    QHash<QString, KeptCard> m_cards;
    DownloadGrouping::Toolbar m_toolbar;
    bool m_searchOpen = false;
    QString m_query;
    int m_reloadCount = 0;
    bool m_artworkRunning = false;
    bool m_artworkAgain = false;
    QVariantMap m_dialog;
    std::function<void()> m_onConfirm;
    QPointer<QQuickItem> m_viewItem;
};
