// The media module stays out of a process that only shows the home tab: after the first frame
// it is still not asked for, and it loads as soon as the user switches to another tab.
#include "runtime/app_runtime.h"
#include "presentation/media/media_module.h"
#include "presentation/navigation/navigation_provider.h"
#include "presentation/shell/app_state.h"
#include "ui_test_support.h"

#include <QTest>

using namespace nivra::test;

class TestMediaModuleOnLeave : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { initUiTests(); }

    void loadsWhenTheUserLeavesTheHomeTab()
    {
        AppHarness app;
        bool shown = false;
        MediaModule::State afterFrame = MediaModule::State::Ready;
        // Queued: after start-up's own reaction to the frame.
        connect(app.runtime(), &AppRuntime::firstFrameShown, this, [&] {
            afterFrame = MediaModule::instance()->state();
            shown = true;
        }, Qt::QueuedConnection);
        QVERIFY(app.start());
        QTRY_VERIFY(shown);
        QCOMPARE(afterFrame, MediaModule::State::Idle);
        NavigationProvider *nav = app.runtime()->state()->navigation();
        QCOMPARE(nav->currentIndex(), 0);
        QCOMPARE(nav->depth(), 0);
        QCOMPARE(MediaModule::instance()->state(), MediaModule::State::Idle);

        nav->jumpToTab(2);
        QVERIFY(MediaModule::instance()->state() != MediaModule::State::Idle);
        QTRY_VERIFY_WITH_TIMEOUT(MediaModule::instance()->isFinished(), 30000);
        QVERIFY2(MediaModule::instance()->isReady(), qPrintable(MediaModule::instance()->errorString()));
    }
};

QTEST_MAIN(TestMediaModuleOnLeave)
#include "test_media_module_on_leave.moc"
