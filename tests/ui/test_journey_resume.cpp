// Journey: resume after a restart. An episode plays, the window is closed while it plays (the
// player saves on the way out), the app starts again on the same data and sign-in, continue
// watching offers the episode at the saved position, and "ادامه" in the resume question plays
// it from there.
#include "journey_keyring.h"
#include "journey_support.h"

#include <QTest>

using namespace nivra::test;
using namespace nivra::test::journey;

class TestJourneyResume : public QObject
{
    Q_OBJECT

    std::unique_ptr<DevServerFixture> m_fx;

    static qint64 position(QObject *state) { return playerSession(state)->property("position").toLongLong(); }

private Q_SLOTS:
    void initTestCase()
    {
        initUiTests();
        QString why;
        m_fx = journeyServer(&why);
        if (!m_fx)
            QSKIP(qPrintable(why));
        QVERIFY(m_fx->isListening());
    }
    void cleanupTestCase() { m_fx.reset(); }

    void closeWhilePlayingThenContinue()
    {
        Shots shots(QStringLiteral("3-resume"));
        TempDir root;
        const auto credentials = journeyCredentials();
        qint64 savedAt = 0;
        {
            AppHarness app(root.path(), credentials.get());
            QVERIFY(app.start());
            QQuickWindow *w = app.window();
            QVERIFY(signInThroughTheForms(w, shots, QStringLiteral("demo"), QStringLiteral("nivra-demo-2024")));
            QVERIFY(!openBestSeriesEpisodes(w, shots).isEmpty());
            QVERIFY(pickFirstLink(w, shots, 0, false));
            QObject *state = waitPlaying(w, shots);
            QVERIFY(state);
            // Two steps on: far enough in to be offered again.
            QTest::keyClick(w, Qt::Key_Right);
            QTRY_VERIFY_WITH_TIMEOUT(position(state) > 11000, 10000);
            QTest::keyClick(w, Qt::Key_Right);
            QTRY_VERIFY_WITH_TIMEOUT(position(state) > 21000, 10000);
            QTRY_VERIFY_WITH_TIMEOUT(litShare(w->grabWindow()) > 0.2, 15000);
            shots.take(w, QStringLiteral("playing-before-close"));

            // The window is closed as the window manager closes it; the player saves first.
            savedAt = position(state);
            // (QWindow::close() goes the same way: a close event the window may refuse.)
            w->close();
            QTRY_VERIFY_WITH_TIMEOUT(!w->isVisible(), 15000);
            const qint64 lastShown = position(state);
            QVERIFY(lastShown >= savedAt);
            savedAt = lastShown;
        }

        // The second start: the sign-in is restored, the home tab offers the episode.
        AppHarness app(root.path(), credentials.get());
        QVERIFY(app.start());
        QQuickWindow *w = app.window();
        QVERIFY(waitShown(w, QStringLiteral("splashPage")));
        shots.take(w, QStringLiteral("second-start-splash"));
        QQuickItem *scroll = waitShown(w, QStringLiteral("home_scroll"));
        QVERIFY(scroll);
        QVERIFY(scrollUntilShown(w, scroll, scroll, QStringLiteral("cwCard0")));
        QQuickItem *first = waitShown(w, QStringLiteral("cwCard0"), kStepTimeoutMs, scroll);
        QVERIFY(first);
        QTRY_COMPARE(first->property("episodeLabel").toString(), QStringLiteral("ف 1 · ق 1"));
        const double expected = double(savedAt) / (600.0 * 1000.0);
        QVERIFY2(qAbs(first->property("progress").toDouble() - expected) < 0.01,
                 qPrintable(QStringLiteral("progress %1, closed at %2 ms").arg(first->property("progress").toDouble()).arg(savedAt)));
        shots.take(w, QStringLiteral("continue-watching-after-restart"));
        click(w, first);

        // The resume question, and "ادامه".
        QQuickItem *resume = waitShown(w, QStringLiteral("playerResumeContinue"), 30000);
        QVERIFY(resume);
        QVERIFY(shown(w->contentItem(), QStringLiteral("playerResumeText")));
        QObject *state = waitPlaying(w, shots, QStringLiteral("playerResumeContinue"), savedAt - 4000);
        QVERIFY(state);
        QVERIFY2(position(state) < savedAt + 15000, qPrintable(QString::number(position(state))));
        shots.take(w, QStringLiteral("plays-from-saved-position"));
    }
};

QTEST_MAIN(TestJourneyResume)
#include "test_journey_resume.moc"
