// Subtitle files as they are downloaded: bytes in UTF-8, Windows-1256 or Latin-1, holding
// SubRip, WebVTT or ASS text, or anything else a server hands over under a subtitle's name.
//
// Input: the file's bytes. They are decoded as the player decodes them and read as each format
// the URL's extension can name (and through the content's own detection); every line, and every
// piece of it between commas and arrows, is also read as a time of each kind. Every time read
// lies in the range a subtitle file can mean.

#include "fuzz_support.h"

#include "data/playback/subtitle_parser.h"

#include <QStringList>

namespace {

// 100 hours: no subtitle format counts more than two digits of hours.
constexpr qint64 kTimeLimitMs = 100LL * 3600 * 1000;

void checkTime(qint64 ms, const QString &text)
{
    if (ms != -1 && (ms < 0 || ms >= kTimeLimitMs))
        Fuzz::fail("a subtitle time outside its range", text);
}

void checkCues(const QList<SubtitleCue> &cues)
{
    for (const SubtitleCue &cue : cues) {
        if (cue.startMs < 0 || cue.startMs >= kTimeLimitMs || cue.endMs < 0 || cue.endMs >= kTimeLimitMs)
            Fuzz::fail("a cue outside the range of subtitle times", cue.text);
        Q_UNUSED(SubtitleParser::displayText(cue.text));
    }
}

void readTimes(const QString &piece)
{
    checkTime(SubtitleParser::parseTimecode(piece), piece);
    checkTime(SubtitleParser::parseAssTime(piece), piece);
    checkTime(SubtitleParser::parseAssTime(SubtitleParser::trimmed(piece)), piece);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Fuzz::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = Fuzz::bytes(data, size);
    const SubtitleDecoding::Decoded decoded = SubtitleDecoding::decode(bytes);
    Q_UNUSED(SubtitleDecoding::name(decoded.encoding));
    const QString &text = decoded.text;

    static const QStringList urls{QStringLiteral("https://cdn.example/sub/a.srt"), QStringLiteral("https://cdn.example/sub/a.vtt"),
                                  QStringLiteral("https://cdn.example/sub/a.ass"), QStringLiteral("https://cdn.example/sub/get?id=1")};
    for (const QString &url : urls) {
        Q_UNUSED(SubtitleParser::detectFormat(text, url));
        checkCues(SubtitleParser::parse(text, url));
    }
    // Each reader on its own too: the content's detection would otherwise keep a WebVTT
    // header from ever reaching the SubRip reader.
    checkCues(SubtitleParser::parseSrt(text));
    checkCues(SubtitleParser::parseVtt(text));
    checkCues(SubtitleParser::parseAss(text));

    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size() && i < 64; ++i) {
        const QString &line = lines.at(i);
        readTimes(line);
        for (const QString &arrowPart : line.split(QLatin1String("-->")))
            readTimes(arrowPart);
        const QStringList fields = line.split(QLatin1Char(','));
        for (qsizetype f = 0; f < fields.size() && f < 16; ++f)
            readTimes(fields.at(f));
    }
    return 0;
}
