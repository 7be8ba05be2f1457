#pragma once

#include <QHash>
#include <QString>

#include <QCoroTask>

#include <optional>

// Where secrets live: the operating system's protected credential store (Windows Credential
// Manager, the Secret Service on Linux). Nothing secret is ever kept in the preference store;
// when no credential store is available, secrets are simply not remembered.
class CredentialStore
{
public:
    enum class Result { Ok, NotFound, Unavailable, Failed };

    virtual ~CredentialStore() = default;

    // The secret stored under `key`, or the reason there is none.
    virtual QCoro::Task<std::pair<Result, QString>> read(const QString &key) = 0;
    virtual QCoro::Task<Result> write(const QString &key, const QString &secret) = 0;
    // Ok also when there was nothing to remove.
    virtual QCoro::Task<Result> remove(const QString &key) = 0;
};

// A credential store in memory, for tests (and as the "nothing remembered" store when the
// operating system offers none: then `available` is false and every call says Unavailable).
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
        auto it = m_secrets.constFind(key);
        if (it == m_secrets.cend())
            co_return std::pair{Result::NotFound, QString()};
        co_return std::pair{Result::Ok, *it};
    }
    QCoro::Task<Result> write(const QString &key, const QString &secret) override
    {
        if (!m_available)
            co_return Result::Unavailable;
        m_secrets.insert(key, secret);
        co_return Result::Ok;
    }
    QCoro::Task<Result> remove(const QString &key) override
    {
        if (!m_available)
            co_return Result::Unavailable;
        m_secrets.remove(key);
        co_return Result::Ok;
    }

    void setAvailable(bool available) { m_available = available; }
    [[nodiscard]] const QHash<QString, QString> &secrets() const { return m_secrets; }

private:
    bool m_available;
    QHash<QString, QString> m_secrets;
};
