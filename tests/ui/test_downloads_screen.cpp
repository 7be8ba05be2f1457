// The downloads screen in the running app, signed in against the dev server, over a real
// downloads database: the route's tab argument and the remembered tab, expansion per tab, the
// search field driven by clicks and keys, reloads that follow the engine and the navigation,
// artwork fetched once per title, cards that change in place, the sign-in gate's offline mode,
// and the shots of the screen's states (offscreen, and through OpenGL in the _gl run).
#include "data/download/download_database.h"
#include "data/download/download_manager.h"
#include "data/session/auth_provider.h"
#include "features/auth/presentation/auth_gate_state.h"
#include "features/downloads/domain/download_artwork.h"
#include "features/downloads/domain/downloads_reload_scheduler.h"
#include "features/downloads/presentation/downloads_screen_state.h"
#include "foundation/preferences.h"
#include "presentation/navigation/navigation_provider.h"
#include "presentation/shell/app_state.h"
#include "services/app_services.h"
#include "downloads_app_rig.h"
#include "ui_test_support.h"

#include <QSGRendererInterface>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace nivra::test;

namespace {


QString ep(const QString &series, int season, int episode)
{
    return series + QStringLiteral(" فصل ") + QString::number(season) + QStringLiteral(" قسمت ") + QString::number(episode);
}

struct Row
{
    QString kind;
    qint64 id;
    QString title;
    QString status;
    qint64 seriesId = 0;
    double progress = 0;
    qint64 size = 0;
    QString error = {};
    qint64 speed = 0;
    qint64 eta = 0;
};

} // namespace

class TestDownloadsScreen : public QObject, DownloadsAppRig
{
    Q_OBJECT

    int m_rowNumber = 0;

    void seed(const QList<Row> &rows)
    {
        for (const Row &r : rows) {
            ++m_rowNumber;
            const qint64 done = r.status == QLatin1String("completed") ? r.size : qint64(double(r.size) * r.progress);
            services()->downloadDatabase()->insertDownload(
                {{"kind", r.kind},
                 {"movie_id", r.id},
                 {"title", r.title},
                 {"status", r.status},
                 {"series_id", r.seriesId},
                 {"progress", r.status == QLatin1String("completed") ? 1.0 : r.progress},
                 {"file_size", r.size},
                 {"downloaded_bytes", done},
                 {"speed_bps", r.speed},
                 {"eta_seconds", r.eta},
                 {"error", r.error},
                 {"quality", QStringLiteral("1080p")},
                 {"poster_url", QString()},
                 {"download_url", fx().mediaUrl(QStringLiteral("feature.mp4"))},
                 {"file_path", QString()},
                 {"created_at", qint64(1717200000000) + m_rowNumber * 1000}});
        }
    }

    // The fixture of the shots: every state of tab 0, a series of two seasons, completed titles.
    void seedShowcase()
    {
        const qint64 mb = 1024 * 1024;
        seed({{"title", 3, "اینسپشن", "completed", 0, 1, 1800 * mb},
              {"title", 4, "میان ستاره ای", "completed", 0, 1, 2200 * mb},
              {"episode", 501, ep("دارک", 1, 1), "completed", 20, 1, 420 * mb},
              {"episode", 502, ep("دارک", 1, 2), "completed", 20, 1, 410 * mb},
              {"episode", 503, ep("دارک", 2, 1), "downloading", 20, 0.37, 430 * mb, {}, 2 * mb, 140},
              {"episode", 504, ep("دارک", 2, 2), "paused", 20, 0.12, 440 * mb},
              {"title", 5, "پدرخوانده", "pending", 0, 0, 0},
              {"title", 6, "شوالیه تاریکی", "failed", 0, 0.2, 900 * mb,
               "اتصال به سرور قطع شد و دریافت فایل پس از چند تلاش دوباره متوقف شد؛ لطفاً بعداً تلاش کنید"},
              {"title", 7, "ماتریکس", "paused", 0, 0.55, 1500 * mb},
              {"title", 8, "گلادیاتور", "downloading", 0, 0.42, 1200 * mb, {}, 3 * mb, 3725}});
    }

    // The ids among `of` asked for in details calls, sorted, repeats kept. The home tab behind
    // the screen asks for details of its own while it loads, so only the downloads' ids count.
    QStringList detailsAskedFor(const QStringList &of) const
    {
        QStringList asked;
        for (const devserver::LoggedRequest &r : fx().server().requestsFor(QStringLiteral("get_movie_details")))
            for (const auto &param : r.query)
                if (param.first == QLatin1String("id") && of.contains(param.second))
                    asked << param.second;
        asked.sort();
        return asked;
    }

    void leaveDownloads()
    {
        QVERIFY(nav()->pop());
        QTRY_VERIFY(!screenState());
    }

    static int countVisible(QQuickItem *item, const QString &name)
    {
        if (!item || !item->isVisible())
            return 0;
        int n = item->objectName() == name ? 1 : 0;
        const auto children = item->childItems();
        for (QQuickItem *child : children)
            n += countVisible(child, name);
        return n;
    }
    QQuickItem *visible(const QString &name, QQuickItem *root = nullptr) const
    {
        return shownBelow(root ? root : window()->contentItem(), name);
    }

    void click(const QString &name, QQuickItem *root = nullptr)
    {
        auto *item = visible(name, root);
        QVERIFY2(item, qPrintable(name));
        QVERIFY2(item->isVisible(), qPrintable(name));
        const QPointF c = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window(), Qt::LeftButton, {}, c.toPoint());
    }

    // Every row that has a title to ask for shows the fetched poster.
    bool artworkSettled() const
    {
        for (const QVariantMap &row : screenState()->downloads()) {
            if (DownloadArtwork::artworkIdOf(row) > 0 && !row.value("poster_url").toString().startsWith(QLatin1String("http")))
                return false;
        }
        return true;
    }

    // Types text into the focused field, one key event per character.
    void type(const QString &text)
    {
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, window(), Qt::Key_unknown, QString(c), Qt::NoModifier);
    }

    QString seriesKey() const
    {
        for (const DownloadGroup &g : screenState()->groups()) {
            if (g.isSeries)
                return g.key;
        }
        return {};
    }

    bool expandedInModel(const QString &key) const
    {
        for (DownloadGroupsModel *m : {screenState()->firstColumn(), screenState()->secondColumn()}) {
            const int i = m->indexOfKey(key);
            if (i >= 0)
                return m->rowAt(i).expanded;
        }
        return false;
    }

    // A picture of the screen once its fades and pictures have settled.
    void shot(const QString &name)
    {
        const QImage image = grabWhenStill(window());
        QVERIFY2(!image.isNull(), qPrintable(name + QStringLiteral(": the screen did not settle")));
        QVERIFY(image.save(shotFile(QStringLiteral(NIVRA_SHOTS_DIR), name)));
    }

private Q_SLOTS:
    void initTestCase() { initUiTests(); }

    void init()
    {
        // The OpenGL run takes the pictures only; the software run covers the rest.
        if (isOpenGlRun() && !QByteArray(QTest::currentTestFunction()).startsWith("shots"))
            QSKIP("no pictures: the software run covers it");
        m_rowNumber = 0;
        startApp();
        if (QTest::currentTestFailed())
            return;
        if (isOpenGlRun() && window()->rendererInterface()->graphicsApi() != QSGRendererInterface::OpenGL)
            QSKIP("needs the OpenGL scene graph");
        signIn();
        nav()->setCurrentIndex(3);
    }

    void cleanup() { stopApp(); }

    void routeArgumentSelectsAndIsRemembered()
    {
        seedShowcase();
        openDownloads(1);
        QCOMPARE(screenState()->tab(), 1);
        QVERIFY(screenState()->showSummary());
        QCOMPARE(screenState()->summaryText(), QStringLiteral("۴ عنوان دانلودشده · ۴.۷ GB"));
        leaveDownloads();
        // Without an argument the next opening keeps the completed tab.
        openDownloads();
        QCOMPARE(screenState()->tab(), 1);
        // A tap on a tab is remembered too; an argument out of range is ignored.
        click(QStringLiteral("downloadsTab2"));
        QCOMPARE(screenState()->tab(), 2);
        leaveDownloads();
        openDownloads(7);
        QCOMPARE(screenState()->tab(), 2);
        leaveDownloads();
        // The action's way in opens the in-progress tab.
        nav()->openDownloadsFromAction();
        QTRY_VERIFY(screenState());
        QTRY_COMPARE(screenState()->tab(), 0);
    }

    void expansionIsPerTabAndSurvives()
    {
        seedShowcase();
        openDownloads(2);
        const QString key = seriesKey();
        QVERIFY(!key.isEmpty());
        QVERIFY(!expandedInModel(key));
        click(QStringLiteral("seriesToggle"));
        QVERIFY(expandedInModel(key));
        QTRY_VERIFY(find<QQuickItem>(window(), QStringLiteral("episodePanel")));
        // Two seasons: two chips; the first season's two tiles.
        QTRY_COMPARE(countVisible(window()->contentItem(), QStringLiteral("seasonChip")), 2);
        // A reload keeps it.
        const int reloads = screenState()->reloadCount();
        Q_EMIT services()->downloadManager()->changed();
        QTRY_VERIFY(screenState()->reloadCount() > reloads);
        QVERIFY(expandedInModel(key));
        // Another tab has its own set.
        screenState()->selectTab(0);
        QVERIFY(!expandedInModel(key));
        screenState()->selectTab(2);
        QVERIFY(expandedInModel(key));
        // Leaving and reopening keeps it.
        leaveDownloads();
        openDownloads(2);
        QVERIFY(expandedInModel(key));
        QCOMPARE(DownloadsScreenState::expandedIn(0), QSet<QString>{});
    }

    void searchByClicksAndKeys()
    {
        seedShowcase();
        openDownloads(0);
        const int all = screenState()->groupCount();
        click(QStringLiteral("downloadsSearchButton"));
        QVERIFY(screenState()->searchOpen());
        auto *input = find<QQuickItem>(window(), QStringLiteral("downloadsSearchInput"));
        QTRY_VERIFY(input->isVisible());
        QTRY_VERIFY(input->hasActiveFocus());
        type(QStringLiteral("ماتر"));
        QCOMPARE(screenState()->query(), QStringLiteral("ماتر"));
        QCOMPARE(screenState()->groupCount(), 1);
        // A query that matches nothing leaves the tab as it was.
        type(QStringLiteral("zzz"));
        QCOMPARE(screenState()->groupCount(), all);
        QCOMPARE(screenState()->view(), QStringLiteral("list"));
        // A tap outside the controls closes the search and restores the tab.
        click(QStringLiteral("downloadsToolbar"));
        QVERIFY(!screenState()->searchOpen());
        QCOMPARE(screenState()->query(), QString());
        QTRY_VERIFY(!input->isVisible());
    }

    void noResultQuotesTheTrimmedQuery()
    {
        seed({{"title", 3, "اینسپشن", "downloading", 0, 0.5, 1000}});
        openDownloads(1);
        QCOMPARE(screenState()->view(), QStringLiteral("empty"));
        screenState()->toggleSearch();
        screenState()->setQuery(QStringLiteral("   "));
        QCOMPARE(screenState()->view(), QStringLiteral("empty"));
        screenState()->setQuery(QStringLiteral("  دارک  "));
        QCOMPARE(screenState()->view(), QStringLiteral("nosearch"));
        auto *text = find<QQuickItem>(window(), QStringLiteral("downloadsNoResultText"));
        QTRY_VERIFY(text->isVisible());
        QCOMPARE(text->property("text").toString(), QStringLiteral("نتیجه‌ای برای «دارک» پیدا نشد"));
    }

    void reloadsFollowTheEngineAndTheStack()
    {
        seedShowcase();
        openDownloads(0);
        auto *scheduler = screenState()->scheduler();
        const int reloads = screenState()->reloadCount();
        // A burst folds into one reload.
        for (int i = 0; i < 20; ++i)
            Q_EMIT services()->downloadManager()->changed();
        QTRY_COMPARE(screenState()->reloadCount(), reloads + 1);
        QVERIFY(!scheduler->reloadPending());

        // Covered by another screen: events are held for the return, the background stands still.
        nav()->push(QStringLiteral("/settings"));
        QTRY_VERIFY(screenState()->covered());
        for (int i = 0; i < 5; ++i)
            Q_EMIT services()->downloadManager()->changed();
        QVERIFY(!scheduler->reloadPending());
        QVERIFY(scheduler->reloadOnReturn());
        QCOMPARE(screenState()->reloadCount(), reloads + 1);
        QVERIFY(nav()->pop());
        QVERIFY(!screenState()->covered());
        QTRY_COMPARE(screenState()->reloadCount(), reloads + 2);
        QVERIFY(!scheduler->reloadOnReturn());
    }

    void progressChangesOneCardInPlace()
    {
        seedShowcase();
        openDownloads(0);
        DownloadsScreenState *s = screenState();
        // Once the artwork pass has put its posters on the rows.
        QTRY_VERIFY(artworkSettled());
        QSignalSpy resets0(s->firstColumn(), &QAbstractItemModel::modelReset);
        QSignalSpy resets1(s->secondColumn(), &QAbstractItemModel::modelReset);
        QSignalSpy changed0(s->firstColumn(), &QAbstractItemModel::dataChanged);
        QSignalSpy changed1(s->secondColumn(), &QAbstractItemModel::dataChanged);
        // The content fades only when its view changes, never on a reload.
        QSignalSpy fades(s, &DownloadsScreenState::viewKeyChanged);
        services()->downloadDatabase()->updateDownload(DownloadKey::title(8),
                                                       {{"progress", 0.6}, {"downloaded_bytes", 700000000}});
        const int reloads = s->reloadCount();
        Q_EMIT services()->downloadManager()->changed();
        QTRY_VERIFY(s->reloadCount() > reloads);
        QCOMPARE(resets0.count() + resets1.count(), 0);
        QCOMPARE(fades.count(), 0);
        QCOMPARE(changed0.count() + changed1.count(), 1);
        const auto args = changed0.isEmpty() ? changed1.first() : changed0.first();
        QCOMPARE(args.at(0).toModelIndex().row(), args.at(1).toModelIndex().row());
        // The changed card is made anew from its row; the others are kept as they were.
        DownloadGroupsModel *column = changed0.isEmpty() ? s->secondColumn() : s->firstColumn();
        const QVariantMap card = column->rowAt(args.at(0).toModelIndex().row()).card;
        QCOMPARE(card.value("row").toMap().value("progress").toDouble(), 0.6);
    }

    void artworkOncePerTitle()
    {
        // A title, a series (two episodes), an episode without its series id, and an id the
        // server does not know.
        seed({{"title", 3, "اینسپشن", "completed", 0, 1, 1000},
              {"episode", 501, ep("دارک", 1, 1), "completed", 20, 1, 1000},
              {"episode", 502, ep("دارک", 1, 2), "completed", 20, 1, 1000},
              {"episode", 7, ep("لاست", 1, 1), "completed", 0, 1, 1000},
              {"title", 999999, "ناشناخته", "completed", 0, 1, 1000}});
        fx().server().clearRequestLog();
        openDownloads(2);
        const QStringList rows{"20", "3", "7", "999999"};
        // Never the episode's own number 7.
        QTRY_COMPARE(detailsAskedFor(rows), (QStringList{"20", "3", "999999"}));
        QTRY_VERIFY([&] {
            const auto row = screenState()->rowByKey(QStringLiteral("title:3"));
            return row && row->posterUrl.startsWith(QLatin1String("http"));
        }());
        // Reloads and reopening ask for nothing more; the failed id is not retried.
        Q_EMIT services()->downloadManager()->changed();
        leaveDownloads();
        openDownloads(2);
        QVERIFY(runQueuedCalls());
        QCOMPARE(detailsAskedFor(rows), (QStringList{"20", "3", "999999"}));
        // The series card takes its backdrop from the series, the unknown title none.
        for (const DownloadGroup &g : screenState()->groups()) {
            if (g.isSeries && g.title == QStringLiteral("دارک"))
                QVERIFY(!g.backdropUrl.isEmpty());
            if (g.isSeries && g.title == QStringLiteral("لاست"))
                QVERIFY(g.backdropUrl.isEmpty());
        }
    }

    void actionsNameTheirRow()
    {
        seed({{"title", 42, "پدرخوانده", "completed", 0, 1, 1000}, {"episode", 42, ep("دارک", 1, 1), "downloading", 20, 0.3, 1000}});
        openDownloads(2);
        QSignalSpy actions(screenState(), &DownloadsScreenState::actionRequested);
        // Cards in order: the newest row first (the episode's series card), then the title.
        QCOMPARE(screenState()->groupCount(), 2);
        click(QStringLiteral("cardMainButton"));
        QTRY_COMPARE(actions.count(), 1);
        QCOMPARE(actions.at(0).at(0).toString(), QStringLiteral("playOffline"));
        QCOMPARE(actions.at(0).at(1).toString(), QStringLiteral("title:42"));
        click(QStringLiteral("groupPauseButton"));
        QCOMPARE(actions.at(1).at(0).toString(), QStringLiteral("pauseAllInGroup"));
        QCOMPARE(actions.at(1).at(1).toString(), QStringLiteral("series|دارک"));
    }

    void offlineModeOfTheGateHasItsOwnBack()
    {
        // A fresh start: the splash offers the downloads before anything else is ready.
        QVERIFY2(app->startFreshApp(), qPrintable(app->failure()));
        auto *gate = find<AuthGateState>(window(), QStringLiteral("authGateState"));
        QVERIFY(gate);
        QCOMPARE(gate->view(), AuthGateState::View::Splash);
        gate->openDownloads();
        QTRY_VERIFY(screenState());
        QTRY_VERIFY(!screenState()->loading());
        QCOMPARE(screenItem()->property("ownBack").toBool(), true);
        // Nothing is pushed: the screen is not covered.
        QVERIFY(!screenState()->covered());
        QCOMPARE(screenState()->view(), QStringLiteral("empty"));
        click(QStringLiteral("appBarBack"), screenItem());
        QTRY_VERIFY(gate->view() != AuthGateState::View::OfflineDownloads);
        QTRY_VERIFY(!screenState());
    }

    void shots()
    {
        seedShowcase();
        openDownloads(0);
        const QStringList showcase{"20", "3", "4", "5", "6", "7", "8"};
        QTRY_COMPARE(detailsAskedFor(showcase), showcase);
        QTRY_VERIFY(artworkSettled());
        shot(QStringLiteral("tab0-states"));
        screenState()->selectTab(1);
        shot(QStringLiteral("tab1-summary"));
        screenState()->selectTab(2);
        screenState()->toggleExpanded(seriesKey());
        shot(QStringLiteral("series-expanded-list"));
        // Searched down to the series, so that its open panel shows whole.
        screenState()->toggleSearch();
        screenState()->setQuery(QStringLiteral("دارک"));
        shot(QStringLiteral("series-expanded"));
        screenState()->setQuery(QStringLiteral("هیچ"));
        shot(QStringLiteral("search-open"));
        screenState()->closeSearch();
        leaveDownloads();

        // Each tab's empty view and the no-result view, without rows.
        for (const QVariant &row : services()->downloadDatabase()->getAllDownloads())
            services()->downloadDatabase()->deleteDownload(DownloadKey::fromRow(row.toMap()));
        for (int tab = 0; tab < 3; ++tab) {
            openDownloads(tab);
            shot(QStringLiteral("empty-tab%1").arg(tab));
            leaveDownloads();
        }
        openDownloads(2);
        screenState()->toggleSearch();
        screenState()->setQuery(QStringLiteral(" دارک "));
        shot(QStringLiteral("no-result"));
        leaveDownloads();
    }

    void shotsOfARunningDownload()
    {
        DevServerFixture &server = fx();
        if (!server.hasSampleMedia())
            QSKIP("sample clips missing (scripts/make-sample-media.sh)");
        DownloadManager *engine = services()->downloadManager();
        const QString url = server.mediaUrl(QStringLiteral("feature.mp4")) + QStringLiteral("?rate=262144");
        QCOMPARE(QCoro::waitFor(engine->startDownload(url, DownloadKey::title(3), QString(), QStringLiteral("720p"), 0,
                                                      QStringLiteral("اینسپشن"))),
                 StartResult::Started);
        openDownloads(0);
        const auto progress = [this] {
            const auto row = screenState()->rowByKey(QStringLiteral("title:3"));
            return row ? row->columns.value("downloaded_bytes").toLongLong() : 0;
        };
        QTRY_VERIFY(progress() > 0);
        QTRY_VERIFY(imagesSettled(screenItem()));
        // Still between two of the download's reports.
        shot(QStringLiteral("running-1"));
        // The second picture once the bar has visibly moved: a quarter of a second at the served rate.
        const qint64 first = progress();
        QTRY_VERIFY(progress() >= first + 65536);
        shot(QStringLiteral("running-2"));
        QVERIFY(QCoro::waitFor(engine->pauseDownload(DownloadKey::title(3))));
    }
};

QTEST_MAIN(TestDownloadsScreen)
#include "test_downloads_screen.moc"
