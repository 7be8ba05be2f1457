#include "presentation/kit/backdrop_expand_hover.h"
#include "ui_test_support.h"

#include <QTest>

using namespace nivra::test;

// The app's widened poster cards against the dev server: the description of a title is asked
// for once in the process, even when that one request fails.
class TestKitDevServer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { initUiTests(); }

    void oneDetailsRequestPerTitle()
    {
        DevServerFixture fx;
        QVERIFY(fx.isListening());
        AppHarness app;
        QVERIFY(app.start());
        auto *summary = HoverSummary::instance();
        summary->reset();

        devserver::Fault refuse;
        refuse.answer = devserver::Fault::Answer::ErrorEnvelope;
        refuse.times = 1;
        fx.server().setFault(QStringLiteral("get_movie_details"), refuse);
        fx.server().clearRequestLog();

        const QVariantMap failing{{QStringLiteral("id"), 1}, {QStringLiteral("title"), QStringLiteral("Silent River")}};
        await(summary->fetchIfNeeded(failing));
        QCOMPARE(fx.server().requestCount(QStringLiteral("get_movie_details")), 1);
        QCOMPARE(summary->of(failing), QString());
        await(summary->fetchIfNeeded(failing)); // not asked again after the failure
        QCOMPARE(fx.server().requestCount(QStringLiteral("get_movie_details")), 1);

        const QVariantMap other{{QStringLiteral("id"), 4}, {QStringLiteral("title"), QStringLiteral("series")}};
        await(summary->fetchIfNeeded(other));
        await(summary->fetchIfNeeded(other));
        QCOMPARE(fx.server().requestCount(QStringLiteral("get_movie_details")), 2);
        QVERIFY(!summary->of(other).isEmpty());
        summary->reset();
    }
};

QTEST_MAIN(TestKitDevServer)
#include "test_kit_devserver.moc"
