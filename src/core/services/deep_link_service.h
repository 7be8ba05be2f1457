#pragma once

#include <QLoggingCategory>
#include <QObject>
#include <QStringList>

#include <QCoroTask>

Q_DECLARE_LOGGING_CATEGORY(lcDeepLink)

// Delivers app links: the launch link and later ones, each published as a route event. A link
// published while nobody listens is held and handed to the next listener.
class DeepLinkService : public QObject
{
    Q_OBJECT

public:
    explicit DeepLinkService(QObject *parent = nullptr);

    // Reads the launch link from the command-line arguments and starts listening.
    QCoro::Task<> init(QStringList arguments);

    // Takes the links held for a listener that was not there yet.
    QStringList takePending();
    void setListening(bool listening) { m_listening = listening; }

Q_SIGNALS:
    void linkReceived(const QString &link);

private:
    void publish(const QString &link);

    QStringList m_pending;
    bool m_listening = false;
};
