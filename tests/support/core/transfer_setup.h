#pragma once

#include "data/download/download_transfer.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QUrl>

namespace nivra::test {

// A transfer of `url` into `path` from `offset`, set up as the download engine does, with one
// time-out for the probe and for a silent connection.
inline DownloadTransfer::Setup transferSetup(const QString &url, const QString &path, qint64 offset, qint64 knownTotal,
                                             int timeoutMs, const QString &name)
{
    DownloadTransfer::Setup s;
    s.url = QUrl(url);
    s.path = path;
    s.offset = offset;
    s.knownTotal = knownTotal;
    s.headers = {{"accept", "*/*"}};
    s.receiveTimeoutMs = timeoutMs;
    s.probeTimeoutMs = timeoutMs;
    s.name = name;
    return s;
}

// The whole file, or nothing when it cannot be read.
inline QByteArray readWholeFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace nivra::test
