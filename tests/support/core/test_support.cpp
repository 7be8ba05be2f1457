#include "test_support.h"

#include "foundation/preferences.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

namespace nivra::test {

TempDir::TempDir()
{
    m_dir.setAutoRemove(true);
}

DevServerFixture::DevServerFixture(devserver::DevServer::Options options)
    : m_server(std::make_unique<devserver::DevServer>(std::move(options)))
    , m_previousOrigin(qgetenv("NIVRA_SERVER_ORIGIN"))
{
    m_server->listen(QHostAddress::LocalHost, 0);
    qputenv("NIVRA_SERVER_ORIGIN", m_server->origin().toUtf8());
}

DevServerFixture::~DevServerFixture()
{
    qputenv("NIVRA_SERVER_ORIGIN", m_previousOrigin);
}

bool DevServerFixture::hasSampleMedia() const
{
    const QDir dir(m_server->mediaDir());
    for (const char *clip : {"feature.mp4", "episode.mp4", "short.mp4"}) {
        if (QFileInfo(dir.filePath(QLatin1String(clip))).size() <= 0)
            return false;
    }
    return true;
}

QString DevServerFixture::demoToken()
{
    return m_server->signIn(devserver::DevServer::demoUsername(), devserver::DevServer::demoPassword());
}

QString fixturePath(const QString &name)
{
    return QDir(QStringLiteral(NIVRA_TEST_DATA_DIR)).filePath(name);
}

bool copyFixture(const QString &name, const QString &dest)
{
    QFile::remove(dest);
    if (!QFile::copy(fixturePath(name), dest))
        return false;
    QFile(dest).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

QJsonObject jsonObject(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

QJsonObject storedObject(const Preferences &prefs, const QString &key)
{
    return jsonObject(prefs.getString(key).value_or(QString()).toUtf8());
}

bool runQueuedCalls(int timeoutMs)
{
    // Calls posted to one thread run in the order they were posted.
    auto reached = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(QCoreApplication::instance(), [reached] { *reached = true; }, Qt::QueuedConnection);
    return QTest::qWaitFor([reached] { return *reached; }, timeoutMs);
}

} // namespace nivra::test
