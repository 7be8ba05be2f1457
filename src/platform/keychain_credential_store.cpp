#include "keychain_credential_store.h"

#include <QLoggingCategory>

#include <QCoroSignal>
#include <qt6keychain/keychain.h>

Q_LOGGING_CATEGORY(lcCredentials, "nivra.credentials")

namespace {

CredentialStore::Result resultOf(const QKeychain::Job &job, const char *what)
{
    switch (job.error()) {
    case QKeychain::NoError:
        return CredentialStore::Result::Ok;
    case QKeychain::EntryNotFound:
        return CredentialStore::Result::NotFound;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
    case QKeychain::AccessDeniedByUser:
    case QKeychain::AccessDenied:
        qCInfo(lcCredentials) << "credential store unavailable for" << what << "- error" << job.error();
        return CredentialStore::Result::Unavailable;
    case QKeychain::CouldNotDeleteEntry:
    case QKeychain::OtherError:
        break;
    }
    // Without a Secret Service every job ends in OtherError; the text never holds the secret.
    qCInfo(lcCredentials) << "credential store failed for" << what << "- error" << job.error();
    return CredentialStore::Result::Unavailable;
}

} // namespace

KeychainCredentialStore::KeychainCredentialStore(QString service)
    : m_service(std::move(service))
{
}

QCoro::Task<std::pair<CredentialStore::Result, QString>> KeychainCredentialStore::read(const QString &key)
{
    QKeychain::ReadPasswordJob job(m_service);
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.setKey(key);
    job.start();
    co_await qCoro(&job, &QKeychain::Job::finished);
    const Result r = resultOf(job, "read");
    co_return std::pair{r, r == Result::Ok ? job.textData() : QString()};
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
    co_return resultOf(job, "write");
}

QCoro::Task<CredentialStore::Result> KeychainCredentialStore::remove(const QString &key)
{
    QKeychain::DeletePasswordJob job(m_service);
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.setKey(key);
    job.start();
    co_await qCoro(&job, &QKeychain::Job::finished);
    const Result r = resultOf(job, "remove");
    co_return r == Result::NotFound ? Result::Ok : r;
}
