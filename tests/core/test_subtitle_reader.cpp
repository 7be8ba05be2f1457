// The subtitle reader: the three formats with their timestamps, multi-line cues and markup,
// the choice of format, the encodings (UTF-8, Windows-1256, the Latin-1 fallback), the cue
// look-up against a plain scan, and the download with its 7-day cache on a fake clock.
#include "data/playback/subtitle_cue_index.h"
#include "data/playback/subtitle_parser.h"
#include "data/playback/subtitle_service.h"
#include "foundation/preferences.h"
#include "fake_clock.h"
#include "test_support.h"

#include <QRandomGenerator>
#include <QTcpServer>
#include <QTest>

#include <memory>
#include <optional>

using namespace nivra::test;

namespace {

using Cues = QList<SubtitleCue>;

// Writes a cue list as one line so that a whole parse result can be compared and printed at once.
// A cue from 1000 to 2500 with the lines a and b becomes "1000-2500 a|b". No cues give an empty
// text, which is what the rows for unreadable files expect.
QString cuesText(const Cues &cues)
{
    QStringList out;
    // The cue's text is filled in last, after both times, so a "%1" inside a subtitle is not
    // mistaken for a placeholder.
    for (const SubtitleCue &c : cues)
        out << QStringLiteral("%1-%2 %3").arg(c.startMs).arg(c.endMs).arg(QString(c.text).replace(QLatin1Char('\n'), QLatin1Char('|')));
    return out.join(QStringLiteral("; "));
}

} // namespace

// The parser, decoder and index tests call plain functions on values held in memory. The fetch
// tests build a service with its own clock, so no cached text or time passes from one test to the
// next.
class TestSubtitleReader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void timecodes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("ms");
        QTest::newRow("srt comma") << "00:00:01,999" << qint64(1999);
        // The digits after the point are a decimal fraction, not a count of milliseconds: .5 is
        // 500. With 1 hour, 2 minutes and 3 seconds that makes 3600000 + 120000 + 3500 = 3723500.
        QTest::newRow("one-digit fraction") << "1:02:03.5" << qint64(3723500);
        QTest::newRow("minutes form") << "01:02.250" << qint64(62250);
        QTest::newRow("seconds form") << "7.25" << qint64(7250);
        // A part that is not a number counts as 0 and the others still count, so only the one
        // minute remains.
        QTest::newRow("unreadable part") << "xx:01:00.000" << qint64(60000);
        // Four parts match none of the known forms and give 0. The value -1 is kept for times that
        // are negative or too large.
        QTest::newRow("four parts") << "1:2:3:4" << qint64(0);
        // This is the upper limit. One millisecond more would be 100 hours, which the next row
        // shows refused.
        QTest::newRow("largest time") << "99:59:59.999" << qint64(359999999);
        QTest::newRow("hours past two digits") << "100:00:00.000" << qint64(-1);
        QTest::newRow("hours far too big") << "9999999999999:00:00.000" << qint64(-1);
        // Four hundred nines do not fit a double, whose largest value is near 1.8e308. The result
        // has to be refused before it becomes an integer, because converting a double that is out
        // of range is undefined in C++.
        QTest::newRow("hours beyond a double") << (QString(400, QLatin1Char('9')) + ":00:00.000") << qint64(-1);
        QTest::newRow("negative") << "-1:00:00.000" << qint64(-1);
        // Qt's number parsing accepts "inf", so the text is a valid number and only the range
        // check stops it.
        QTest::newRow("infinite seconds") << "inf" << qint64(-1);
    }
    void timecodes()
    {
        QFETCH(QString, text);
        QFETCH(qint64, ms);
        QCOMPARE(SubtitleParser::parseTimecode(text), ms);
    }

    void assTimes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("ms");
        QTest::newRow("centiseconds") << "0:00:01.50" << qint64(1500);
        QTest::newRow("one digit") << "0:00:02.5" << qint64(2500);
        // The fraction is cut after three digits and not rounded: .12345 gives 123 ms on top of
        // the hour.
        QTest::newRow("long fraction cut") << "1:00:00.12345" << qint64(3600123);
        QTest::newRow("no fraction") << "0:01:05" << qint64(65000);
        // This form needs hours, minutes and seconds. Two parts are refused here, while
        // parseTimecode reads them as minutes and seconds.
        QTest::newRow("two parts") << "01:05.00" << qint64(-1);
        QTest::newRow("hours far too big") << "9999999999999:00:00.00" << qint64(-1);
        QTest::newRow("hours past 64 bits") << "99999999999999999999:00:00.00" << qint64(-1);
        // The minutes are the largest 64-bit number, so they are read without error and would
        // overflow once multiplied into milliseconds. The range has to be checked before the
        // multiplication.
        QTest::newRow("minutes far too big") << "0:9223372036854775807:00.00" << qint64(-1);
        QTest::newRow("negative") << "-1:00:00.00" << qint64(-1);
    }
    void assTimes()
    {
        QFETCH(QString, text);
        QFETCH(qint64, ms);
        QCOMPARE(SubtitleParser::parseAssTime(text), ms);
    }

    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("url");
        // The expected cues are written in the form cuesText produces, with | for a line break and
        // a semicolon between cues.
        QTest::addColumn<QString>("expected");

        const QString srt = QStringLiteral("1\n00:00:01,000 --> 00:00:02,500\n<i>Hello</i>\nthere\n\n"
                                           "2\n00:00:03,000 --> 00:00:04,000\n  second  \n");
        // The parser trims the text and drops the cue number but leaves <i> in place. Removing
        // tags is left to displayText, so the cue list still holds the markup.
        QTest::newRow("srt: numbers, two lines, markup kept") << srt << "https://x/s.srt"
                                                              << "1000-2500 <i>Hello</i>|there; 3000-4000 second";
        QString windows = srt;
        windows.replace(QLatin1String("\n"), QLatin1String("\r\n"));
        // Both changes are invisible in the result: the mark before the first number must not
        // spoil that block, and no carriage return may stay at the end of a line.
        QTest::newRow("srt: CRLF and byte-order mark read the same") << QChar(0xFEFF) + windows << "https://x/s.srt"
                                                                       << "1000-2500 <i>Hello</i>|there; 3000-4000 second";
        // The first block shows that a timing line may come first. The second has a valid time but
        // no text, so it makes no cue.
        QTest::newRow("srt: no cue number; lone timing line skipped")
            << "00:00:05,000 --> 00:00:06,000\nno number\n\n3\n00:00:07,000 --> 00:00:08,000\n\n\n" << "" << "5000-6000 no number";
        // A line holding only spaces and a tab separates blocks like an empty one. Otherwise the
        // second cue would be swallowed into the text of the first.
        QTest::newRow("srt: blank lines with spaces between blocks")
            << "1\n00:00:01,000 --> 00:00:02,000\na\n \t \n2\n00:00:03,000 --> 00:00:04,000\nb" << "" << "1000-2000 a; 3000-4000 b";
        // A block without a timing line is skipped whole and reading goes on with the next. The
        // times also show that a point is accepted where the format usually has a comma.
        QTest::newRow("srt: block without timing skipped") << "1\nnot a time\ntext\n\n2\n00:00:01.5 --> 00:00:02.25\nok" << ""
                                                           << "1500-2250 ok";

        // Only blocks with a timing line become cues, which drops the header, the note and the
        // style block. The id above a timing line and the settings after the end time are ignored.
        QTest::newRow("vtt: header, ids, settings, short times, NOTE")
            << "WEBVTT\nKind: captions\n\nNOTE a comment\n\ncue-1\n00:00:01.000 --> 00:00:02.000\nfirst\nline two\n\n"
               "01:02.250 --> 01:04.000 align:start\nsecond\n\nSTYLE\n::cue { color: red }"
            << "https://x/a.vtt" << "1000-2000 first|line two; 62250-64000 second";
        // Once the extension has chosen this format, the first block is taken for the header
        // without looking for WEBVTT, so a cue placed there is lost. The query after the extension
        // does not hide it.
        QTest::newRow("vtt by extension: first block dropped like a header")
            << "00:00:01.000 --> 00:00:02.000\ndropped\n\n00:00:03.000 --> 00:00:04.000\nkept" << "https://x/sub.vtt?x=1"
            << "3000-4000 kept";

        // The Format line of the events section names the columns, so a dialogue above it cannot
        // be read. The Format line of the styles section lists other columns and must not be used
        // for the events.
        const QString ass = QStringLiteral(
            "[Script Info]\nTitle: t\n\n[V4+ Styles]\nFormat: Name, Fontname\nStyle: Default,Arial\n\n[Events]\n"
            "Dialogue: 0,0:00:00.00,0:00:09.00,Default,,0,0,0,,before format\n"
            "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
            "Dialogue: 0,0:00:01.50,0:00:03.00,Default,,0,0,0,,{\\i1}Hello, world\\Nthird\n"
            "Comment: 0,0:00:04.00,0:00:05.00,Default,,0,0,0,,a comment\n"
            "Dialogue: 0,0:00:06.00,0:00:07.00,Default,,0,0,0,,{\\pos(1,2)}\n"
            "Dialogue: 0,bad,0:00:07.00,Default,,0,0,0,,bad start\n"
            "Dialogue: 0,0:00:08.00\n");
        // Of the five Dialogue lines one survives. The others come before the format, hold nothing
        // but an override block, have an unreadable start, or end too early. Text is the last
        // column, so the comma in "Hello, world" belongs to it.
        QTest::newRow("ass: override blocks, \\N, commas, skipped lines") << ass << "" << "1500-3000 Hello, world|third";

        // The folder name contains the letters "ass". Only the extension of the path may decide,
        // or this file would be read as the wrong format and give no cues.
        QTest::newRow("srt in a URL whose path has 'class' stays srt")
            << "1\n00:00:01,000 --> 00:00:02,000\nok" << "https://cdn.example.com/class/assets/1.srt" << "1000-2000 ok";
        QTest::newRow("srt with 'ass' in the host stays srt") << "1\n00:00:01,000 --> 00:00:02,000\nok"
                                                              << "https://assets.example.com/sub?name=x.ass" << "1000-2000 ok";
        // The start is beyond the limit, so parseAssTime returns -1 and the line is dropped. The
        // line after it is read as usual.
        QTest::newRow("ass: a time out of range skips that line only")
            << QStringLiteral("[Events]\nFormat: Layer, Start, End, Style, Text\n"
                              "Dialogue: 0,9999999999999:00:00.00,0:00:01.00,Default,x\n"
                              "Dialogue: 0,0:00:02.00,0:00:03.00,Default,kept\n")
            << "" << "2000-3000 kept";
        QTest::newRow("vtt: a time out of range skips that cue only")
            << "WEBVTT\n\n100:00:00.000 --> 100:00:01.000\nlost\n\n00:01.000 --> 00:02.000\nkept" << "https://x/a.vtt"
            << "1000-2000 kept";
        QTest::newRow("empty text") << "" << "https://x/a.srt" << "";
        QTest::newRow("garbage") << "\x01\x02 nothing here" << "https://x/a.ass" << "";
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(QString, url);
        QFETCH(QString, expected);
        QCOMPARE(cuesText(SubtitleParser::parse(text, url)), expected);
    }

    // What the player shows of a cue: plain text, the formatting tags gone, their words kept.
    void displayText_data()
    {
        QTest::addColumn<QString>("cue");
        QTest::addColumn<QString>("shown");
        QTest::newRow("srt italic over two lines") << "<i>سلام، حالت چطوره؟</i>\nباید برسیم." << "سلام، حالت چطوره؟\nباید برسیم.";
        QTest::newRow("upper case, bold, underline") << "<B>a</B> <u>b</u>" << "a b";
        QTest::newRow("font with attributes") << "<font color=\"#ffff00\">yellow</font>" << "yellow";
        // The speaker's name belongs to the tag and goes with it. The timestamp inside the line is
        // removed as well, leaving only the spoken words.
        QTest::newRow("vtt class, voice, inline time") << "<c.loud>hey</c> <v Mina>you</v><00:00:01.500>!" << "hey you!";
        // The stretch from < to > has the outline of a tag but no known tag name, so it stays.
        // Removing everything between angle brackets would delete words of the dialogue.
        QTest::newRow("a lone angle bracket stays") << "a < b and c>d" << "a < b and c>d";
        QTest::newRow("unknown tag stays") << "<blink>x</blink>" << "<blink>x</blink>";
    }
    void displayText()
    {
        QFETCH(QString, cue);
        QTEST(SubtitleParser::displayText(cue), "shown");
    }

    void detectFormat_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("format");
        using F = SubtitleParser::Format;
        // The content is asked before the address: a header decides even after leading spaces and
        // against the extension.
        QTest::newRow("WEBVTT header wins over .srt") << "\xEF\xBB\xBF  WEBVTT\n\n" << "https://x/a.srt" << int(F::Vtt);
        QTest::newRow("[Events] wins over .vtt") << "[Events]\nFormat: Start, End, Text" << "https://x/a.vtt" << int(F::Ass);
        QTest::newRow("[Script Info]") << "[Script Info]\n" << "" << int(F::Ass);
        // The text "1" gives no hint, so the address decides, here without regard to letter case.
        QTest::newRow(".ssa extension") << "1" << "https://x/b.SSA" << int(F::Ass);
        QTest::newRow(".vtt extension") << "1" << "/sub/b.vtt" << int(F::Vtt);
        // Only the path's extension counts. With no hint in the text or the path, the result is
        // the srt format.
        QTest::newRow("vtt only in the query") << "1" << "https://x/get?f=vtt" << int(F::Srt);
        QTest::newRow("'class' folder") << "1" << "https://x/class/b.srt" << int(F::Srt);
        QTest::newRow("'ass' in the host, no extension") << "1" << "https://mass.example.com/sub" << int(F::Srt);
    }
    void detectFormat()
    {
        QFETCH(QString, text);
        QFETCH(QString, url);
        QFETCH(int, format);
        // Both sides are compared as int, so the format enum does not have to be known to Qt's
        // type system for use as a column.
        QCOMPARE(int(SubtitleParser::detectFormat(text, url)), format);
    }

    void encodings_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("encoding");
        using E = SubtitleDecoding::Encoding;
        const QString persian = QStringLiteral("سلام دنیا، چطوری؟ گل و ژاله");
        QTest::newRow("utf-8") << persian.toUtf8() << persian << int(E::Utf8);
        // A Persian file in the Windows Arabic code page (the Arabic yeh those files use).
        const QString arabicYeh = QStringLiteral("سلام دنيا، چطوري؟ گل و ژاله");
        // The sentence is spelled with the Arabic yeh because Windows-1256 has no Persian one.
        // With the Persian letter the bytes could not give back the same text.
        QTest::newRow("windows-1256") << SubtitleDecoding::toWindows1256(arabicYeh) << arabicYeh << int(E::Windows1256);
        // Most of these bytes are digits and punctuation, which look the same in all three
        // encodings. The choice has to rest on the few Arabic letters.
        QTest::newRow("windows-1256 with an English line")
            << SubtitleDecoding::toWindows1256(QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\nOK سلام دوستان عزيز من")) << QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\nOK سلام دوستان عزيز من")
            << int(E::Windows1256);
        // Windows-1256 has these French letters at the same byte values, so the text would come
        // out right either way. Only the encoding column shows that Latin-1 was chosen.
        QTest::newRow("latin-1 fallback") << QByteArray("Le caf\xe9 est d\xe9j\xe0 pr\xeat.") << QStringLiteral("Le café est déjà prêt.")
                                          << int(E::Latin1);
        // The last bytes begin a UTF-8 sequence they do not finish: not UTF-8, nothing lost.
        QTest::newRow("latin-1 ending in a cut sequence") << QByteArray("1\n00:00:01,000 --> 00:00:02,000\nCaf\xe9")
                                                          << QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\nCafé") << int(E::Latin1);
        // The byte D8 opens a two-byte UTF-8 letter whose second byte is absent. The whole text is
        // then read as Latin-1, where D8 is Ø, and no replacement character appears.
        QTest::newRow("utf-8 cut inside its last letter") << QByteArray("ok \xd8") << QStringLiteral("ok \u00d8") << int(E::Latin1);
    }
    void encodings()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QFETCH(int, encoding);
        const auto decoded = SubtitleDecoding::decode(bytes);
        QCOMPARE(decoded.text, text);
        QCOMPARE(int(decoded.encoding), encoding);
    }

    // The index answers what a scan of the file order answers, overlaps, gaps, unsorted cues
    // and empty cues included; at a cue's end it is gone, at its start it is there.
    void cueIndexMatchesScan()
    {
        // Positions in this list are the answers indexAt gives, so its order matters. The cues are
        // deliberately not sorted by time: "c" starts first but stands third.
        const Cues fixed{{1000, 2000, QStringLiteral("a")}, {1500, 3000, QStringLiteral("b")}, {500, 1200, QStringLiteral("c")},
                         {4000, 4000, QStringLiteral("empty")}, {2000, 2500, QStringLiteral("d")}};
        const SubtitleCueIndex fixedIndex(fixed);
        QCOMPARE(fixedIndex.indexAt(999), 2);
        // Both "a" and "c" cover 1000. The one that stands earlier in the file wins, not the one
        // that started earlier.
        QCOMPARE(fixedIndex.indexAt(1000), 0);
        QCOMPARE(fixedIndex.indexAt(1999), 0);
        QCOMPARE(fixedIndex.indexAt(2000), 1); // "a" ended; "b" comes before "d" in the file
        // An end is exclusive: "b" runs to 3000 and is already gone there. By the same rule the
        // cue from 4000 to 4000 is never shown.
        QCOMPARE(fixedIndex.indexAt(3000), -1);
        QCOMPARE(fixedIndex.indexAt(4000), -1);
        QCOMPARE(SubtitleCueIndex().indexAt(10), -1);

        // A fixed seed gives the same cues on each run, so a failure can be repeated.
        QRandomGenerator rng(18);
        for (int round = 0; round < 50; ++round) {
            Cues cues;
            const int n = int(rng.bounded(1, 60));
            for (int i = 0; i < n; ++i) {
                const qint64 start = rng.bounded(0, 20000);
                // A length below zero gives a cue that ends before it starts. Such a cue covers no
                // moment, and the index has to agree with the scan on that as well.
                cues.append({start, start + rng.bounded(-100, 3000), QString::number(i)});
            }
            const SubtitleCueIndex index(cues);
            // Starts stay below 20000 and lengths below 3000, so no cue reaches 23000. The walk
            // therefore also asks before the first cue and after the last one.
            for (qint64 t = -50; t < 24000; t += 37)
                QCOMPARE(index.indexAt(t), SubtitleCueIndex::scanAt(cues, t));
        }
    }

    // The download: decoded, cached for 7 days (no request while fresh, a new one at 7 days),
    // and every failure an empty list.
    void fetchAndCache()
    {
        DevServerFixture fx;
        FakeClock clock;
        Preferences prefs;
        // The service is handed pointers to both objects. They are declared before it and so
        // outlive it, an order that has to be kept.
        SubtitleService service(&prefs, &clock);

        const QString url = fx.origin() + QStringLiteral("/subtitles/movie-1.srt");
        const Cues first = await(service.fetch(url));
        QVERIFY(!first.isEmpty());
        // The request count tells a download from an answer out of the cache, since both return
        // the same kind of list.
        QCOMPARE(service.requestCount(), 1);
        const QString key = SubtitleService::cacheKey(url);
        QVERIFY(key.startsWith(QLatin1String("subtitle_cache_")));
        // The key has to be the same on each call for one address, otherwise a stored file would
        // not be found again.
        QCOMPARE(SubtitleService::cacheKey(url), key);
        QVERIFY(prefs.getString(key).has_value());
        // The time of storing sits beside the text under the same key with "_time" added. It comes
        // from the service's clock, which is why advancing the fake one can age the entry.
        QCOMPARE(prefs.getInt(key + QStringLiteral("_time")), clock.nowMs());

        // Just under 7 days: the cache answers, even with the file changed behind it.
        prefs.setString(key, QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\nfrom the cache"));
        // Only the text was replaced, so the stored time still counts from the download. One
        // millisecond below the limit is still fresh.
        clock.advance(SubtitleService::kMaxAgeMs - 1);
        const Cues cached = await(service.fetch(url));
        QCOMPARE(service.requestCount(), 1);
        QCOMPARE(cuesText(cached), QStringLiteral("1000-2000 from the cache"));

        // At 7 days: dropped and downloaded again.
        clock.advance(1);
        // At exactly kMaxAgeMs the entry is already too old, so the limit itself is not part of
        // the fresh period.
        const Cues fresh = await(service.fetch(url));
        QCOMPARE(service.requestCount(), 2);
        // Matching the first download shows that the replaced text is gone, and the check below
        // that the new entry starts its own seven days.
        QCOMPARE(fresh, first);
        QCOMPARE(prefs.getInt(key + QStringLiteral("_time")), clock.nowMs());
    }

    void fetchEncodingsAndFailures_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("firstText");
        QTest::addColumn<bool>("cached");
        QTest::newRow("windows-1256") << "/subtitles/cp1256-0.srt" << QStringLiteral("سلام، حال شما چطور است؟").replace(QChar(0x06CC), QChar(0x064A)) << true;
        QTest::newRow("latin-1") << "/subtitles/latin1-0.srt" << QStringLiteral("Le café est déjà prêt.") << true;
        // An empty firstText means that the wording is not checked and only the number of cues
        // counts.
        QTest::newRow("vtt") << "/subtitles/movie-8.vtt" << QString() << true;
        QTest::newRow("ass") << "/subtitles/movie-9.ass" << QString() << true;
        // The file arrives but holds no readable cue. It is cached all the same, because storing
        // depends on the download and not on what the parser finds in it.
        QTest::newRow("broken file: no cues") << "/subtitles/broken-3.srt" << QString() << true;
        QTest::newRow("404: no cues, nothing cached") << "/subtitles/none-1.srt" << QString() << false;
    }
    void fetchEncodingsAndFailures()
    {
        QFETCH(QString, path);
        QFETCH(QString, firstText);
        QFETCH(bool, cached);
        DevServerFixture fx;
        FakeClock clock;
        Preferences prefs;
        SubtitleService service(&prefs, &clock);
        const QString url = fx.origin() + path;
        const Cues cues = await(service.fetch(url));
        // The file name decides what is expected, so a new row for a file without cues needs
        // "broken" or "none" in its path.
        if (path.contains(QLatin1String("broken")) || path.contains(QLatin1String("none")))
            QVERIFY(cues.isEmpty());
        else
            QVERIFY(cues.size() >= 4);
        if (!firstText.isEmpty())
            QCOMPARE(cues.first().text, firstText);
        QCOMPARE(prefs.getString(SubtitleService::cacheKey(url)).has_value(), cached);
    }

    // A download still running when the player (and its service) goes: the fetch returns, empty,
    // as the service goes, rather than waiting for ever on a reply that went with it.
    void fetchEndsWithItsService()
    {
        QTcpServer silent; // takes the request and never answers
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        FakeClock clock;
        // No preferences are passed, so the fetch has to work without a cache.
        auto service = std::make_unique<SubtitleService>(nullptr, &clock);
        std::optional<Cues> result;
        // The result is delivered through a callback. Waiting for it here would block the test
        // before it could destroy the service.
        QCoro::connect(service->fetch(QStringLiteral("http://127.0.0.1:%1/a.srt").arg(silent.serverPort())), this,
                       [&result](const Cues &cues) { result = cues; });
        // A pending connection shows that the download has really begun. Destroying the service
        // earlier would test a fetch that had not reached the network.
        QTRY_VERIFY_WITH_TIMEOUT(silent.hasPendingConnections(), 20000);
        QVERIFY(!result);
        service.reset();
        // Nothing runs the event loop between the reset and this check, so the callback must have
        // been called while the service was being destroyed.
        QVERIFY(result.has_value());
        QVERIFY(result->isEmpty());
    }

    void fetchUnreachable()
    {
        FakeClock clock;
        SubtitleService service(nullptr, &clock);
        QVERIFY(await(service.fetch(QString())).isEmpty());
        // An empty address returns before a request is made, so the count stays at 0. The closed
        // port below does try, and its failure is also an empty list.
        QCOMPARE(service.requestCount(), 0);
        // A closed port.
        QVERIFY(await(service.fetch(QStringLiteral("http://127.0.0.1:9/a.srt"))).isEmpty());
    }
};

// The network classes need a running application object and its event loop. The guiless main
// provides both without a display.
QTEST_GUILESS_MAIN(TestSubtitleReader)
#include "test_subtitle_reader.moc"
