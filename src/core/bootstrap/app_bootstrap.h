#pragma once

#include <QObject>

class AppServices;

// The home feed's data: rows of titles, sliders, the random pool and continue watching,
// with its loading state and errors.
class AppBootstrap : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)

public:
    explicit AppBootstrap(AppServices *services, QObject *parent = nullptr);
    [[nodiscard]] bool loading() const { return m_loading; }

Q_SIGNALS:
    void changed();

private:
    AppServices *m_services;
    bool m_loading = false;
};
