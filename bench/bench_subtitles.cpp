// What subtitles cost the player: reading a 3,000-cue SRT and a 3,000-event ASS file (decode
// from bytes, then parse; the same work as a download or a cache hit), building the cue index,
// and the look-up that runs on every position report, by the index and by a plain scan of
// the file order. Each figure is the median of several alternated runs with its spread
// (min..max); the look-ups are timed over positions spread across the whole file.
//
//   build/bench/bench_subtitles [runs]

#include "data/playback/subtitle_cue_index.h"
#include "data/playback/subtitle_parser.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// Both generated files and the parsed-count check in main use this, but the "3,000" in the printed
// labels is plain text and has to be changed along with it.
constexpr int kCues = 3000;

// SRT gets two-digit hours and milliseconds after `sep`; ASS gets unpadded hours and hundredths,
// and ignores `sep`. So 3400 ms becomes "00:00:03,400" or "0:00:03.40". The ASS division drops the
// last digit, which loses nothing here because the generated times are all multiples of 200 ms.
QString timecode(qint64 ms, QChar sep, bool ass)
{
    if (ass)
        return QStringLiteral("%1:%2:%3.%4").arg(ms / 3600000).arg(ms / 60000 % 60, 2, 10, QLatin1Char('0')).arg(ms / 1000 % 60, 2, 10, QLatin1Char('0')).arg(ms % 1000 / 10, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2:%3%4%5").arg(ms / 3600000, 2, 10, QLatin1Char('0')).arg(ms / 60000 % 60, 2, 10, QLatin1Char('0')).arg(ms / 1000 % 60, 2, 10, QLatin1Char('0')).arg(sep).arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

QByteArray makeSrt()
{
    QString out;
    for (int i = 0; i < kCues; ++i) {
        // Each cue lasts 2000 ms and the next starts 2400 ms after it, leaving 400 ms with no cue:
        // 1000–3000, then 3400–5400. The last one (i = 2999) runs from 7198600 to 7200600.
        const qint64 start = 1000 + qint64(i) * 2400;
        out += QString::number(i + 1) + QStringLiteral("\r\n") + timecode(start, u',', false) + QStringLiteral(" --> ")
            + timecode(start + 2000, u',', false) + QStringLiteral("\r\n");
        out += QStringLiteral("<i>این یک زیرنویس آزمایشی است</i> شماره %1\r\nو خط دوم آن با چند کلمه\r\n\r\n").arg(i + 1);
    }
    return out.toUtf8();
}

QByteArray makeAss()
{
    QString out = QStringLiteral("[Script Info]\nScriptType: v4.00+\n\n[V4+ Styles]\nFormat: Name, Fontname, Fontsize\nStyle: Default,Arial,48\n\n"
                                 "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n");
    for (int i = 0; i < kCues; ++i) {
        // Same timing as the SRT, so both files cover the same span.
        const qint64 start = 1000 + qint64(i) * 2400;
        out += QStringLiteral("Dialogue: 0,%1,%2,Default,,0,0,0,,{\\i1\\c&H00FFFF&}این یک زیرنویس، آزمایشی است %3\\Nو خط دوم\n")
                   .arg(timecode(start, u'.', true), timecode(start + 2000, u'.', true))
                   .arg(i + 1);
    }
    return out.toUtf8();
}

struct Stats
{
    double median = 0;
    double min = 0;
    double max = 0;
};

// Takes a copy, so sorting leaves the caller's run order alone. The list must not be empty. With
// an even count the upper middle value is the median: for 10 runs, the sixth smallest.
Stats stats(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.first(), v.last()};
}

void print(const char *what, const Stats &s, const char *unit)
{
    std::printf("%-44s median %9.3f %s   (min %9.3f, max %9.3f)\n", what, s.median, unit, s.min, s.max);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Text that is not a number reads as 0 and so becomes 3 runs, which also keeps the lists given
    // to stats() from being empty.
    const int runs = argc > 1 ? std::max(3, QByteArray(argv[1]).toInt()) : 9;
    const QByteArray srt = makeSrt();
    const QByteArray ass = makeAss();
    std::printf("SRT %d cues, %.0f KiB; ASS %d events, %.0f KiB; %d runs each, alternated\n", kCues, srt.size() / 1024.0, kCues,
                ass.size() / 1024.0, runs);

    QList<double> srtMs;
    QList<double> assMs;
    QList<double> indexMs;
    // Declared outside the loop because the last run's cues feed the look-up part below.
    QList<SubtitleCue> cues;
    // Collects a result from each timed step and is printed at the end, so the compiler cannot
    // drop the work as unused.
    qsizetype sink = 0;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        cues = SubtitleParser::parse(SubtitleDecoding::decode(srt).text, QStringLiteral("https://x/a.srt"));
        srtMs << t.nsecsElapsed() / 1e6;
        sink += cues.size();

        t.restart();
        const QList<SubtitleCue> assCues = SubtitleParser::parse(SubtitleDecoding::decode(ass).text, QStringLiteral("https://x/a.ass"));
        assMs << t.nsecsElapsed() / 1e6;
        sink += assCues.size();

        t.restart();
        const SubtitleCueIndex index(cues);
        indexMs << t.nsecsElapsed() / 1e6;
        // 5000 ms falls inside the second generated cue (3400–5400).
        sink += index.indexAt(5000);
    }
    // Stops before cues.last() could meet an empty list, and before look-ups are timed over a list
    // of another length.
    if (cues.size() != kCues) {
        std::printf("unexpected cue count %lld\n", static_cast<long long>(cues.size()));
        return 1;
    }
    print("read 3,000-cue SRT (decode + parse)", stats(srtMs), "ms");
    print("read 3,000-event ASS (decode + parse)", stats(assMs), "ms");
    print("build the cue index", stats(indexMs), "ms");

    // Look-ups: positions every 40 ms (a 25 fps position report) across the whole file.
    const SubtitleCueIndex index(cues);
    const qint64 end = cues.last().endMs + 1000;
    QList<qint64> positions;
    // With the generated times, `end` is 7201600, giving 180040 positions. They include the gaps
    // between cues and the stretches before the first and after the last, so misses are timed too.
    for (qint64 p = 0; p < end; p += 40)
        positions << p;
    QList<double> indexNs;
    QList<double> scanNs;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        for (const qint64 p : std::as_const(positions))
            sink += index.indexAt(p);
        // The mean over one pass, so min and max later compare whole passes, not single look-ups.
        indexNs << double(t.nsecsElapsed()) / positions.size();

        t.restart();
        for (const qint64 p : std::as_const(positions))
            sink += SubtitleCueIndex::scanAt(cues, p);
        scanNs << double(t.nsecsElapsed()) / positions.size();
    }
    print("look-up per frame, index (O(log n))", stats(indexNs), "ns");
    print("look-up per frame, plain scan (O(n))", stats(scanNs), "ns");
    std::printf("(%lld look-ups a run; checksum %lld)\n", static_cast<long long>(positions.size()), static_cast<long long>(sink));
    return 0;
}
