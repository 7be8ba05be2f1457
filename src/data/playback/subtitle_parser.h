#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// One timed line (or lines) of a subtitle file. Times are milliseconds from the start of the
// video; the text keeps the file's line breaks as line feeds.
struct SubtitleCue
{
    qint64 startMs = 0;
    qint64 endMs = 0;
    QString text;

    friend bool operator==(const SubtitleCue &, const SubtitleCue &) = default;
};

// Reads SubRip (SRT), WebVTT and Advanced SubStation Alpha (ASS, also SSA) text into cues, in
// the order of the file (not sorted; cues may overlap). Markup of SRT and WebVTT texts stays as
// it is; ASS override blocks are removed.
namespace SubtitleParser {

enum class Format { Srt, Vtt, Ass };

// What the text is: its content decides first (a "WEBVTT" header; an "[Script Info]" or
// "[Events]" section), then the extension of the URL's path, then SRT. Only the path's last
// extension counts, so a host or a folder that merely contains "ass" changes nothing.
Format detectFormat(const QString &text, const QString &url);

// Never throws; text that cannot be read gives no cues.
QList<SubtitleCue> parse(const QString &text, const QString &url);

QList<SubtitleCue> parseSrt(const QString &text);
QList<SubtitleCue> parseVtt(const QString &text);
QList<SubtitleCue> parseAss(const QString &text);

// A cue's text as the player shows it, in plain text: the formatting tags of SRT and WebVTT
// (<i>, <b>, <u>, <font ...>, <c.class>, <v Name>, inline times) dropped, their words kept.
// The cues keep their markup; a "<" that opens no such tag stays.
QString displayText(const QString &cueText);

// "h:mm:ss,fff", "h:mm:ss.f", "mm:ss.fff" or "ss.fff"; parts that do not read count as 0.
// -1 when the time is negative or past 99:59:59.999 (the line is then skipped).
qint64 parseTimecode(const QString &text);
// ASS "h:mm:ss.cc"; -1 when it is not three colon-separated parts or out of range.
qint64 parseAssTime(const QString &text);

// Trimming as the readers do it: Unicode white space and the byte-order mark.
QString trimmed(const QString &text);

} // namespace SubtitleParser

// Turns a downloaded subtitle file into text. UTF-8 when the bytes are valid UTF-8; otherwise
// Windows-1256 (the Arabic-script code page most Persian subtitle files use) when that reads as
// mostly Persian or Arabic letters; otherwise Latin-1.
namespace SubtitleDecoding {

enum class Encoding { Utf8, Windows1256, Latin1 };

struct Decoded
{
    QString text;
    Encoding encoding = Encoding::Utf8;
};

Decoded decode(const QByteArray &bytes);
QString fromWindows1256(const QByteArray &bytes);
QByteArray toWindows1256(const QString &text);
const char *name(Encoding encoding);

} // namespace SubtitleDecoding
