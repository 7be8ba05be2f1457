/*
 * Turns the bytes of a subtitle file into text and that text into cues. For the second step the
 * format is detected and one reader is called: the SRT and WebVTT readers cut the text into blocks
 * at blank lines and share appendCue, while the ASS reader goes line by line and has its own time
 * parser. Both time parsers end in boundedTime, so one limit holds for every format, and a result
 * of -1 drops the cue. Decoding tries UTF-8 first, then weighs the letters of a Windows-1256
 * reading, and falls back to Latin-1.
 */
#include "subtitle_parser.h"
#include "player_log.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>

#include <cmath>

namespace SubtitleParser {

namespace {

bool isBlankChar(QChar c)
{
    // QChar::isSpace does not count the byte-order mark, so it is added here; the patterns below
    // name it for the same reason.
    return c.isSpace() || c.unicode() == 0xFEFF;
}

bool isBlank(const QString &line)
{
    for (const QChar c : line) {
        if (!isBlankChar(c))
            return false;
    }
    return true;
}

QString trimStart(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && isBlankChar(text.at(i)))
        ++i;
    return text.mid(i);
}

QString normaliseBreaks(QString text)
{
    // The pairs go first: replacing the lone carriage returns first would make two line feeds of
    // each pair, and so a blank line after every line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// A blank line between blocks: a line feed, any white space (more line feeds included), a
// line feed.
const QRegularExpression &blockBreak()
{
    static const QRegularExpression re(QStringLiteral("\\n[\\s\\x{FEFF}]*\\n"), QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

QStringList blocksOf(const QString &text)
{
    return text.split(blockBreak());
}

QStringList keptLines(const QString &block)
{
    // A block can still begin with an empty line, for instance after the WebVTT header is cut off.
    // Dropping it keeps the timing line at index 0 or 1, where the readers look.
    QStringList lines;
    for (const QString &line : block.split(QLatin1Char('\n'))) {
        if (!isBlank(line))
            lines << line;
    }
    return lines;
}

bool isInteger(const QString &text)
{
    bool ok = false;
    text.toLongLong(&ok);
    return ok;
}

QString joinedText(const QStringList &lines, qsizetype from)
{
    // When nothing follows the timing line the list is empty and so is the result, which appendCue
    // takes as no cue.
    return trimmed(lines.mid(from).join(QLatin1Char('\n')));
}

} // namespace

QString trimmed(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlankChar(text.at(begin)))
        ++begin;
    while (end > begin && isBlankChar(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

Format detectFormat(const QString &text, const QString &url)
{
    // Leading white space and a byte-order mark are passed over first, since either would hide the
    // header from startsWith.
    if (trimStart(text).startsWith(QLatin1String("WEBVTT")))
        return Format::Vtt;
    if (text.contains(QLatin1String("[Script Info]")) || text.contains(QLatin1String("[Events]")))
        return Format::Ass;
    // The path leaves out the query, so "a.vtt?x=b.ass" yields "vtt". Without a slash lastIndexOf
    // gives -1, and the whole path is taken as the file name.
    const QString path = QUrl(url).path();
    const QString file = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    const QString ext = dot >= 0 ? file.mid(dot + 1).toLower() : QString();
    if (ext == QLatin1String("vtt"))
        return Format::Vtt;
    if (ext == QLatin1String("ass") || ext == QLatin1String("ssa"))
        return Format::Ass;
    return Format::Srt;
}

QList<SubtitleCue> parse(const QString &text, const QString &url)
{
    if (text.isEmpty())
        return {};
    switch (detectFormat(text, url)) {
    case Format::Vtt:
        return parseVtt(text);
    case Format::Ass:
        return parseAss(text);
    case Format::Srt:
        break;
    }
    return parseSrt(text);
}

namespace {

// No subtitle format counts hours in more than two digits; a time past that is a broken
// line, never a time to wrap around.
constexpr qint64 kMaxHours = 99;
// An exclusive limit of 360000000 ms: 99:59:59.999 is 359999999 and passes, while 99:60:00 reaches
// the limit and is refused.
constexpr qint64 kMaxTimeMs = (kMaxHours + 1) * 3600000;

// Whole hours, minutes and seconds (each at least 0) plus milliseconds, or -1 when the time
// lies outside what a subtitle file can mean.
qint64 boundedTime(double hours, double minutes, double seconds)
{
    // Written as a negation so that NaN, which fails every comparison, is refused along with
    // negative values.
    if (!(hours >= 0 && minutes >= 0 && seconds >= 0) || hours > kMaxHours)
        return -1;
    // Only the fraction of a second is rounded, and it may carry: 1.9996 s is 1000 + 1000 = 2000
    // ms. Infinite minutes or seconds pass the test above and make the total non-finite.
    const double total = std::trunc(hours) * 3600000.0 + std::trunc(minutes) * 60000.0 + std::trunc(seconds) * 1000.0
                         + std::round((seconds - std::trunc(seconds)) * 1000.0);
    if (!std::isfinite(total) || total >= double(kMaxTimeMs))
        return -1;
    // The cast must follow the range check, because converting a double that does not fit the
    // integer type is undefined behaviour.
    return static_cast<qint64>(total);
}

void logSkippedTime(const QString &text)
{
    qCWarning(lcPlayer).noquote() << "subtitles: a cue whose time is out of range is skipped:" << text.left(40);
}

} // namespace

qint64 parseTimecode(const QString &given)
{
    QString text = given;
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    const QStringList parts = text.split(QLatin1Char(':'));
    double h = 0;
    double m = 0;
    double s = 0;
    // Text that is not a number counts as 0 and does not fail the whole time: "1:xx:05" gives
    // 3605000 ms.
    auto num = [](const QString &p) {
        bool ok = false;
        const double v = p.trimmed().toDouble(&ok);
        // A number too big to read comes back infinite: out of range, not unreadable.
        if (std::isinf(v))
            return v;
        return ok && !std::isnan(v) ? v : 0.0;
    };
    if (parts.size() == 3) {
        h = num(parts[0]);
        m = num(parts[1]);
        s = num(parts[2]);
    } else if (parts.size() == 2) {
        m = num(parts[0]);
        s = num(parts[1]);
    } else if (parts.size() == 1) {
        s = num(parts[0]);
    }
    // With more than three parts all values are still 0 and the result is 0, not -1. The SRT and
    // WebVTT patterns capture at most three.
    return boundedTime(h, m, s);
}

qint64 parseAssTime(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() != 3)
        return -1;
    const QStringList sec = parts[2].split(QLatin1Char('.'));
    bool hOk = false;
    bool mOk = false;
    bool sOk = false;
    // An empty part reads as 0 and is let through below, so ":01:02.50" gives 62500 ms; other text
    // that is not an integer gives -1.
    const qint64 h = parts[0].toLongLong(&hOk);
    const qint64 m = parts[1].toLongLong(&mOk);
    const qint64 s = sec[0].toLongLong(&sOk);
    qint64 ms = 0;
    // The digits are a decimal fraction, so they are padded or cut to three: "5" becomes 500 ms,
    // "05" becomes 50 and "1234" becomes 123.
    if (sec.size() > 1)
        ms = sec[1].leftJustified(3, QLatin1Char('0'), true).toLongLong();
    // A part too long to read at all is as out of range as one that reads too big.
    if ((!hOk && !parts[0].isEmpty()) || (!mOk && !parts[1].isEmpty()) || (!sOk && !sec[0].isEmpty()) || ms < 0)
        return -1;
    return boundedTime(double(h), double(m), double(s) + double(ms) / 1000.0);
}

namespace {

// The cue of a block whose timing line is `lines[timingLine]` and whose text follows it; none
// when the timing does not match, the text is empty or a time cannot be read.
void appendCue(QList<SubtitleCue> &cues, const QStringList &lines, qsizetype timingLine, const QRegularExpression &timing)
{
    // The pattern is not anchored, so text after the second time, such as WebVTT cue settings, is
    // ignored.
    const auto m = timing.match(lines[timingLine]);
    if (!m.hasMatch())
        return;
    // Checked before the times, so a block without text is dropped without a warning in the log.
    const QString text = joinedText(lines, timingLine + 1);
    if (text.isEmpty())
        return;
    const qint64 start = parseTimecode(m.captured(1));
    const qint64 end = parseTimecode(m.captured(2));
    if (start < 0 || end < 0) {
        logSkippedTime(lines[timingLine]);
        return;
    }
    // A cue that ends before it starts is kept here; SubtitleCueIndex leaves it out when it builds
    // its pieces.
    cues.append({start, end, text});
}

} // namespace

QList<SubtitleCue> parseSrt(const QString &source)
{
    // Groups 1 and 2 must stay the start and end times, because appendCue reads them by number.
    // The fraction may be short: "0:00:01,5" is read as 1.5 s, so 1500 ms.
    static const QRegularExpression timing(QStringLiteral("(\\d{1,2}:\\d{2}:\\d{2}[,.]\\d{1,3})[\\s\\x{FEFF}]*-->[\\s\\x{FEFF}]*(\\d{1,2}:\\d{2}:\\d{2}[,.]\\d{1,3})"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    QList<SubtitleCue> cues;
    for (const QString &block : blocksOf(trimmed(normaliseBreaks(source)))) {
        const QStringList lines = keptLines(block);
        if (lines.size() < 2)
            continue;
        // The counter line is optional: when the first line is an integer the timing is expected
        // on the second, otherwise on the first.
        const qsizetype timingLine = isInteger(trimmed(lines[0])) ? 1 : 0;
        if (timingLine >= lines.size())
            continue;
        appendCue(cues, lines, timingLine, timing);
    }
    return cues;
}

QList<SubtitleCue> parseVtt(const QString &source)
{
    // The three forms sit inside one group, so using the text twice still yields exactly captures
    // 1 and 2, as appendCue needs.
    static const QString time = QStringLiteral("(\\d{1,2}:\\d{2}:\\d{2}\\.\\d{1,3}|\\d{1,2}:\\d{2}\\.\\d{1,3}|\\d{1,2}\\.\\d{1,3})");
    static const QRegularExpression timing(time + QStringLiteral("[\\s\\x{FEFF}]*-->[\\s\\x{FEFF}]*") + time,
                                           QRegularExpression::UseUnicodePropertiesOption);
    QString text = trimmed(normaliseBreaks(source));
    // The first block is the header ("WEBVTT" and its lines), whatever it holds.
    const qsizetype header = text.indexOf(QLatin1String("\n\n"));
    // Trimmed text cannot start with a line feed, so the index is either positive or -1, and -1
    // leaves the text whole. For "WEBVTT" and a blank line it is 6, and reading goes on at 8.
    if (header > 0)
        text = text.mid(header + 2);

    QList<SubtitleCue> cues;
    for (const QString &block : blocksOf(text)) {
        const QStringList lines = keptLines(block);
        if (lines.isEmpty())
            continue;
        qsizetype timingLine = 0;
        // A first line without an arrow is taken as the cue's identifier, and the timing must then
        // be on the second. NOTE and STYLE blocks take this path too and give no cue when their
        // second line is no timing.
        if (!lines[0].contains(QLatin1String("-->"))) {
            if (lines.size() < 2)
                continue;
            timingLine = 1;
        }
        appendCue(cues, lines, timingLine, timing);
    }
    return cues;
}

QList<SubtitleCue> parseAss(const QString &source)
{
    static const QRegularExpression overrideBlock(QStringLiteral("\\{[^}]*\\}"));
    QList<SubtitleCue> cues;
    bool inEvents = false;
    // Column positions come from the Format line, since the order of the fields is set by the
    // file; -1 marks a column it does not name.
    qsizetype textPos = -1;
    qsizetype startPos = -1;
    qsizetype endPos = -1;
    bool haveFormat = false;
    const QStringList lines = normaliseBreaks(source).split(QLatin1Char('\n'));
    for (const QString &raw : lines) {
        const QString line = trimmed(raw);
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // Each section line switches reading on or off, so the Format line of a style section
            // is never taken for the one that describes events.
            inEvents = line == QLatin1String("[Events]");
            continue;
        }
        if (!inEvents)
            continue;
        if (line.startsWith(QLatin1String("Format:"))) {
            QStringList names;
            for (const QString &n : line.mid(7).split(QLatin1Char(',')))
                names << trimmed(n).toLower();
            // The names were trimmed and lowercased, so "Start" and " start" find the same column.
            textPos = names.indexOf(QLatin1String("text"));
            startPos = names.indexOf(QLatin1String("start"));
            endPos = names.indexOf(QLatin1String("end"));
            haveFormat = true;
            continue;
        }
        // Events before a Format line that names all three columns are skipped, as are other kinds
        // of line such as "Comment:".
        if (!line.startsWith(QLatin1String("Dialogue:")) || !haveFormat || textPos < 0 || startPos < 0 || endPos < 0)
            continue;
        const QStringList fields = line.mid(9).split(QLatin1Char(','));
        // The line needs a field at the highest of the three positions, or the indexing below
        // would run past the list.
        if (fields.size() <= std::max({textPos, startPos, endPos}))
            continue;
        const qint64 start = parseAssTime(trimmed(fields[startPos]));
        const qint64 end = parseAssTime(trimmed(fields[endPos]));
        // The text may hold commas itself, so all pieces from its column on are joined again: "Hi,
        // you" was split in two and comes back whole. This relies on the text being the last
        // column.
        QString text = trimmed(fields.mid(textPos).join(QLatin1Char(',')));
        text.remove(overrideBlock);
        // This is the two characters backslash and N, the ASS line break. The second trim is
        // needed because removing an override block can expose blanks, as in "{\an8} Hi".
        text.replace(QLatin1String("\\N"), QLatin1String("\n"));
        text = trimmed(text);
        if (start < 0 || end < 0) {
            logSkippedTime(line);
            continue;
        }
        if (text.isEmpty())
            continue;
        cues.append({start, end, text});
    }
    return cues;
}

QString displayText(const QString &cueText)
{
    // A tag name must be followed by a dot, white space or the closing bracket, so "<b>" and
    // "<c.yellow>" match but "<bar>" stays in the text.
    static const QRegularExpression tag(
        QStringLiteral("</?(?:i|b|u|s|font|c|v|lang|ruby|rt)(?:[.\\s][^<>]*)?>|<\\d{1,2}:\\d{2}(?::\\d{2})?[.,]\\d{1,3}>"),
        QRegularExpression::CaseInsensitiveOption);
    // Text without an opening bracket cannot hold a tag, so it skips the pattern.
    if (!cueText.contains(QLatin1Char('<')))
        return cueText;
    QString text = cueText;
    text.remove(tag);
    return text;
}

} // namespace SubtitleParser

namespace SubtitleDecoding {

namespace {

// Windows-1256, bytes 0x80 to 0xFF.
constexpr char16_t kHigh[128] = {
    0x20AC, 0x067E, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0679, 0x2039, 0x0152, 0x0686, 0x0698, 0x0688,
    0x06AF, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x06A9, 0x2122, 0x0691, 0x203A, 0x0153, 0x200C, 0x200D, 0x06BA,
    0x00A0, 0x060C, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x06BE, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x00B9, 0x061B, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x061F,
    0x06C1, 0x0621, 0x0622, 0x0623, 0x0624, 0x0625, 0x0626, 0x0627,
    0x0628, 0x0629, 0x062A, 0x062B, 0x062C, 0x062D, 0x062E, 0x062F,
    0x0630, 0x0631, 0x0632, 0x0633, 0x0634, 0x0635, 0x0636, 0x00D7,
    0x0637, 0x0638, 0x0639, 0x063A, 0x0640, 0x0641, 0x0642, 0x0643,
    0x00E0, 0x0644, 0x00E2, 0x0645, 0x0646, 0x0647, 0x0648, 0x00E7,
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x0649, 0x064A, 0x00EE, 0x00EF,
    0x064B, 0x064C, 0x064D, 0x064E, 0x00F4, 0x064F, 0x0650, 0x00F7,
    0x0651, 0x00F9, 0x0652, 0x00FB, 0x00FC, 0x200E, 0x200F, 0x06D2,
};

bool isArabicScriptLetter(QChar c)
{
    const char16_t u = c.unicode();
    // The last two ranges are the Arabic presentation forms; the first two lie in the basic Arabic
    // block.
    return (u >= 0x0620 && u <= 0x064A) || (u >= 0x066E && u <= 0x06D3) || (u >= 0xFB50 && u <= 0xFDFF)
        || (u >= 0xFE70 && u <= 0xFEFC);
}

} // namespace

QString fromWindows1256(const QByteArray &bytes)
{
    QString out;
    // Each byte becomes exactly one UTF-16 unit, so the size is known beforehand. The pointer is
    // taken after the resize and stays within it.
    out.resize(bytes.size());
    QChar *d = out.data();
    for (const char ch : bytes) {
        // Where char is signed, a byte from 0x80 up would be negative, pass the ASCII test and
        // never reach the table.
        const auto b = static_cast<unsigned char>(ch);
        *d++ = b < 0x80 ? QChar(b) : QChar(kHigh[b - 0x80]);
    }
    return out;
}

QByteArray toWindows1256(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            out.append(static_cast<char>(c.unicode()));
            continue;
        }
        // Characters the table lacks become a question mark. One outside the basic plane is two
        // units in a QString, so it gives two.
        char mapped = '?';
        for (int i = 0; i < 128; ++i) {
            if (kHigh[i] == c.unicode()) {
                // The position in the table gives the byte back: U+067E stands at index 1 and
                // becomes 0x81.
                mapped = static_cast<char>(0x80 + i);
                break;
            }
        }
        out.append(mapped);
    }
    return out;
}

Decoded decode(const QByteArray &bytes)
{
    // Stateless: a stateful decoder keeps a cut sequence at the end back for more input
    // instead of calling it an error, and a Latin-1 "Caf\xe9" would read as UTF-8 "Caf".
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Converting the result to QString is what runs the decoder, so it has to happen before
    // hasError is read.
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return {text, Encoding::Utf8};

    // Not UTF-8: most likely a Persian file saved in the Windows Arabic code page. Latin-1
    // would turn each of its letters into an accented Latin one.
    text = fromWindows1256(bytes);
    qsizetype letters = 0;
    qsizetype arabic = 0;
    for (const QChar c : std::as_const(text)) {
        // Digits, punctuation and line breaks are left out of the count, since timings would
        // otherwise outweigh the words.
        if (!c.isLetter())
            continue;
        ++letters;
        if (isArabicScriptLetter(c))
            ++arabic;
    }
    // A strict majority is needed: 6 Arabic-script letters of 10 pass (12 > 10), 5 do not (10 >
    // 10). Without letters the result is Latin-1.
    if (letters > 0 && arabic * 2 > letters)
        return {text, Encoding::Windows1256};
    // Starts again from the bytes, as text now holds the rejected reading. Latin-1 maps every
    // byte, so this last step cannot fail.
    return {QString::fromLatin1(bytes), Encoding::Latin1};
}

// Returns string literals, so the caller has nothing to free; SubtitleService puts them in its
// log.
const char *name(Encoding encoding)
{
    switch (encoding) {
    case Encoding::Utf8:
        return "UTF-8";
    case Encoding::Windows1256:
        return "Windows-1256";
    case Encoding::Latin1:
        break;
    }
    return "Latin-1";
}

} // namespace SubtitleDecoding
