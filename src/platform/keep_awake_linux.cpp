#include "keep_awake.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QObject>

#include <optional>

Q_LOGGING_CATEGORY(lcKeepAwake, "nivra.platform")

namespace {

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kInterface = QStringLiteral("org.freedesktop.ScreenSaver");

// The desktop's screen-saver inhibit over the session bus. Calls are asynchronous so that a
// slow or missing service never holds up the GUI thread; a release that comes while the
// inhibit is still on its way takes the inhibit back as soon as its cookie arrives.
class LinuxKeepAwake : public KeepAwake
{
public:
    ~LinuxKeepAwake() override
    {
        if (m_cookie)
            sendUnInhibit(*m_cookie);
    }

    void acquire(const QString &reason) override
    {
        m_wanted = true;
        if (m_cookie || m_pending)
            return;
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            qCDebug(lcKeepAwake) << "keep-awake: no session bus";
            return;
        }
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Inhibit"));
        const QString app = QGuiApplication::applicationName().isEmpty() ? QStringLiteral("Nivra") : QGuiApplication::applicationName();
        call << app << reason;
        m_pending = true;
        auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), &m_context);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &m_context, [this](QDBusPendingCallWatcher *w) {
            w->deleteLater();
            m_pending = false;
            const QDBusPendingReply<uint> reply = *w;
            if (reply.isError()) {
                qCDebug(lcKeepAwake).noquote() << "keep-awake: the screen saver refused:" << reply.error().name();
                return;
            }
            if (m_wanted)
                m_cookie = reply.value();
            else
                sendUnInhibit(reply.value());
        });
    }

    void release() override
    {
        m_wanted = false;
        if (m_cookie)
            sendUnInhibit(*std::exchange(m_cookie, std::nullopt));
    }

    bool isHeld() const override { return m_wanted; }

private:
    static void sendUnInhibit(uint cookie)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("UnInhibit"));
        call << cookie;
        QDBusConnection::sessionBus().call(call, QDBus::NoBlock);
    }

    QObject m_context;
    bool m_wanted = false;
    bool m_pending = false;
    std::optional<uint> m_cookie;
};

} // namespace

std::unique_ptr<KeepAwake> KeepAwake::createSystem()
{
    return std::make_unique<LinuxKeepAwake>();
}
