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
        // An inhibit still on its way is taken back when its cookie arrives (the state
        // outlives this object for that).
        m_state->wanted = false;
        if (m_state->cookie)
            sendUnInhibit(*m_state->cookie);
    }

    void acquire(const QString &reason) override
    {
        m_state->wanted = true;
        if (m_state->cookie || m_state->pending)
            return;
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            qCDebug(lcKeepAwake) << "keep-awake: no session bus";
            return;
        }
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Inhibit"));
        const QString app = QGuiApplication::applicationName().isEmpty() ? QStringLiteral("Nivra") : QGuiApplication::applicationName();
        call << app << reason;
        m_state->pending = true;
        auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [state = m_state](QDBusPendingCallWatcher *w) {
            w->deleteLater();
            state->pending = false;
            const QDBusPendingReply<uint> reply = *w;
            if (reply.isError()) {
                qCDebug(lcKeepAwake).noquote() << "keep-awake: the screen saver refused:" << reply.error().name();
                return;
            }
            if (state->wanted)
                state->cookie = reply.value();
            else
                sendUnInhibit(reply.value());
        });
    }

    void release() override
    {
        m_state->wanted = false;
        if (m_state->cookie)
            sendUnInhibit(*std::exchange(m_state->cookie, std::nullopt));
    }

    bool isHeld() const override { return m_state->wanted; }

private:
    struct State
    {
        bool wanted = false;
        bool pending = false;
        std::optional<uint> cookie;
    };

    static void sendUnInhibit(uint cookie)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("UnInhibit"));
        call << cookie;
        QDBusConnection::sessionBus().call(call, QDBus::NoBlock);
    }

    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace

std::unique_ptr<KeepAwake> KeepAwake::createSystem()
{
    return std::make_unique<LinuxKeepAwake>();
}
