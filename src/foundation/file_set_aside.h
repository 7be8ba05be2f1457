#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// Keeping a damaged file for inspection: it is renamed to "<file>.corrupt-<UTC time>", with
// "-2", "-3", … added when a file of that name exists already (two failures in the same
// second), so an earlier copy is never overwritten.
namespace FileSetAside {

// The first free name for a set-aside copy of `path` made at `nowUtc`.
QString freeBackupPath(const QString &path, const QDateTime &nowUtc);

// Moves `path` and each existing companion (`path` + suffix, e.g. "-wal") to the free backup
// name and the same name + suffix. Gives the backup path of `path`, or an empty text when a
// rename failed; `error` then says which file could not be moved (files already moved are
// moved back).
QString moveAside(const QString &path, const QStringList &companionSuffixes, const QDateTime &nowUtc, QString *error = nullptr);

} // namespace FileSetAside
