#pragma once

#include <QObject>
#include <QString>

#include <QCoroTask>

class AppServices;

// The home feed's data: rows of titles, sliders, the random pool and continue watching,
// with its loading state and errors.
class AppBootstrap : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool isLoaded READ isLoaded NOTIFY changed)
    Q_PROPERTY(bool hasData READ hasData NOTIFY changed)
    Q_PROPERTY(bool wasEverLoaded READ wasEverLoaded NOTIFY changed)
    Q_PROPERTY(QString fatalError READ fatalError NOTIFY changed)

public:
    explicit AppBootstrap(AppServices *services, QObject *parent = nullptr);

    [[nodiscard]] bool isLoading() const { return m_isLoading; }
    [[nodiscard]] bool isLoaded() const { return m_isLoaded; }
    [[nodiscard]] bool hasData() const { return m_hasData; }
    [[nodiscard]] bool wasEverLoaded() const { return m_wasEverLoaded; }
    // Empty when there is none.
    [[nodiscard]] QString fatalError() const { return m_fatalError; }

    // Reads the persisted ever-loaded flag; does not notify.
    QCoro::Task<> initWasEverLoaded();
    // Loads the home data; never throws. Without `force` it does nothing once loaded.
    QCoro::Task<> preload(bool force = false);
    QCoro::Task<> retryFromError();
    // Removes the home cache and the ever-loaded flag.
    QCoro::Task<> clearCache();
    // Back to the never-loaded state in memory.
    void reset();

Q_SIGNALS:
    void changed();

private:
    AppServices *m_services;
    bool m_isLoading = false;
    bool m_isLoaded = false;
    bool m_hasData = false;
    bool m_wasEverLoaded = false;
    QString m_fatalError;
};
