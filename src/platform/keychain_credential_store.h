#pragma once

#include "foundation/credential_store.h"

#include <QCoroTask>

#include <functional>

// The operating system's credential store through QtKeychain: Windows Credential Manager on
// Windows, the Secret Service (GNOME Keyring, KWallet) on Linux. Entries are kept under the
// service name "Nivra". Calls answer Unavailable only when this system has no store at all;
// a store that is there but refuses (access denied, locked) or fails answers Failed.
class KeychainCredentialStore final : public CredentialStore
{
public:
    // Whether a store answers on this system; asked only after a call failed without saying
    // why. Empty: the system's own check (CredentialBackend::isReachable).
    using ReachableCheck = std::function<QCoro::Task<bool>()>;

    explicit KeychainCredentialStore(QString service = QStringLiteral("Nivra"), ReachableCheck reachable = {});

    QCoro::Task<std::pair<Result, QString>> read(const QString &key) override;
    QCoro::Task<Result> write(const QString &key, const QString &secret) override;
    QCoro::Task<Result> remove(const QString &key) override;

    // What a QtKeychain error code (QKeychain::Error) means here. A bare "other error" is a
    // missing store when none is reachable, else a failure of the store.
    static Result resultFor(int keychainError, bool storeReachable);

private:
    QCoro::Task<Result> classify(int keychainError, const char *what);

    QString m_service;
    ReachableCheck m_reachable;
};
