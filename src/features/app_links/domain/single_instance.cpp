/*
 * Runs both ends of a small exchange over a local socket. claim() first acts as client: handOver()
 * connects, writes a greeting line and a link line, and waits for an "ok" line. If any of that
 * fails, the same object turns server through listen(). From then on accept() takes in connections
 * and readFrom() collects each one's bytes until both lines are there, answers, closes and raises
 * the signals. The client end blocks its caller with waits, while the server end runs on the event
 * loop.
 */
#include "single_instance.h"

#include "deep_link_service.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

namespace {
const QByteArray kGreeting = QByteArrayLiteral("nivra-link/1");
const QByteArray kAck = QByteArrayLiteral("ok");
constexpr int kReadTimeoutMs = 5000;

QString userName()
{
    // USER is the usual name on Unix and USERNAME on Windows. With neither set the result is
    // empty, and the socket name then depends on the folder alone.
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = qEnvironmentVariable("USERNAME");
    return user;
}
} // namespace

SingleInstance::SingleInstance(QString serverName, std::optional<QString> launch, QObject *parent)
    : AppLinkSource(parent)
    , m_name(std::move(serverName))
    , m_launch(std::move(launch))
{
}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
}

QString SingleInstance::serverNameFor(const QString &dataDir)
{
    // Different spellings of one folder must give one name: "data", "./data" and "data/" all end
    // as the same absolute path. Symbolic links are not resolved.
    const QString folder = QDir::cleanPath(QFileInfo(dataDir).absoluteFilePath());
    // The zero character keeps the two parts apart. Without it, user "a" with "/b/c" and user
    // "a/b" with "/c" would both hash "a/b/c".
    const QByteArray key = (userName() + QChar(0) + folder).toUtf8();
    return QStringLiteral("nivra-") + QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(20));
}

bool SingleInstance::isListening() const
{
    return m_server && m_server->isListening();
}

QCoro::Task<std::optional<QString>> SingleInstance::launchLink()
{
    co_return m_launch;
}

SingleInstance::Role SingleInstance::claim(int timeoutMs)
{
    if (handOver(timeoutMs))
        return Role::HandedOver;
    // The result is ignored on purpose: listening or not, this process goes on as the primary one.
    listen();
    return Role::Primary;
}

bool SingleInstance::handOver(int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    // Without a launch link an empty line is sent, which the receiver takes as a bare request to
    // come forward.
    QByteArray link = m_launch.value_or(QString()).toUtf8();
    // A link has no line breaks; one that claims to would split the message.
    link.replace('\r', QByteArray()).replace('\n', QByteArray());
    socket.write(kGreeting + '\n' + link + '\n');
    if (!socket.waitForBytesWritten(timeoutMs)) {
        qCWarning(lcDeepLink) << "single instance: the running app did not take the link:" << socket.errorString();
        return false;
    }
    QByteArray answer;
    // The answer may come in pieces. Each wait gets the full timeout again, so timeoutMs limits
    // each silence and not the whole exchange.
    while (!answer.contains('\n') && socket.waitForReadyRead(timeoutMs))
        answer += socket.readAll();
    if (answer.trimmed() != kAck) {
        qCWarning(lcDeepLink) << "single instance: the running app did not confirm the link";
        return false;
    }
    socket.disconnectFromServer();
    qCInfo(lcDeepLink) << "single instance: handed over to the running app";
    return true;
}

bool SingleInstance::listen()
{
    m_server = new QLocalServer(this);
    // Access options take effect when the server starts listening, so they must be set before
    // listen().
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::accept);
    if (m_server->listen(m_name))
        return true;
    if (m_server->serverError() == QAbstractSocket::AddressInUseError) {
        // Nobody answered on it a moment ago, so it is what a crashed app left behind.
        qCInfo(lcDeepLink) << "single instance: removing a stale socket";
        QLocalServer::removeServer(m_name);
        if (m_server->listen(m_name))
            return true;
    }
    qCWarning(lcDeepLink) << "single instance: cannot listen, running alone:" << m_server->errorString();
    return false;
}

void SingleInstance::accept()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        // A client that never finishes its message is dropped.
        QTimer::singleShot(kReadTimeoutMs, socket, [socket] { socket->abort(); });
        // Bytes may have arrived before readyRead was connected, so read once directly. With
        // nothing there yet, this just stores an empty buffer.
        readFrom(socket);
    }
}

void SingleInstance::readFrom(QLocalSocket *socket)
{
    QByteArray buffer = socket->property("nivraBuffer").toByteArray() + socket->readAll();
    // The limit covers the greeting, the link and both line ends, and is checked on partial
    // messages too, so a sender without line breaks cannot grow the buffer past 16384 bytes
    // unnoticed.
    if (buffer.size() > kMaxMessageBytes) {
        socket->abort();
        Q_EMIT streamFailed(QStringLiteral("a handed-over message is too long"));
        return;
    }
    const int firstEnd = buffer.indexOf('\n');
    const int secondEnd = firstEnd < 0 ? -1 : buffer.indexOf('\n', firstEnd + 1);
    if (firstEnd >= 0 && buffer.left(firstEnd) != kGreeting) {
        socket->abort();
        Q_EMIT streamFailed(QStringLiteral("an unknown message on the single-instance socket"));
        return;
    }
    if (secondEnd < 0) {
        // The partial message is kept on the socket itself, so connections do not mix and the
        // bytes go away with their socket.
        socket->setProperty("nivraBuffer", buffer);
        return;
    }
    const QString link = QString::fromUtf8(buffer.mid(firstEnd + 1, secondEnd - firstEnd - 1));
    socket->setProperty("nivraBuffer", QVariant());
    // The answer goes out before the signals, so the waiting process does not depend on how long
    // the connected slots take.
    socket->write(kAck + '\n');
    socket->flush();
    socket->disconnectFromServer();
    Q_EMIT activationRequested();
    if (!link.isEmpty())
        Q_EMIT linkArrived(link);
}
