#pragma once

#include <QByteArray>
#include <QString>

// Subtitle files as old tools and foreign sites leave them, for the client's decoding and
// failure paths: "cp1256" (Persian SRT in the Windows Arabic code page, CRLF), "latin1" (a
// French SRT in ISO 8859-1), "broken" (bytes that are no subtitle at all). Null for another
// kind.
QByteArray makeLegacySubtitle(const QString &kind, qint64 id);
