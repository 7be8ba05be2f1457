/*
 * Renames a file and its companions to a timestamped backup name as one group, moving the earlier
 * ones back when a later rename fails.
 */
#include "file_set_aside.h"

#include <QFile>
#include <QList>
#include <QPair>

namespace FileSetAside {

QString freeBackupPath(const QString &path, const QDateTime &nowUtc)
{
    const QString base = path + QStringLiteral(".corrupt-") + nowUtc.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString candidate = base;
    // Starts at 2 because the name without a number counts as the first copy.
    for (int n = 2; QFile::exists(candidate); ++n)
        candidate = base + QLatin1Char('-') + QString::number(n);
    return candidate;
}

QString moveAside(const QString &path, const QStringList &companionSuffixes, const QDateTime &nowUtc, QString *error)
{
    const QString backup = freeBackupPath(path, nowUtc);
    // The main file goes first and without an existence check, so if it is missing the call fails
    // before anything has moved.
    QList<QPair<QString, QString>> moves{{path, backup}};
    for (const QString &suffix : companionSuffixes) {
        if (QFile::exists(path + suffix))
            moves.append({path + suffix, backup + suffix});
    }
    QList<QPair<QString, QString>> done;
    for (const auto &[from, to] : std::as_const(moves)) {
        // freeBackupPath() checked only the main name; a companion's target may still be taken.
        if (QFile::exists(to) || !QFile::rename(from, to)) {
            if (error)
                *error = QStringLiteral("cannot move %1 to %2").arg(from, to);
            for (const auto &[movedFrom, movedTo] : std::as_const(done))
                QFile::rename(movedTo, movedFrom);
            return {};
        }
        done.append({from, to});
    }
    return backup;
}

} // namespace FileSetAside
