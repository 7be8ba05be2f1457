/*
 * Produces sample pictures and sample subtitle text in memory, reading nothing from disk. A
 * picture request is checked against the size table, which doubles as the list of known kinds,
 * then looked up in a process-wide cache, and is painted and encoded only on a miss. The caption
 * is settled before the lookup because it is part of the cache key. Subtitles take a separate
 * path: they are rebuilt on each call from a fixed set of lines, with the id choosing where in the
 * set to begin.
 */
#include "images.h"

#include <QBuffer>
#include <QCache>
#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextStream>

#include <optional>

namespace devserver {

namespace {

struct Shape
{
    int w;
    int h;
};

Shape shapeOf(const QString &kind)
{
    if (kind == QLatin1String("poster"))
        return {300, 450};
    if (kind == QLatin1String("backdrop") || kind == QLatin1String("slider"))
        return {960, 540};
    if (kind == QLatin1String("episode"))
        return {480, 270};
    if (kind == QLatin1String("avatar") || kind == QLatin1String("portrait"))
        return {256, 256};
    if (kind == QLatin1String("actor"))
        return {300, 400};
    if (kind == QLatin1String("reel"))
        return {270, 480};
    if (kind == QLatin1String("playlist"))
        return {400, 400};
    // isKnownKind() looks for this zero width, so adding a size above is what makes a new kind
    // acceptable.
    return {0, 0};
}

// Hours are not wrapped, while minutes and seconds are taken modulo 60. With comma set, 3723004 ms
// gives 01:02:03,004 as SRT writes it; without it the separator is the dot of WebVTT.
QString timecode(int ms, bool comma)
{
    const int h = ms / 3600000;
    const int m = (ms / 60000) % 60;
    const int s = (ms / 1000) % 60;
    const int f = ms % 1000;
    return QStringLiteral("%1:%2:%3%4%5")
        .arg(h, 2, 10, QLatin1Char('0'))
        .arg(m, 2, 10, QLatin1Char('0'))
        .arg(s, 2, 10, QLatin1Char('0'))
        .arg(comma ? QLatin1Char(',') : QLatin1Char('.'))
        .arg(f, 3, 10, QLatin1Char('0'));
}

// ASS times have an unpadded hour and hundredths of a second, so the last digit of the
// milliseconds is cut off, not rounded: 9009 ms gives 0:00:09.00.
QString assTime(int ms)
{
    return QStringLiteral("%1:%2:%3.%4")
        .arg(ms / 3600000)
        .arg((ms / 60000) % 60, 2, 10, QLatin1Char('0'))
        .arg((ms / 1000) % 60, 2, 10, QLatin1Char('0'))
        .arg((ms % 1000) / 10, 2, 10, QLatin1Char('0'));
}

const char *const kLines[] = {
    "سلام، حالت چطوره؟",
    "باید قبل از تاریکی برسیم.",
    "این فقط یک آزمایش است.",
    "Where did you put the map?",
    "صبر کن! صدای چیزی را شنیدی؟",
    "We are not alone here.",
    "فردا صبح حرکت می‌کنیم.",
    "هیچ‌کس نباید بفهمد.",
};

// Drawn pictures, shared by every server of the process (the tests start one per case): a
// picture is the same whenever its kind, id, format and printed text are.
class DrawnPictures
{
public:
    static DrawnPictures &instance()
    {
        static DrawnPictures pictures;
        return pictures;
    }
    // Returns a copy and not the cached pointer: once the lock is released, another insert may
    // evict and delete the entry. The copy is cheap because QByteArray shares its data.
    std::optional<QByteArray> find(const QString &key)
    {
        const QMutexLocker lock(&m_lock);
        if (const QByteArray *hit = m_cache.object(key))
            return *hit;
        return std::nullopt;
    }
    void insert(const QString &key, const QByteArray &bytes)
    {
        const QMutexLocker lock(&m_lock);
        // The cache takes ownership of the new array and charges its size in bytes against the
        // limit below; the floor of 1 keeps an empty result from being free.
        m_cache.insert(key, new QByteArray(bytes), int(qMax<qsizetype>(1, bytes.size())));
    }

private:
    QMutex m_lock;
    QCache<QString, QByteArray> m_cache{64 * 1024 * 1024};
};

} // namespace

ImageFactory::ImageFactory(std::function<QString(const QString &, qint64)> label)
    : m_label(std::move(label))
{
}

bool ImageFactory::isKnownKind(const QString &kind)
{
    return shapeOf(kind).w > 0;
}

QByteArray ImageFactory::image(const QString &kind, qint64 id, const QString &format, QByteArray *contentType)
{
    if (!isKnownKind(kind))
        return {};
    const QString fmt = format == QLatin1String("png") ? QStringLiteral("png") : QStringLiteral("jpg");
    if (contentType)
        *contentType = fmt == QLatin1String("png") ? QByteArray("image/png") : QByteArray("image/jpeg");
    // Text is drawn only with a GUI application (fonts need one); playlist covers carry none.
    QString text;
    if (kind != QLatin1String("playlist") && qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        text = m_label ? m_label(kind, id) : QString();
        if (text.isEmpty())
            text = QStringLiteral("#%1").arg(id);
    }
    // The text goes last, after a line break, so its content cannot be mistaken for another field.
    // Under a GUI application, poster 7 without a label has the key "poster/7.jpg", a line break,
    // then "#7". A changed label makes a new key, so an outdated caption is not served.
    const QString key = kind + QLatin1Char('/') + QString::number(id) + QLatin1Char('.') + fmt + QLatin1Char('\n') + text;
    if (std::optional<QByteArray> hit = DrawnPictures::instance().find(key))
        return *hit;
    const QByteArray bytes = draw(kind, id, fmt, text);
    DrawnPictures::instance().insert(key, bytes);
    return bytes;
}

QByteArray ImageFactory::draw(const QString &kind, qint64 id, const QString &format, const QString &text)
{
    const Shape shape = shapeOf(kind);
    QImage img(shape.w, shape.h, QImage::Format_RGB32);
    // Neighbouring ids land 47 degrees apart on the colour wheel, and the kind's hash shifts the
    // whole series.
    const int hue = int((id * 47 + qHash(kind) % 360) % 360);
    const QColor a = QColor::fromHsv(hue, 170, 150);
    const QColor b = QColor::fromHsv((hue + 60) % 360, 200, 40);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient bg(0, 0, shape.w, shape.h);
    bg.setColorAt(0, a);
    bg.setColorAt(1, b);
    p.fillRect(img.rect(), bg);

    const bool round = kind == QLatin1String("avatar") || kind == QLatin1String("actor") || kind == QLatin1String("portrait");
    if (round) {
        // The gradient fades out at 0.45 of the width but the circle ends at 0.3, so the rim keeps
        // a third of the centre's opacity, about 30 of 90, and shows as an edge.
        QRadialGradient glow(shape.w / 2.0, shape.h * 0.42, shape.w * 0.45);
        glow.setColorAt(0, QColor(255, 255, 255, 90));
        glow.setColorAt(1, QColor(255, 255, 255, 0));
        p.setBrush(glow);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(shape.w / 2.0, shape.h * 0.42), shape.w * 0.3, shape.w * 0.3);
    } else {
        // A few soft shapes so neighbouring pictures differ.
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 5; ++i) {
            // The last two digits of seed place the shape across, and the digits before the last
            // one place it down, both as percentages: id 3 and i 2 give 2347, so seed 347, 47%
            // across and 34% down.
            const int seed = int((id * 131 + i * 977) % 1000);
            p.setBrush(QColor::fromHsv((hue + i * 40) % 360, 120, 220, 50));
            p.drawEllipse(QPointF(shape.w * (seed % 100) / 100.0, shape.h * ((seed / 10) % 100) / 100.0), shape.w * 0.25, shape.w * 0.25);
        }
    }

    // This branch comes before the text test, so a portrait shows no caption even when a label was
    // found. The shoulders ellipse reaches 1.2 times the height, so the lower edge of the picture
    // cuts it off.
    if (kind == QLatin1String("portrait")) {
        // A head and shoulders: the server knows these people only by id.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 150));
        p.drawEllipse(QPointF(shape.w / 2.0, shape.h * 0.38), shape.w * 0.16, shape.w * 0.16);
        p.drawEllipse(QRectF(shape.w * 0.22, shape.h * 0.6, shape.w * 0.56, shape.h * 0.6));
    } else if (!text.isEmpty()) {
        // (A playlist's cover stands for a photo its owner uploaded: it carries no name, since
        // every card and page writes the playlist's name over or beside it.)
        p.setPen(QColor(255, 255, 255, 235));
        QFont f = p.font();
        if (round) {
            f.setPixelSize(shape.w / 3);
            f.setBold(true);
            p.setFont(f);
            p.drawText(QRectF(0, shape.h * 0.42 - shape.w * 0.3, shape.w, shape.w * 0.6), Qt::AlignCenter, text.left(1));
        } else {
            f.setPixelSize(qMax(14, shape.w / 14));
            f.setBold(true);
            p.setFont(f);
            p.drawText(QRectF(shape.w * 0.06, shape.h * 0.55, shape.w * 0.88, shape.h * 0.4), Qt::AlignHCenter | Qt::AlignBottom | Qt::TextWordWrap, text);
        }
    }
    p.end();

    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, format == QLatin1String("png") ? "PNG" : "JPG", 80);
    return out;
}

QByteArray makeSubtitle(const QString &format, qint64 id, int durationSeconds)
{
    // About one cue per 8 seconds, kept between 4 and 60: 240 seconds give 30 cues, 10 seconds
    // still give 4, and 1200 seconds stop at 60.
    const int cues = qBound(4, durationSeconds / 8, 60);
    QString out;
    QTextStream s(&out);
    // The index wraps, so line(i + 1) is valid for the last cue too: id 7 starts at the last of
    // the eight lines and its next cue goes back to the first.
    auto line = [&](int i) { return QString::fromUtf8(kLines[(id + i) % (sizeof(kLines) / sizeof(kLines[0]))]); };
    if (format == QLatin1String("srt")) {
        // Windows line breaks and a byte-order mark on every other file: both occur in the wild.
        const bool windows = id % 2 == 0;
        const QString nl = windows ? QStringLiteral("\r\n") : QStringLiteral("\n");
        // The mark goes in before anything is streamed, and toUtf8() at the end turns it into the
        // bytes EF BB BF.
        if (windows)
            out += QChar(0xFEFF);
        for (int i = 0; i < cues; ++i) {
            const int start = 1000 + i * 8000;
            s << (i + 1) << nl << timecode(start, true) << " --> " << timecode(start + 3500, true) << nl;
            if (i % 5 == 2)
                s << "<i>" << line(i) << "</i>" << nl << line(i + 1) << nl;
            else
                s << line(i) << nl;
            s << nl;
        }
    } else if (format == QLatin1String("vtt")) {
        s << "WEBVTT\n\nNOTE sample file of the development server\n\n";
        for (int i = 0; i < cues; ++i) {
            const int start = 1000 + i * 8000;
            if (i % 3 == 0)
                s << "cue-" << (i + 1) << "\n";
            // mid(3) removes the "00:" of the hour, so 00:00:09.000 becomes 00:09.000; the limit
            // of one hour keeps a real hour from being cut away.
            if (start < 3600000 && i % 2 == 1) // the short minutes:seconds form
                s << timecode(start, false).mid(3) << " --> " << timecode(start + 3500, false).mid(3) << " align:start\n";
            else
                s << timecode(start, false) << " --> " << timecode(start + 3500, false) << "\n";
            s << line(i) << "\n\n";
        }
    } else if (format == QLatin1String("ass")) {
        s << "[Script Info]\nTitle: Nivra sample\nScriptType: v4.00+\nPlayResX: 1280\nPlayResY: 720\n\n"
          << "[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, Italic,"
             " Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n"
          << "Style: Default,Vazirmatn,48,&H00FFFFFF,&H000000FF,&H00000000,&H64000000,0,0,0,0,100,100,0,0,1,2,1,2,20,20,30,1\n\n"
          << "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n";
        for (int i = 0; i < cues; ++i) {
            const int start = 1000 + i * 8000;
            QString text = line(i);
            // The override tags switch italics on and off around the first text, and \N is the ASS
            // hard line break before the second.
            if (i % 4 == 1)
                text = QStringLiteral("{\\i1}") + text + QStringLiteral("{\\i0}, ") + QStringLiteral("\\N") + line(i + 1);
            s << "Dialogue: 0," << assTime(start) << ',' << assTime(start + 3500) << ",Default,,0,0,0,," << text << "\n";
            if (i == 0)
                s << "Comment: 0," << assTime(start) << ',' << assTime(start + 1000) << ",Default,,0,0,0,,not shown\n";
        }
    } else {
        return {};
    }
    // The streamed text is sure to be in out only after the flush, so it has to come before the
    // conversion.
    s.flush();
    return out.toUtf8();
}

} // namespace devserver
