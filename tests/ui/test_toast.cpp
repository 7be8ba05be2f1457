// Toasts: one at a time, replacement without exit, the chip rule, swipe and tap, each kind's look.
#include "presentation/kit/app_toast.h"
#include "fake_clock.h"
#include "ui_test_support.h"

#include <QQmlExpression>
#include <QSignalSpy>
#include <QTest>

using namespace nivra::test;

class TestToast : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { initUiTests(); }

    void init()
    {
        m_clock = std::make_unique<FakeClock>();
        m_toast = std::make_unique<AppToast>(m_clock.get());
    }
    void cleanup()
    {
        m_toast.reset();
        m_clock.reset();
    }

    void look_data()
    {
        QTest::addColumn<AppToast::ToastType>("type");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<int>("glyph");
        QTest::newRow("success") << AppToast::ToastType::Success << QColor(0xFF34D058U) << 0xE3D8;
        QTest::newRow("error") << AppToast::ToastType::Error << QColor(0xFFFF453AU) << 0xE717;
        QTest::newRow("info") << AppToast::ToastType::Info << QColor(0xFF29A9EBU) << 0xEA4F;
    }
    void look()
    {
        QFETCH(AppToast::ToastType, type);
        QFETCH(QColor, color);
        QFETCH(int, glyph);
        m_toast->show(QStringLiteral("پیام"), {}, 1000, {}, type);
        QCOMPARE(m_toast->color(), color);
        QCOMPARE(m_toast->glyph(), glyph);
    }

    void durations()
    {
        m_toast->success(QStringLiteral("ذخیره شد"));
        m_clock->advance(2999);
        QVERIFY(!m_toast->leaving());
        m_clock->advance(1);
        QVERIFY(m_toast->leaving());

        m_toast->error(QStringLiteral("خطا"));
        QVERIFY(!m_toast->leaving());
        m_clock->advance(3999);
        QVERIFY(!m_toast->leaving());
        m_clock->advance(1);
        QVERIFY(m_toast->leaving());

        m_toast->info(QStringLiteral("اطلاع"), 5000);
        m_clock->advance(4999);
        QVERIFY(!m_toast->leaving());
        m_clock->advance(1);
        QVERIFY(m_toast->leaving());
    }

    void newToastReplacesTheShownOneAtOnce()
    {
        m_toast->success(QStringLiteral("اول"));
        const int first = m_toast->serial();
        m_clock->advance(2000);
        m_toast->error(QStringLiteral("دوم"));
        QVERIFY(m_toast->active());
        QVERIFY(!m_toast->leaving());
        QCOMPARE(m_toast->message(), QStringLiteral("دوم"));
        QVERIFY(m_toast->serial() != first);
        // The first toast's timer is gone: 3 s after it started nothing leaves.
        m_clock->advance(1500);
        QVERIFY(!m_toast->leaving());
        // A late end of the first one's exit does not remove the second.
        m_toast->exitFinished(first);
        QVERIFY(m_toast->active());
    }

    void replacesOneThatIsLeaving()
    {
        m_toast->info(QStringLiteral("اول"));
        m_toast->dismiss();
        QVERIFY(m_toast->leaving());
        m_toast->info(QStringLiteral("دوم"));
        QVERIFY(!m_toast->leaving());
        QCOMPARE(m_toast->message(), QStringLiteral("دوم"));
    }

    void chipRule_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("withAction");
        QTest::addColumn<bool>("chip");
        QTest::newRow("label and action") << QStringLiteral("مشاهده") << true << true;
        QTest::newRow("label only") << QStringLiteral("مشاهده") << false << false;
        QTest::newRow("action only") << QString() << true << false;
    }
    void chipRule()
    {
        QFETCH(QString, label);
        QFETCH(bool, withAction);
        QFETCH(bool, chip);
        m_toast->success(QStringLiteral("ذخیره شد"), label, withAction ? std::function<void()>([] {}) : nullptr);
        QCOMPARE(m_toast->showsChip(), chip);
    }

    void chipTapClosesAndRunsTheActionOnceAfterwards()
    {
        int runs = 0;
        m_toast->success(QStringLiteral("ذخیره شد"), QStringLiteral("مشاهده"), [&] { ++runs; });
        m_toast->tapAction();
        QVERIFY(m_toast->leaving());
        QCOMPARE(runs, 0); // not in the same frame
        m_toast->tapAction(); // a second tap on the leaving card does nothing
        QTRY_COMPARE(runs, 1);
        // A run the second tap queued would come before this point.
        QVERIFY(runQueuedCalls());
        QCOMPARE(runs, 1);
        m_toast->exitFinished(m_toast->serial());
        QVERIFY(!m_toast->active());
    }

    void swipe_data()
    {
        QTest::addColumn<double>("speed");
        QTest::addColumn<bool>("closes");
        QTest::newRow("fast down") << 260.0 << true;
        QTest::newRow("slow down") << 150.0 << false;
        QTest::newRow("up") << -900.0 << false;
    }
    void swipe()
    {
        QFETCH(double, speed);
        QFETCH(bool, closes);
        m_toast->error(QStringLiteral("خطا"));
        m_toast->swipeEnded(speed);
        QCOMPARE(m_toast->leaving(), closes);
        if (closes) {
            // Its time does not start a second exit: the one begun ends, and nothing follows.
            QList<bool> leaving;
            connect(m_toast.get(), &AppToast::leavingChanged, this, [&] { leaving << m_toast->leaving(); });
            m_clock->advance(10000);
            QCOMPARE(leaving, QList<bool>{false});
            QVERIFY(!m_toast->active());
        }
    }

    // The exit ends after its length whether or not a view plays it and reports its end: the
    // overlay may be made after the exit began (the root window makes it late) or go before the
    // exit ended (its window closed), and a toast left waiting for its view stayed up for good.
    void exitEndsWithoutTheViewsReport_data()
    {
        QTest::addColumn<QString>("view");
        QTest::newRow("no view") << QStringLiteral("none");
        QTest::newRow("view made while it leaves") << QStringLiteral("late");
        QTest::newRow("view gone while it leaves") << QStringLiteral("gone");
    }
    void exitEndsWithoutTheViewsReport()
    {
        QFETCH(QString, view);
        AppToast *toast = AppToast::instance();
        toast->setClock(m_clock.get());
        std::unique_ptr<QmlScreen> screen;
        if (view == QLatin1String("gone")) {
            screen = std::make_unique<QmlScreen>(QStringLiteral("ToastOverlay"));
            QVERIFY2(screen->root(), qPrintable(screen->errors()));
        }
        toast->info(QStringLiteral("دانلود حذف شد"));
        m_clock->advance(AppToast::kInfoMs);
        QVERIFY(toast->leaving());
        if (view == QLatin1String("late")) {
            screen = std::make_unique<QmlScreen>(QStringLiteral("ToastOverlay"));
            QVERIFY2(screen->root(), qPrintable(screen->errors()));
        }
        if (view == QLatin1String("gone"))
            screen.reset();
        m_clock->advance(AppToast::kAnimationMs - 1);
        QVERIFY(toast->active());
        m_clock->advance(1);
        QVERIFY(!toast->active());
        QVERIFY(!toast->leaving());
        if (screen)
            QTRY_VERIFY(!screen->find(QStringLiteral("toastCard"))->isVisible());
        toast->setClock(nullptr);
    }

    // The toast outlives the clock it was first timed on (the services of one app, then the
    // next app's): a later toast is timed on the clock there is now.
    void timedOnTheClockThereIsNow()
    {
        auto first = std::make_unique<FakeClock>();
        AppToast toast(first.get());
        toast.info(QStringLiteral("اول"));
        first.reset();
        // The system clock now: the toast leaves and ends in real time.
        toast.info(QStringLiteral("دوم"), 50);
        QTRY_VERIFY(toast.leaving());
        QTRY_VERIFY(!toast.active());
    }

    void infoActionRunsOnTheCard()
    {
        int runs = 0;
        m_toast->info(QStringLiteral("حذف شد"), 4000, [&] { ++runs; });
        QVERIFY(!m_toast->showsChip());
        QVERIFY(m_toast->cardTappable());
        m_toast->tapAction();
        QTRY_COMPARE(runs, 1);
    }

    // The overlay draws the toast: the card slides in with the message and leaves after its time.
    void overlayShowsAndRemovesTheCard()
    {
        AppToast::instance()->setClock(m_clock.get());
        QmlScreen screen(QStringLiteral("ToastOverlay"));
        QVERIFY2(screen.root(), qPrintable(screen.errors()));
        auto *card = screen.find(QStringLiteral("toastCard"));
        QVERIFY(card);
        AppToast::instance()->error(QStringLiteral("نام کاربری یا رمز عبور اشتباه است"));
        QTRY_VERIFY(card->isVisible());
        QTRY_COMPARE(card->opacity(), 1.0);
        auto *text = screen.find(QStringLiteral("toastMessage"));
        QCOMPARE(text->property("text").toString(), QStringLiteral("نام کاربری یا رمز عبور اشتباه است"));
        QCOMPARE(text->property("maximumLineCount").toInt(), 3);
        QVERIFY(!screen.find(QStringLiteral("toastChip"))->isVisible());
        m_clock->advance(AppToast::kErrorMs);
        QTRY_VERIFY(!AppToast::instance()->active());
        QVERIFY(!card->isVisible());
        AppToast::instance()->setClock(nullptr);
    }

    // A one-line message stands centred on the icon tile: the middle of its ink lies within
    // a few pixels of the tile's middle.
    void messageCentredOnTheIcon()
    {
        AppToast::instance()->setClock(m_clock.get());
        QmlScreen screen(QStringLiteral("ToastOverlay"));
        QVERIFY2(screen.root(), qPrintable(screen.errors()));
        // The overlay fills its parent: the view's content item here.
        screen.view()->contentItem()->setSize(QSizeF(screen.view()->size()));
        QCOMPARE(screen.root()->width(), qreal(screen.view()->width()));
        auto *card = screen.find(QStringLiteral("toastCard"));
        AppToast::instance()->error(QStringLiteral("نام کاربری یا رمز عبور اشتباه است"));
        QTRY_COMPARE(card->opacity(), 1.0);
        auto *text = screen.find(QStringLiteral("toastMessage"));
        auto *icon = screen.find(QStringLiteral("toastIcon"));
        QImage shot;
        QTRY_VERIFY((shot = screen.view()->grabWindow(), qGray(shot.pixel(card->mapToScene(QPointF(4, 4)).toPoint())) < 60));
        // The message's ink: the rows of its box that hold near-white pixels.
        const QRectF box = text->mapRectToScene(QRectF(0, 0, text->width(), text->height()));
        int top = -1;
        int bottom = -1;
        for (int y = int(box.top()); y < int(box.bottom()); ++y) {
            for (int x = int(box.left()); x < int(box.right()); ++x) {
                if (qGray(shot.pixel(x, y)) > 160) {
                    if (top < 0)
                        top = y;
                    bottom = y;
                    break;
                }
            }
        }
        QVERIFY2(top >= 0, qPrintable(QStringLiteral("box %1,%2 %3x%4").arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height())));
        const qreal inkMiddle = (top + bottom + 1) / 2.0;
        const qreal tileMiddle = icon->parentItem()->mapToScene(QPointF(0, icon->parentItem()->height() / 2)).y();
        QVERIFY2(std::abs(inkMiddle - tileMiddle) <= 2.5, qPrintable(QStringLiteral("ink %1..%2, tile middle %3").arg(top).arg(bottom).arg(tileMiddle)));
        m_clock->advance(AppToast::kErrorMs);
        QTRY_VERIFY(!AppToast::instance()->active());
        AppToast::instance()->setClock(nullptr);
    }

private:
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<AppToast> m_toast;
};

QTEST_MAIN(TestToast)
#include "test_toast.moc"
