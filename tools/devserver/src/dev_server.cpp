#include "dev_server.h"

#include <QHttpServer>
#include <QHttpServerResponse>
#include <QJsonObject>

namespace devserver {

DevServer::DevServer(Options options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_http(std::make_unique<QHttpServer>())
{
    setupRoutes();
}

DevServer::DevServer(QObject *parent)
    : DevServer(Options{}, parent)
{
}

DevServer::~DevServer() = default;

quint16 DevServer::listen(const QHostAddress &address, quint16 port)
{
    m_port = m_http->listen(address, port);
    return m_port;
}

QString DevServer::origin() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

void DevServer::setupRoutes()
{
    m_http->route(QStringLiteral("/health"), [] {
        return QHttpServerResponse(QJsonObject{{QStringLiteral("status"), QStringLiteral("ok")}});
    });
}

} // namespace devserver
