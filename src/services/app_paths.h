#pragma once

#include <QString>

// The app's standard folders. NIVRA_DATA_DIR in the environment puts all of them below one
// folder (tests, nivra-shot and side-by-side installs use it).
struct AppPaths
{
    QString dataDir;      // preferences, caches
    QString documentsDir; // the downloads database
    QString supportDir;   // default download folder, image disk cache
    QString tempDir;
    // True when everything lives below one chosen folder rather than the user's standard
    // ones: such an instance leaves the user's desktop (the link handler entry) alone.
    bool ownFolder = false;

    static AppPaths standard();
    // Everything below `root` (created on demand).
    static AppPaths under(const QString &root);
};
