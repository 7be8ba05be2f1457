/*
 * Builds small subtitle files as raw bytes in encodings other than UTF-8, plus one kind that is a
 * mere byte pattern. The kind picks a line table and a line break, and one shared template lays
 * out twelve cues; the id shifts which line comes first.
 */
#include "legacy_subtitles.h"

namespace {

// Persian lines already in Windows-1256 (with the Arabic yeh those files use).
const char *const kCp1256Lines[] = {
    "\xd3\xe1\xc7\xe3\xa1\x20\xcd\xc7\xe1\x20\xd4\xe3\xc7\x20\x8d\xd8\xe6\xd1\x20\xc7\xd3\xca\xbf",
    "\xc7\xed\xe4\x20\xed\x98\x20\xd2\xed\xd1\xe4\xe6\xed\xd3\x20\xc2\xd2\xe3\xc7\xed\xd4\xed\x20\xc7\xd3\xca",
    "\x81\xed\x8d\x20\xe6\x20\x8e\xc7\xe1\xe5\x20\xe6\x20\x90\xe1",
    "\x98\xca\xc7\xc8\x9d\xe5\xc7\xed\x20\xde\xcf\xed\xe3\xed\x20\xd1\xc7\x20\xc8\xed\xc7\xe6\xd1",
};

// French lines in ISO 8859-1.
const char *const kLatin1Lines[] = {
    "Le caf\xe9 est d\xe9j\xe0 pr\xeat.",
    "O\xf9 est la for\xeat ?",
    "Tr\xe8s bien, \xe0 demain.",
};

QByteArray timecode(int ms)
{
    return QStringLiteral("%1:%2:%3,%4")
        .arg(ms / 3600000, 2, 10, QLatin1Char('0'))
        .arg(ms / 60000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms % 1000, 3, 10, QLatin1Char('0'))
        .toLatin1();
}

// N is deduced from the table, so the modulo follows its length. Lines are appended as bytes and
// never pass through QString, which keeps their encoding as it is.
template<std::size_t N>
QByteArray srt(const char *const (&lines)[N], qint64 id, const QByteArray &nl)
{
    QByteArray out;
    for (int i = 0; i < 12; ++i) {
        const int start = 1000 + i * 8000;
        out += QByteArray::number(i + 1) + nl + timecode(start) + " --> " + timecode(start + 3500) + nl;
        out += QByteArray(lines[(id + i) % N]) + nl + nl;
    }
    return out;
}

} // namespace

QByteArray makeLegacySubtitle(const QString &kind, qint64 id)
{
    if (kind == QLatin1String("cp1256"))
        return srt(kCp1256Lines, id, "\r\n");
    if (kind == QLatin1String("latin1"))
        return srt(kLatin1Lines, id, "\n");
    if (kind == QLatin1String("broken")) {
        QByteArray out;
        // 37 has no factor in common with 256, so each run of 256 steps yields every byte value
        // once; the id shifts where the pattern begins.
        for (int i = 0; i < 512; ++i)
            out.append(static_cast<char>((i * 37 + id) % 256));
        return out;
    }
    return {};
}
