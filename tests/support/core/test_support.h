#pragma once

#include "dev_server.h"

#include <QCoroTask>
#include <QEventLoop>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <exception>
#include <memory>
#include <optional>

class Preferences;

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

namespace detail {
// QCoro::waitFor never returns when the task throws (its runner swallows the exception and
// never quits the loop); this runner keeps the exception and hands it back.
template<typename T>
QCoro::Task<> runToEnd(QCoro::Task<T> task, std::optional<T> &result, std::exception_ptr &error, bool &done, QEventLoop &loop)
{
    try {
        result.emplace(co_await std::move(task));
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}
inline QCoro::Task<> runToEnd(QCoro::Task<> task, std::exception_ptr &error, bool &done, QEventLoop &loop)
{
    try {
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}
} // namespace detail

// Runs a task to completion on the event loop and returns its result (throws what it throws).
template<typename T>
T await(QCoro::Task<T> &&task)
{
    QEventLoop loop;
    bool done = false;
    std::optional<T> result;
    std::exception_ptr error;
    auto runner = detail::runToEnd<T>(std::move(task), result, error, done, loop);
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}
inline void await(QCoro::Task<> &&task)
{
    QEventLoop loop;
    bool done = false;
    std::exception_ptr error;
    auto runner = detail::runToEnd(std::move(task), error, done, loop);
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
}

// The object a JSON text holds (empty when it holds something else or nothing readable).
QJsonObject jsonObject(const QByteArray &json);
// The object a preference holds as JSON text (empty when the key is absent).
QJsonObject storedObject(const Preferences &prefs, const QString &key);

// Lets every call already queued on this thread's event loop run: queues one more behind them
// and waits until it has run. For a check that a queued call did not do something.
bool runQueuedCalls(int timeoutMs = 5000);

// Copies a file from tests/data to `dest`; returns false when it is missing.
bool copyFixture(const QString &name, const QString &dest);
QString fixturePath(const QString &name);

} // namespace nivra::test
