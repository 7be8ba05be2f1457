#pragma once

#include "app_link_source.h"

#include <QPointer>

class QLocalServer;
class QLocalSocket;

// One running app per user and data folder. The first start listens on a local socket named
// after both; a second start finds it, hands over its link (or just asks the running app to
// come forward) and ends. The running app passes the links it receives on as later app links.
//
// Only the user's own processes can reach the socket, and what arrives is still only a link
// that goes through the app-link grammar.
class SingleInstance : public AppLinkSource
{
    Q_OBJECT

public:
    enum class Role {
        // This process is the running app (listening, or alone when listening was impossible).
        Primary,
        // A running app took the link: this process should end.
        HandedOver,
    };

    static constexpr int kHandOverTimeoutMs = 3000;
    static constexpr int kMaxMessageBytes = 16 * 1024;

    // `launch`: the link this process was started with, if any.
    SingleInstance(QString serverName, std::optional<QString> launch, QObject *parent = nullptr);
    ~SingleInstance() override;

    // The socket name for a data folder: per user and per folder, so test runs and side-by-side
    // installs with their own NIVRA_DATA_DIR never meet.
    static QString serverNameFor(const QString &dataDir);

    // Hands the launch link to a running app, or becomes the running app. A socket left behind
    // by a crashed app is removed first. Never fails: without a socket the app runs alone.
    Role claim(int timeoutMs = kHandOverTimeoutMs);

    [[nodiscard]] bool isListening() const;
    [[nodiscard]] QString serverName() const { return m_name; }

    QCoro::Task<std::optional<QString>> launchLink() override;

Q_SIGNALS:
    // A second start asked for the app (with or without a link): bring the window forward.
    void activationRequested();

private:
    bool handOver(int timeoutMs);
    bool listen();
    void accept();
    void readFrom(QLocalSocket *socket);

    QString m_name;
    std::optional<QString> m_launch;
    QLocalServer *m_server = nullptr;
};
