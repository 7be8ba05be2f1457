#pragma once

#include <QHash>
#include <QString>

#include <QCoroTask>

#include <optional>

// Where secrets live: the operating system's protected credential store (Windows Credential
// Manager, the Secret Service on Linux). Nothing secret is ever kept in the preference store.
// When this system has no credential store at all, the sign-in keeps its token in an
// owner-only file of its own instead (see AuthProvider); other secrets are not remembered.
class CredentialStore
{
public:
    enum class Result {
        Ok,
        NotFound,
        // There is no credential store on this system to ask (no Secret Service, no wallet).
        Unavailable,
        // There is one, but it refused or failed this call (access denied, locked, an error).
        Failed,
    };

    virtual ~CredentialStore() = default;

    // The secret stored under `key`, or the reason there is none.
    virtual QCoro::Task<std::pair<Result, QString>> read(const QString &key) = 0;
    virtual QCoro::Task<Result> write(const QString &key, const QString &secret) = 0;
    // Ok also when there was nothing to remove.
    virtual QCoro::Task<Result> remove(const QString &key) = 0;

    // Whether there is a store to keep secrets in: Ok when it answers (holding anything or
    // not), else why not. Asked before anything is stored, such as on the login screen.
    virtual QCoro::Task<Result> availability()
    {
        const auto [result, secret] = co_await read(QStringLiteral("availability_probe"));
        Q_UNUSED(secret)
        co_return result == Result::NotFound ? Result::Ok : result;
    }
};

// A credential store in memory, for tests (and as the store of a system that offers none:
// then `available` is false and every call says Unavailable). `setRefusing` makes a store that
// is there but fails every call, as a locked keyring or a denied access does.
class MemoryCredentialStore final : public CredentialStore
{
public:
    explicit MemoryCredentialStore(bool available = true)
        : m_available(available)
    {
    }

    QCoro::Task<std::pair<Result, QString>> read(const QString &key) override
    {
        if (!m_available)
            co_return std::pair{Result::Unavailable, QString()};
        if (m_refusing)
            co_return std::pair{Result::Failed, QString()};
        auto it = m_secrets.constFind(key);
        if (it == m_secrets.cend())
            co_return std::pair{Result::NotFound, QString()};
        co_return std::pair{Result::Ok, *it};
    }
    QCoro::Task<Result> write(const QString &key, const QString &secret) override
    {
        if (!m_available)
            co_return Result::Unavailable;
        if (m_refusing)
            co_return Result::Failed;
        m_secrets.insert(key, secret);
        co_return Result::Ok;
    }
    QCoro::Task<Result> remove(const QString &key) override
    {
        if (!m_available)
            co_return Result::Unavailable;
        if (m_refusing)
            co_return Result::Failed;
        m_secrets.remove(key);
        co_return Result::Ok;
    }

    void setAvailable(bool available) { m_available = available; }
    void setRefusing(bool refusing) { m_refusing = refusing; }
    [[nodiscard]] const QHash<QString, QString> &secrets() const { return m_secrets; }

private:
    bool m_available;
    bool m_refusing = false;
    QHash<QString, QString> m_secrets;
};
