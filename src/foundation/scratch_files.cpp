#include "scratch_files.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QLockFile>
#include <QLoggingCategory>
#include <QMutex>
#include <QRandomGenerator>
#include <QSaveFile>

#include <memory>

Q_LOGGING_CATEGORY(lcScratch, "nivra.scratch")

namespace {

QString scratchRoot()
{
    return QDir::tempPath();
}

QString lockPathOf(const QString &folder)
{
    return folder + QStringLiteral(".lock");
}

struct OwnFolder
{
    QString path;
    std::unique_ptr<QLockFile> lock;
};

QMutex &ownFolderMutex()
{
    static QMutex mutex;
    return mutex;
}

// Made once per process; the lock stays held until the process ends (the object is never
// destroyed before then, so a clean exit leaves the folder to the next sweep as well).
OwnFolder &ownFolder()
{
    static OwnFolder own;
    return own;
}

} // namespace

namespace ScratchFiles {

QString folder()
{
    QMutexLocker guard(&ownFolderMutex());
    OwnFolder &own = ownFolder();
    if (!own.path.isEmpty())
        return own.path;
    const QDir root(scratchRoot());
    for (int attempt = 0; attempt < 5; ++attempt) {
        const QString name = QLatin1String(kFolderPrefix) + QString::number(QCoreApplication::applicationPid()) + QLatin1Char('-')
                             + QString::number(QRandomGenerator::global()->generate(), 36);
        const QString path = root.filePath(name);
        auto lock = std::make_unique<QLockFile>(lockPathOf(path));
        // Held for the life of the process: never stale while it runs.
        lock->setStaleLockTime(0);
        if (!lock->tryLock(0))
            continue;
        if (!QDir().mkpath(path)) {
            lock->unlock();
            break;
        }
        own.path = path;
        own.lock = std::move(lock);
        return own.path;
    }
    qCWarning(lcScratch) << "no scratch folder can be made in" << root.path();
    return {};
}

QString write(const QString &prefix, const QString &suffix, const QByteArray &bytes, QString *error)
{
    const QString dir = folder();
    if (dir.isEmpty()) {
        if (error)
            *error = QStringLiteral("create-failed");
        return {};
    }
    const QDir d(dir);
    for (int attempt = 0; attempt < 5; ++attempt) {
        const QString path = d.filePath(prefix + QString::number(QDateTime::currentMSecsSinceEpoch()) + QLatin1Char('-')
                                        + QString::number(QRandomGenerator::global()->generate(), 36) + suffix);
        if (QFile::exists(path))
            continue;
        // Written beside its name and renamed into place: a crash midway leaves no part of it
        // under the name, and what it left in the folder goes with the folder.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            if (error)
                *error = QStringLiteral("create-failed");
            return {};
        }
        if (file.write(bytes) != bytes.size() || !file.commit()) {
            if (error)
                *error = QStringLiteral("write-failed");
            return {};
        }
        return path;
    }
    if (error)
        *error = QStringLiteral("create-failed");
    return {};
}

int sweepLeftovers()
{
    const QDir root(scratchRoot());
    int removed = 0;
    const QStringList names = root.entryList({QLatin1String(kFolderPrefix) + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        const QString path = root.filePath(name);
        // This process's own folder is locked by it, like every live one.
        QLockFile lock(lockPathOf(path));
        lock.setStaleLockTime(0);
        // Taken only when nobody holds it: the lock's process is gone (QLockFile removes the
        // lock of a process that no longer runs), or it never took one.
        if (!lock.tryLock(0))
            continue;
        if (QDir(path).removeRecursively())
            ++removed;
        else
            qCInfo(lcScratch) << "a scratch folder of an ended process cannot be removed:" << path;
        lock.unlock();
    }
    return removed;
}

} // namespace ScratchFiles
