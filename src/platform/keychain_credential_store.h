#pragma once

#include "foundation/credential_store.h"

// The operating system's credential store through QtKeychain: Windows Credential Manager on
// Windows, the Secret Service (GNOME Keyring, KWallet) on Linux. Entries are kept under the
// service name "Nivra". Without a running store every call answers Unavailable.
class KeychainCredentialStore final : public CredentialStore
{
public:
    explicit KeychainCredentialStore(QString service = QStringLiteral("Nivra"));

    QCoro::Task<std::pair<Result, QString>> read(const QString &key) override;
    QCoro::Task<Result> write(const QString &key, const QString &secret) override;
    QCoro::Task<Result> remove(const QString &key) override;

private:
    QString m_service;
};
