/*
 * Works out the app's folders as path strings, either from the system's standard locations or
 * below one root; neither function creates a folder.
 */
#include "app_paths.h"

#include <QDir>
#include <QStandardPaths>

AppPaths AppPaths::standard()
{
    const QString root = qEnvironmentVariable("NIVRA_DATA_DIR");
    if (!root.isEmpty())
        return under(root);
    AppPaths p;
    p.dataDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // The database shares the data folder here, while under() gives it a folder of its own.
    p.documentsDir = p.dataDir;
    p.supportDir = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    p.tempDir = QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation)).filePath(QStringLiteral("nivra"));
    return p;
}

AppPaths AppPaths::under(const QString &root)
{
    QDir r(root);
    AppPaths p;
    p.dataDir = r.filePath(QStringLiteral("data"));
    p.documentsDir = r.filePath(QStringLiteral("documents"));
    p.supportDir = r.filePath(QStringLiteral("support"));
    p.tempDir = r.filePath(QStringLiteral("tmp"));
    // Set only here, so standard() reports true just when the environment variable chose the root.
    p.ownFolder = true;
    return p;
}
