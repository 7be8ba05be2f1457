#pragma once

#include "dev_server.h"

#include <QCoroTask>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace nivra::test {

// A temporary folder that is removed with the object; `path(name)` joins a name to it.
class TempDir
{
public:
    TempDir();
    [[nodiscard]] QString path() const { return m_dir.path(); }
    [[nodiscard]] QString path(const QString &name) const { return m_dir.filePath(name); }
    [[nodiscard]] bool isValid() const { return m_dir.isValid(); }

private:
    QTemporaryDir m_dir;
};

// The dev server started in this process on a free loopback port, with NIVRA_SERVER_ORIGIN
// pointed at it for as long as the object lives. Its state is in memory and fresh for every
// fixture; the sample clips come from the build's media folder (see tools/devserver/README.md).
class DevServerFixture
{
public:
    explicit DevServerFixture(devserver::DevServer::Options options = {});
    ~DevServerFixture();
    [[nodiscard]] devserver::DevServer &server() { return *m_server; }
    [[nodiscard]] QString origin() const { return m_server->origin(); }
    [[nodiscard]] bool isListening() const { return m_server->port() != 0; }
    // "<origin>/<apiFolder>/api.php"
    [[nodiscard]] QString apiUrl() const { return m_server->apiUrl(); }
    // "<origin>/media/<name>", e.g. mediaUrl("feature.mp4")
    [[nodiscard]] QString mediaUrl(const QString &name) const { return origin() + QStringLiteral("/media/") + name; }
    // True when the sample clips exist (scripts/make-sample-media.sh has run).
    [[nodiscard]] bool hasSampleMedia() const;
    // Signs the demo user in on the server (no HTTP) and returns the session token.
    QString demoToken();
    [[nodiscard]] qint64 demoUserId() const { return m_server->userId(devserver::DevServer::demoUsername()); }

private:
    std::unique_ptr<devserver::DevServer> m_server;
    QByteArray m_previousOrigin;
};

// Runs a task to completion on the event loop and returns its result (throws what it throws).
template<typename T>
T await(QCoro::Task<T> &&task)
{
    return QCoro::waitFor(std::move(task));
}
inline void await(QCoro::Task<> &&task)
{
    QCoro::waitFor(std::move(task));
}

// Copies a file from tests/data to `dest`; returns false when it is missing.
bool copyFixture(const QString &name, const QString &dest);
QString fixturePath(const QString &name);

} // namespace nivra::test
