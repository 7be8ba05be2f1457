#include "credential_backend.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QLoggingCategory>

#include <QCoroSignal>

#include <memory>

Q_LOGGING_CATEGORY(lcCredentialBackend, "nivra.credentials")

namespace {

// The stores QtKeychain talks to: the Secret Service (GNOME Keyring, KeePassXC, ...) and KDE's
// wallets, by bus name and object path.
struct Candidate
{
    const char *service;
    const char *path;
};
constexpr Candidate kCandidates[] = {
    {"org.freedesktop.secrets", "/org/freedesktop/secrets"},
    {"org.kde.kwalletd6", "/modules/kwalletd6"},
    {"org.kde.kwalletd5", "/modules/kwalletd5"},
};
// Starting a store on demand (bus activation) may take a moment; a store that does not answer
// within this is as good as none for this run.
constexpr int kPingTimeoutMs = 5000;

// Answered by the bus library inside the store before the store's own code sees it, and it
// starts a store that is installed but not running yet.
QCoro::Task<bool> answers(QDBusConnection bus, Candidate candidate)
{
    QDBusMessage ping = QDBusMessage::createMethodCall(QString::fromLatin1(candidate.service),
                                                       QString::fromLatin1(candidate.path),
                                                       QStringLiteral("org.freedesktop.DBus.Peer"),
                                                       QStringLiteral("Ping"));
    auto watcher = std::make_unique<QDBusPendingCallWatcher>(bus.asyncCall(ping, kPingTimeoutMs));
    if (!watcher->isFinished())
        co_await qCoro(watcher.get(), &QDBusPendingCallWatcher::finished);
    co_return !watcher->isError();
}

} // namespace

namespace CredentialBackend {

QCoro::Task<bool> isReachable()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qCInfo(lcCredentialBackend) << "no session bus: there is no credential store to talk to";
        co_return false;
    }
    for (const Candidate &candidate : kCandidates) {
        if (co_await answers(bus, candidate))
            co_return true;
    }
    qCInfo(lcCredentialBackend) << "no credential store answers on the session bus";
    co_return false;
}

} // namespace CredentialBackend
