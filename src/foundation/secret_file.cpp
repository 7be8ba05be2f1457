/*
 * Keeps one entry and its secret as a small JSON object in the file at the given path. Nothing is
 * cached: each call goes to the disk, so a read sees what the last successful write left there.
 * Reading and writing share the two keys below, and a file that lacks a usable secret counts as
 * holding none. With an empty path there is no storage: reads give nothing, writes fail and
 * removal succeeds.
 */
#include "secret_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSaveFile>

Q_LOGGING_CATEGORY(lcSecretFile, "nivra.secretfile")

namespace {

const QString kEntryKey = QStringLiteral("entry");
const QString kSecretKey = QStringLiteral("secret");
// A secret is a short text; anything much bigger is not a file this class wrote.
constexpr qint64 kMaxBytes = 64 * 1024;

} // namespace

SecretFile::SecretFile(QString path)
    : m_path(std::move(path))
{
}

bool SecretFile::exists() const
{
    return !m_path.isEmpty() && QFileInfo::exists(m_path);
}

std::optional<QString> SecretFile::read(const QString &entry) const
{
    if (m_path.isEmpty())
        return std::nullopt;
    QFile file(m_path);
    if (!file.exists())
        return std::nullopt;
    // The size is checked before readAll(), so an oversized file is never loaded; exactly 65536
    // bytes still pass.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxBytes) {
        qCInfo(lcSecretFile) << "the secret file cannot be read:" << m_path;
        return std::nullopt;
    }
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    const QJsonObject root = doc.object();
    const QJsonValue secret = root.value(kSecretKey);
    // Text that fails to parse gives an empty object above, so it ends here too. An empty secret
    // counts as none.
    if (!doc.isObject() || !secret.isString() || secret.toString().isEmpty()) {
        qCInfo(lcSecretFile) << "the secret file holds nothing readable:" << m_path;
        return std::nullopt;
    }
    if (root.value(kEntryKey).toString() != entry)
        return std::nullopt;
    return secret.toString();
}

bool SecretFile::write(const QString &entry, const QString &secret)
{
    if (m_path.isEmpty())
        return false;
    // QSaveFile does not create missing folders; if this fails, open() below reports it.
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(lcSecretFile) << "the secret file cannot be written:" << m_path << file.errorString();
        return false;
    }
    // Before a byte of the secret is in it: the temporary file starts with the usual mode, and
    // the rename at commit keeps what it has.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        qCWarning(lcSecretFile) << "the secret file cannot be made owner-only:" << m_path;
        file.cancelWriting();
        return false;
    }
    const QJsonObject root{{kEntryKey, entry}, {kSecretKey, secret}};
    // A failed write is remembered by QSaveFile and makes commit() return false, with the old file
    // kept.
    file.write(QJsonDocument(root).toJson(QJsonDocument::Compact));
    if (!file.commit()) {
        qCWarning(lcSecretFile) << "the secret file cannot be written:" << m_path << file.errorString();
        return false;
    }
    return true;
}

bool SecretFile::remove()
{
    if (m_path.isEmpty() || !QFileInfo::exists(m_path))
        return true;
    if (!QFile::remove(m_path)) {
        qCWarning(lcSecretFile) << "the secret file cannot be removed:" << m_path;
        return false;
    }
    return true;
}
