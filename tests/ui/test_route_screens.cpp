// Every route of the route table opens a screen that loads: a built route its own QML type of
// the Nivra module, a route marked not built the placeholder page naming it. A screen name
// that is misspelt or a type that is missing fails here instead of showing a placeholder in
// the app. The sign-in gate's downloads view follows the same mark.
#include "data/models/route_args.h"
#include "features/auth/presentation/auth_gate_state.h"
#include "foundation/credential_store.h"
#include "presentation/navigation/route_table.h"
#include "fake_clock.h"
#include "ui_test_support.h"

#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QSet>

using namespace nivra::test;

namespace {

Movie sampleMovie()
{
    Movie m;
    m.id = 12;
    m.title = QStringLiteral("فیلم نمونه");
    return m;
}

// An argument that makes the route build a screen with as many settings as it takes, so the
// screen (or the placeholder) is checked against every setting the table hands over.
QVariant sampleArgument(const QString &route)
{
    if (route == QLatin1String("/movie"))
        return QVariant::fromValue(MovieDetailsFocusArgs{sampleMovie(), 501, 777});
    if (route == QLatin1String("/watch"))
        return QVariant::fromValue(sampleMovie());
    if (route == QLatin1String("/reels"))
        return QVariant::fromValue(ReelsOpenTarget{55, 9, 3});
    if (route == QLatin1String("/filtered-movies"))
        return QVariantMap{{QStringLiteral("filterType"), QStringLiteral("country")},
                           {QStringLiteral("filterValue"), QStringLiteral("iran")},
                           {QStringLiteral("persianLabel"), QStringLiteral("ایران")}};
    if (route == QLatin1String("/all-movies"))
        return QStringLiteral("top-rated");
    if (route == QLatin1String("/create-playlist"))
        return true;
    if (route == QLatin1String("/player"))
        return QVariantMap{{QStringLiteral("movie"), QVariant::fromValue(sampleMovie())}};
    return 3; // an id for the routes that read one; ignored by the rest
}

} // namespace

class TestRouteScreens : public QObject
{
    Q_OBJECT

    FakeClock m_clock; // holds the splash, so the gate stays where the test puts it
    TempDir m_tmp;
    std::unique_ptr<AppRuntime> m_runtime;

private Q_SLOTS:
    void initTestCase()
    {
        initUiTests();
        AppRuntime::Options options;
        options.services.paths = AppPaths::under(m_tmp.path());
        options.services.clock = &m_clock;
        options.services.credentialStoreFactory = [] { return std::make_unique<MemoryCredentialStore>(true); };
        m_runtime = std::make_unique<AppRuntime>(std::move(options));
        QVERIFY(QCoro::waitFor(m_runtime->start()));
    }

    void cleanupTestCase() { m_runtime.reset(); }

    void tableRowsAreWellFormed()
    {
        const auto &routes = RouteTable::routes();
        QVERIFY(!routes.empty());
        QSet<QString> names;
        for (const RouteTable::Route &r : routes) {
            QVERIFY2(r.name.startsWith(QLatin1Char('/')), qPrintable(r.name));
            QVERIFY2(!names.contains(r.name), qPrintable(QStringLiteral("twice: ") + r.name));
            names.insert(r.name);
            // A built route names its screen; a route marked not built names none.
            QCOMPARE(r.screen.isEmpty(), !r.built);
            QCOMPARE(RouteTable::route(r.name)->built, r.built);
        }
        QVERIFY(!RouteTable::route(QStringLiteral("/nope")));
    }

    void everyRouteLoadsItsScreen_data()
    {
        QTest::addColumn<QString>("name");
        for (const RouteTable::Route &r : RouteTable::routes())
            QTest::newRow(qPrintable(r.name)) << r.name;
    }

    void everyRouteLoadsItsScreen()
    {
        QFETCH(QString, name);
        const auto route = RouteTable::route(name);
        QVERIFY(route);
        const QVariant argument = sampleArgument(name);
        const auto screen = RouteTable::build(name, argument);
        QVERIFY(screen);
        QVERIFY2(!screen->source.isEmpty(), "the sample argument builds no screen");
        QCOMPARE(screen->source,
                 route->built ? RouteTable::screenSource(route->screen) : RouteTable::placeholderSource());

        const QVariantMap fromQml = RouteTableQml().build(name, argument);
        QCOMPARE(fromQml.value(QStringLiteral("built")).toBool(), route->built);
        QCOMPARE(fromQml.value(QStringLiteral("source")).toUrl(), screen->source);

        // Loaded and created the way the overlay does it: in the app's engine, with the
        // table's settings as initial properties.
        QQmlComponent component(m_runtime->engine(), screen->source);
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        std::unique_ptr<QObject> object(component.createWithInitialProperties(screen->properties));
        QVERIFY2(object, qPrintable(component.errorString()));
        QVERIFY2(component.errors().isEmpty(), qPrintable(component.errorString()));
        auto *item = qobject_cast<QQuickItem *>(object.get());
        QVERIFY(item);
        item->setParentItem(m_runtime->window()->contentItem());
        if (route->built) {
            QVERIFY(item->objectName() != QLatin1String("routePlaceholder"));
        } else {
            QCOMPARE(item->objectName(), QStringLiteral("routePlaceholder"));
            QCOMPARE(item->property("routeName").toString(), name);
        }
        for (auto it = screen->properties.cbegin(); it != screen->properties.cend(); ++it)
            QVERIFY2(item->property(it.key().toUtf8().constData()).isValid(), qPrintable(it.key()));
    }

    // The check above must catch a screen that does not exist and a setting a screen lacks.
    void aMissingScreenOrSettingIsAnError()
    {
        QQmlComponent missing(m_runtime->engine(), RouteTable::screenSource(QStringLiteral("SettingScreen")));
        QVERIFY(missing.isError());

        QQmlComponent placeholder(m_runtime->engine(), RouteTable::placeholderSource());
        QVERIFY2(placeholder.isReady(), qPrintable(placeholder.errorString()));
        std::unique_ptr<QObject> object(
            placeholder.createWithInitialProperties({{QStringLiteral("noSuchSetting"), 1}}));
        QVERIFY(!placeholder.errors().isEmpty());
    }

    void gateDownloadsFollowTheRouteMark()
    {
        auto *gate = find<AuthGateState>(m_runtime->window(), QStringLiteral("authGateState"));
        QVERIFY(gate);
        QCOMPARE(gate->view(), AuthGateState::View::Splash);
        gate->openDownloads();
        QCOMPARE(gate->view(), AuthGateState::View::OfflineDownloads);

        auto *loader = find<QQuickItem>(m_runtime->window(), QStringLiteral("offlineDownloadsLoader"));
        QVERIFY(loader);
        QTRY_VERIFY(loader->property("item").value<QObject *>());
        QCOMPARE(loader->property("status").toInt(), 1); // Loader.Ready
        auto *page = loader->property("item").value<QQuickItem *>();
        QVERIFY(page);
        const auto route = RouteTable::route(QStringLiteral("/downloads"));
        QVERIFY(route);
        if (route->built) {
            QCOMPARE(loader->property("source").toUrl(), RouteTable::screenSource(route->screen));
        } else {
            QCOMPARE(page->objectName(), QStringLiteral("gatePlaceholder"));
            // The stand-in keeps the way back to the splash.
            QVERIFY(QMetaObject::invokeMethod(page, "back"));
            QCOMPARE(gate->view(), AuthGateState::View::Splash);
        }
    }
};

QTEST_MAIN(TestRouteScreens)
#include "test_route_screens.moc"
