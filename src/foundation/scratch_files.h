#pragma once

#include <QByteArray>
#include <QString>

// Files the app writes only to hand them on (a cropped avatar waiting for its upload). Each
// process keeps them in a folder of its own below the system's temporary folder, marked live by
// a lock file held until the process ends. A process that was killed cannot remove its folder:
// the next one to sweep (every start of the app's services does) finds the lock of a process
// that is no longer running and removes that folder with everything left in it. A folder whose
// process still runs (another window, a test beside this one) is never touched.
namespace ScratchFiles {

// This process's folder (created, and its lock taken, on first use); empty when none can be made.
QString folder();

// Writes `bytes` to a new file of this process's folder whose name begins with `prefix` and ends
// with `suffix`, complete or not at all: the file appears under its name only once every byte is
// written. Gives the path, or an empty text (with `error` set) when it could not be written.
QString write(const QString &prefix, const QString &suffix, const QByteArray &bytes, QString *error = nullptr);

// Removes the folders of processes that are gone. Gives how many were removed.
int sweepLeftovers();

// The name every process folder begins with.
inline constexpr char kFolderPrefix[] = "nivra-scratch-";

} // namespace ScratchFiles
