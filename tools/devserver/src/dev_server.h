#pragma once

#include <QHostAddress>
#include <QObject>

#include <memory>

class QHttpServer;

namespace devserver {

// The development server: the product API, media, images and sample data on loopback.
class DevServer : public QObject
{
    Q_OBJECT

public:
    struct Options
    {
        // Folder of the API script on the server ("<origin>/<apiFolder>/api.php").
        QString apiFolder = QStringLiteral("nivra");
    };

    explicit DevServer(Options options, QObject *parent = nullptr);
    explicit DevServer(QObject *parent = nullptr);
    ~DevServer() override;

    // Listens on `address`:`port` (0: a free port). Returns the port, 0 on failure.
    quint16 listen(const QHostAddress &address = QHostAddress::LocalHost, quint16 port = 0);
    [[nodiscard]] quint16 port() const { return m_port; }
    // "http://127.0.0.1:<port>"
    [[nodiscard]] QString origin() const;

private:
    void setupRoutes();

    Options m_options;
    std::unique_ptr<QHttpServer> m_http;
    quint16 m_port = 0;
};

} // namespace devserver
