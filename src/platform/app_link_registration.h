#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// Tells the operating system to open "nivra:" links with this program. Done at every start:
// it only writes when something differs, and a failure is logged, never fatal. The product's
// web hosts cannot be claimed by a desktop program on either system; such links reach the
// app when it is started with them (an "open with", or a second start handing them over).
class AppLinkRegistration
{
public:
    virtual ~AppLinkRegistration();
    // `executable`: the absolute path of the program to start with the link. True when the
    // system's entry is in place afterwards (written now or already there).
    virtual bool ensureRegistered(const QString &executable) = 0;

    // The registration of this operating system (per user; never needs administrator rights).
    static std::unique_ptr<AppLinkRegistration> createSystem();
};

// Registers nothing and remembers the calls (tests).
class RecordingAppLinkRegistration : public AppLinkRegistration
{
public:
    bool ensureRegistered(const QString &executable) override
    {
        m_calls << executable;
        return m_result;
    }
    void setResult(bool result) { m_result = result; }
    [[nodiscard]] QStringList calls() const { return m_calls; }

private:
    QStringList m_calls;
    bool m_result = true;
};
