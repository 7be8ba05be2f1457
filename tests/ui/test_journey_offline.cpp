// Journey: offline. Two episodes of a series are downloaded through the watch page's link
// picker (the engine against the dev server), the app is closed, the dev server stopped, and
// the next start (its home answer forgotten) offers the downloads from the splash's error
// state: the first episode plays from its file and "next" plays the second downloaded one.
#include "data/catalogue/app_bootstrap.h"
#include "foundation/credential_store.h"
#include "foundation/preferences.h"
#include "journey_support.h"

#include <QDir>
#include <QTest>

using namespace nivra::test;
using namespace nivra::test::journey;

class TestJourneyOffline : public QObject
{
    Q_OBJECT

    std::unique_ptr<DevServerFixture> m_fx;
    QByteArray m_previousOrigin;

    // The episode tiles of the first series card, opened.
    static QList<QQuickItem *> episodeTiles(QQuickWindow *w)
    {
        QList<QQuickItem *> tiles;
        for (QQuickItem *tile : itemsNamed(w->contentItem(), QStringLiteral("episodeTile"))) {
            if (isShown(tile))
                tiles << tile;
        }
        return tiles;
    }
    static bool allComplete(QQuickWindow *w, int count)
    {
        const auto tiles = episodeTiles(w);
        if (tiles.size() != count)
            return false;
        for (QQuickItem *tile : tiles) {
            if (textOf(shown(tile, QStringLiteral("episodeStatusWord"))) != QStringLiteral("کامل"))
                return false;
        }
        return true;
    }

private Q_SLOTS:
    void initTestCase()
    {
        initUiTests();
        m_previousOrigin = qgetenv("NIVRA_SERVER_ORIGIN");
        // The episode clip of the journeys: the sample one is smaller than any real episode,
        // and the download engine takes a file that small for an error page.
        QString why;
        m_fx = journeyServer(&why);
        if (!m_fx)
            QSKIP(qPrintable(why));
        QVERIFY(m_fx->isListening());
    }
    void cleanupTestCase()
    {
        m_fx.reset();
        qputenv("NIVRA_SERVER_ORIGIN", m_previousOrigin);
    }

    void downloadQuitAndWatchWithoutTheServer()
    {
        Shots shots(QStringLiteral("5-offline"));
        TempDir root;
        MemoryCredentialStore credentials;
        {
            AppHarness app(root.path(), &credentials);
            QVERIFY(app.start());
            QQuickWindow *w = app.window();
            QVERIFY(signInThroughTheForms(w, shots, QStringLiteral("demo"), QStringLiteral("nivra-demo-2024")));
            QVERIFY(!openBestSeriesEpisodes(w, shots).isEmpty());

            // The first download asks for a folder once.
            QVERIFY(pickFirstLink(w, shots, 0, true));
            QQuickItem *folder = waitShown(w, QStringLiteral("confirmButton"));
            QVERIFY(folder);
            shots.take(w, QStringLiteral("download-folder-sheet"));
            click(w, folder);
            QQuickItem *toast = waitShown(w, QStringLiteral("toastChip"));
            QVERIFY(toast);
            shots.take(w, QStringLiteral("download-started"));
            QTRY_VERIFY(!shown(w->contentItem(), QStringLiteral("linkPickerSheet")));
            QVERIFY(pickFirstLink(w, shots, 1, true));
            toast = waitShown(w, QStringLiteral("toastChip"));
            QVERIFY(toast);
            // "Go to downloads" from the toast, then the series' episodes, both complete.
            click(w, toast);
            QVERIFY(waitShown(w, QStringLiteral("downloadsScreen")));
            shots.take(w, QStringLiteral("downloads-running"));
            // The finished ones are under "دانلود شده"; the series' card shows there once both are.
            QQuickItem *doneTab = waitShown(w, QStringLiteral("downloadsTab1"));
            QVERIFY(doneTab);
            click(w, doneTab);
            QQuickItem *toggle = waitShown(w, QStringLiteral("seriesToggle"), 60000);
            QVERIFY(toggle);
            click(w, toggle);
            if (!QTest::qWaitFor([w] { return allComplete(w, 2); }, 60000)) {
                shots.take(w, QStringLiteral("failed-downloads"));
                for (QQuickItem *tile : episodeTiles(w))
                    qInfo() << "TILE" << textOf(shown(tile, QStringLiteral("episodeStatusWord")));
                QFAIL("the downloads do not show complete");
            }
            shots.take(w, QStringLiteral("downloads-complete"));

            w->close();
            QTRY_VERIFY_WITH_TIMEOUT(!w->isVisible(), 15000);
        }

        // The home answer of the first run is forgotten, as on a machine where the home tab
        // never loaded: the gate then has nothing to show but the way to the downloads. (With
        // the answer kept, the app opens its tabs from it, and the downloads screen is reached
        // only from the profile tab.)
        {
            Preferences prefs(QDir(root.path(QStringLiteral("data"))).filePath(QStringLiteral("preferences.json")));
            prefs.removeAll({QStringLiteral("nivra_home_cache"), QStringLiteral("nivra_home_cache_ts"), QStringLiteral("nivra_was_ever_loaded")});
        }

        // The server is gone; the app still points at it.
        const QByteArray origin = m_fx->origin().toUtf8();
        m_fx.reset();
        qputenv("NIVRA_SERVER_ORIGIN", origin);

        AppHarness app(root.path(), &credentials);
        QVERIFY(app.start());
        QQuickWindow *w = app.window();
        QQuickItem *downloads = waitShown(w, QStringLiteral("splashDownloads"), 60000);
        if (!downloads)
            shots.take(w, QStringLiteral("failed-no-offline-way"));
        QVERIFY(downloads);
        shots.take(w, QStringLiteral("splash-offline"));
        click(w, downloads);
        QVERIFY(waitShown(w, QStringLiteral("downloadsScreen")));
        QQuickItem *doneTab = waitShown(w, QStringLiteral("downloadsTab1"));
        QVERIFY(doneTab);
        click(w, doneTab);
        QQuickItem *toggle = waitShown(w, QStringLiteral("seriesToggle"));
        QVERIFY(toggle);
        // The open series stay open while the program runs, and this test process ran the
        // app before: open the episodes only when they are not open yet.
        QQuickItem *card = toggle;
        while (card && !card->property("expanded").isValid())
            card = card->parentItem();
        QVERIFY(card);
        if (!card->property("expanded").toBool())
            click(w, toggle);
        QTRY_VERIFY(card->property("expanded").toBool());
        QTRY_VERIFY(allComplete(w, 2));
        // The chevron has turned to point up: the panel stands open as the user sees it.
        QQuickItem *chevron = toggle->childItems().value(0);
        QVERIFY(chevron);
        QTRY_COMPARE(chevron->rotation(), 180.0);
        shots.take(w, QStringLiteral("offline-downloads"));

        // The first episode from its file.
        QQuickItem *play = shown(episodeTiles(w).constFirst(), QStringLiteral("episodeMainButton"));
        QVERIFY(play);
        click(w, play);
        QObject *state = waitPlaying(w, shots, QStringLiteral("playerResumeRestart"), 500);
        QVERIFY(state);
        const QString firstBadge = state->property("episodeBadge").toString();
        shots.take(w, QStringLiteral("first-episode-from-file"));

        // "Next" plays the second downloaded episode.
        QQuickItem *video = waitShown(w, QStringLiteral("playerVideoGestures"));
        QVERIFY(video);
        hover(w, video);
        QQuickItem *next = waitShown(w, QStringLiteral("playerNextEpisode"));
        QVERIFY(next);
        shots.take(w, QStringLiteral("controls-with-next"));
        click(w, next);
        QTRY_VERIFY_WITH_TIMEOUT(state->property("episodeBadge").toString() != firstBadge, 15000);
        QVERIFY(waitPlaying(w, shots, QStringLiteral("playerResumeRestart"), 500));
        shots.take(w, QStringLiteral("second-episode-from-file"));
        qInfo().noquote() << "episodes" << firstBadge << "then" << state->property("episodeBadge").toString();
    }
};

QTEST_MAIN(TestJourneyOffline)
#include "test_journey_offline.moc"
