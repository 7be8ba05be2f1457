#pragma once

#include <QObject>

class AppServices;

// The signed-in user and the sign-in state. Creation starts the restore of the saved state.
class AuthProvider : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool restoring READ restoring NOTIFY changed)
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY changed)

public:
    explicit AuthProvider(AppServices *services, QObject *parent = nullptr);

    [[nodiscard]] bool restoring() const { return m_restoring; }
    [[nodiscard]] bool signedIn() const { return m_signedIn; }

Q_SIGNALS:
    void changed();

private:
    void restore();

    AppServices *m_services;
    bool m_restoring = true;
    bool m_signedIn = false;
};
