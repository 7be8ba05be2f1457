// The Linux keep-awake lock against a screen saver on a private session bus.
#include "platform/keep_awake.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QTest>

// Puts a recording screen saver on a D-Bus daemon started for the test and lets the system
// KeepAwake lock talk to it. The saver notes each call as text in arrival order, and the tests
// compare that list with the holds they took and released. The calls arrive through the event
// loop, so the tests wait for the list to grow instead of reading it at once.
class FakeScreenSaver : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    QStringList calls;

public Q_SLOTS:
    uint Inhibit(const QString &application, const QString &reason)
    {
        // The cookie is raised before it is returned, so the first hold gets 41.
        calls.append(QStringLiteral("Inhibit %1: %2").arg(application, reason));
        return ++m_cookie;
    }
    void UnInhibit(uint cookie) { calls.append(QStringLiteral("UnInhibit %1").arg(cookie)); }

private:
    uint m_cookie = 40;
};

class TestKeepAwake : public QObject
{
    Q_OBJECT

    QProcess m_bus;
    FakeScreenSaver m_saver;

private Q_SLOTS:
    void initTestCase()
    {
        // A bus of our own, so the test never reaches the desktop's real screen saver.
        m_bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (!m_bus.waitForStarted(5000))
            QSKIP("dbus-daemon is not available");
        // The daemon writes its address as one line on standard output once it is ready.
        QTRY_VERIFY(m_bus.canReadLine());
        const QByteArray address = m_bus.readLine().trimmed();
        // Must come before the first sessionBus() call, because Qt connects at that point and
        // keeps the connection.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        QDBusConnection bus = QDBusConnection::sessionBus();
        QVERIFY(bus.isConnected());
        // The object is registered before the name, so a caller that finds the service also finds
        // the object.
        QVERIFY(bus.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &m_saver, QDBusConnection::ExportAllSlots));
        QVERIFY(bus.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
    }

    void cleanupTestCase()
    {
        // Nothing is running if the daemon could not be started.
        if (m_bus.state() != QProcess::NotRunning) {
            m_bus.terminate();
            m_bus.waitForFinished(3000);
        }
    }

    // Clears the calls but not the cookie, which goes on counting through the tests.
    void init() { m_saver.calls.clear(); }

    void inhibitAndRelease()
    {
        auto lock = KeepAwake::createSystem();
        lock->acquire(QStringLiteral("Playing a video"));
        // A second acquire while held must not reach the saver, so one call is expected.
        lock->acquire(QStringLiteral("Playing a video"));
        QVERIFY(lock->isHeld());
        QTRY_COMPARE(m_saver.calls.size(), 1);
        QVERIFY(m_saver.calls.at(0).endsWith(QStringLiteral(": Playing a video")));
        lock->release();
        QVERIFY(!lock->isHeld());
        QTRY_COMPARE(m_saver.calls.size(), 2);
        // 41 is right because this test is the first to take a hold.
        QCOMPARE(m_saver.calls.at(1), QStringLiteral("UnInhibit 41"));
        lock->release();
        // The saver sees calls in the order they were made: the next one after a second
        // release must be the next hold's, not an UnInhibit.
        lock->acquire(QStringLiteral("Playing again"));
        QTRY_COMPARE(m_saver.calls.size(), 3);
        QVERIFY(m_saver.calls.at(2).endsWith(QStringLiteral(": Playing again")));
        lock->release();
        QTRY_COMPARE(m_saver.calls.size(), 4);
    }

    void releaseBeforeTheCookieArrives()
    {
        auto lock = KeepAwake::createSystem();
        lock->acquire(QStringLiteral("Playing a video"));
        lock->release();
        // The release comes before the event loop could deliver the cookie, so the UnInhibit has
        // to follow once the reply is there. Dropping it would leave the screen inhibited.
        QTRY_COMPARE(m_saver.calls.size(), 2);
        QVERIFY(m_saver.calls.at(0).startsWith(QStringLiteral("Inhibit")));
        QVERIFY(m_saver.calls.at(1).startsWith(QStringLiteral("UnInhibit")));
    }

    void destroyedWhileHeld()
    {
        {
            auto lock = KeepAwake::createSystem();
            lock->acquire(QStringLiteral("Playing a video"));
            QTRY_COMPARE(m_saver.calls.size(), 1);
        }
        // Destroying a held lock must release it as well.
        QTRY_COMPARE(m_saver.calls.size(), 2);
        QVERIFY(m_saver.calls.at(1).startsWith(QStringLiteral("UnInhibit")));
    }
};

QTEST_MAIN(TestKeepAwake)
#include "test_keep_awake.moc"
