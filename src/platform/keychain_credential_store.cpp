#include "keychain_credential_store.h"

#include "credential_backend.h"

#include <QLoggingCategory>

#include <QCoroSignal>
#include <qt6keychain/keychain.h>

Q_LOGGING_CATEGORY(lcCredentials, "nivra.credentials")

KeychainCredentialStore::KeychainCredentialStore(QString service, ReachableCheck reachable)
    : m_service(std::move(service))
    , m_reachable(std::move(reachable))
{
    if (!m_reachable)
        m_reachable = [] { return CredentialBackend::isReachable(); };
}

CredentialStore::Result KeychainCredentialStore::resultFor(int keychainError, bool storeReachable)
{
    switch (static_cast<QKeychain::Error>(keychainError)) {
    case QKeychain::NoError:
        return Result::Ok;
    case QKeychain::EntryNotFound:
        return Result::NotFound;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        return Result::Unavailable;
    case QKeychain::AccessDeniedByUser:
    case QKeychain::AccessDenied:
    case QKeychain::CouldNotDeleteEntry:
        return Result::Failed;
    case QKeychain::OtherError:
        // Without a Secret Service every job ends this way on Linux.
        return storeReachable ? Result::Failed : Result::Unavailable;
    }
    return Result::Failed;
}

QCoro::Task<CredentialStore::Result> KeychainCredentialStore::classify(int keychainError, const char *what)
{
    const auto error = static_cast<QKeychain::Error>(keychainError);
    if (error == QKeychain::NoError || error == QKeychain::EntryNotFound)
        co_return resultFor(keychainError, true);
    // The job's own text may name the entry, never the secret; the code says enough.
    const bool reachable = error == QKeychain::OtherError ? co_await m_reachable() : true;
    const Result result = resultFor(keychainError, reachable);
    if (result == Result::Unavailable)
        qCInfo(lcCredentials) << "credential store unavailable for" << what << "- error" << keychainError;
    else
        qCInfo(lcCredentials) << "credential store failed for" << what << "- error" << keychainError;
    co_return result;
}

QCoro::Task<std::pair<CredentialStore::Result, QString>> KeychainCredentialStore::read(const QString &key)
{
    QKeychain::ReadPasswordJob job(m_service);
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.setKey(key);
    job.start();
    co_await qCoro(&job, &QKeychain::Job::finished);
    const int error = job.error();
    const QString text = error == QKeychain::NoError ? job.textData() : QString();
    const Result r = co_await classify(error, "read");
    co_return std::pair{r, r == Result::Ok ? text : QString()};
}

QCoro::Task<CredentialStore::Result> KeychainCredentialStore::write(const QString &key, const QString &secret)
{
    QKeychain::WritePasswordJob job(m_service);
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.setKey(key);
    job.setTextData(secret);
    job.start();
    co_await qCoro(&job, &QKeychain::Job::finished);
    co_return co_await classify(job.error(), "write");
}

QCoro::Task<CredentialStore::Result> KeychainCredentialStore::remove(const QString &key)
{
    QKeychain::DeletePasswordJob job(m_service);
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.setKey(key);
    job.start();
    co_await qCoro(&job, &QKeychain::Job::finished);
    const Result r = co_await classify(job.error(), "remove");
    co_return r == Result::NotFound ? Result::Ok : r;
}
