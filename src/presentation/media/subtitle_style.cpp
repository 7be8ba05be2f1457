/*
 * Holds the subtitle style's palettes and converts the style into the strings libmpv takes, and
 * reads and writes it in the preferences. Colours are stored as palette indices and resolved to
 * ARGB when needed, then written in mpv's notation or in that of ASS styles. mpvProperties()
 * gathers the results into one list of names and values. Sizes, opacity and delay are loaded
 * unchecked and are clamped or rounded where they are used, so code that reads the raw fields has
 * to expect odd values.
 */
#include "subtitle_style.h"

#include "foundation/preferences.h"

#include <QStringList>

#include <optional>

#include <algorithm>
#include <cmath>

namespace {

// Colours are 0xAARRGGBB: 0xFF66E0FF splits into alpha 255, red 0x66, green 0xE0 and blue 0xFF.
int alphaOf(quint32 c) { return int(c >> 24); }
int redOf(quint32 c) { return int((c >> 16) & 0xFF); }
int greenOf(quint32 c) { return int((c >> 8) & 0xFF); }
int blueOf(quint32 c) { return int(c & 0xFF); }

QString hex2(int v)
{
    // Padded to two digits, so 10 gives "0a"; without the zero the colour strings built from it
    // would have the wrong length.
    return QStringLiteral("%1").arg(v & 0xFF, 2, 16, QLatin1Char('0'));
}

quint32 paletteColor(const QList<quint32> &palette, int index)
{
    // An index out of range falls back to the first colour, and an empty palette gives 0.
    return index >= 0 && index < palette.size() ? palette[index] : palette.value(0);
}

qint64 roundHalfAway(double v)
{
    // Halves move away from zero on both sides: 2.5 becomes 3 and -2.5 becomes -3.
    return static_cast<qint64>(std::llround(v));
}

// Needs a non-null `prefs`; load() checks that. A missing key or one of another type gives
// nullopt, which leaves the caller's default in place.
std::optional<double> number(const Preferences *prefs, const QString &key)
{
    // Written as a double by this client, but an integer is as good a number.
    const auto type = prefs->typeOf(key);
    if (type == Preferences::Type::Double)
        return prefs->getDouble(key);
    if (type == Preferences::Type::Int)
        return double(*prefs->getInt(key));
    return std::nullopt;
}

} // namespace

const QList<quint32> &SubtitleStyle::textPalette()
{
    // The preferences store positions in this list, so reordering or removing entries would change
    // the colour users have already chosen. The same holds for the two palettes below.
    static const QList<quint32> p{0xFF000000, 0xFFFFFFFF, 0xFF66E0FF, 0xFFFF9E3D, 0xFF8BF08B, 0xFFFF8FCB, 0xFFFFD60A};
    return p;
}

const QList<quint32> &SubtitleStyle::backgroundPalette()
{
    static const QList<quint32> p{0xFF000000, 0xFF1E88E5, 0xFFE53935, 0xFF8E24AA, 0xFFFFD60A};
    return p;
}

const QList<quint32> &SubtitleStyle::strokePalette()
{
    static const QList<quint32> p{0xFF000000, 0xFFFFFFFF, 0xFF66E0FF, 0xFFFF9E3D, 0xFF8BF08B, 0xFFFF8FCB, 0xFFFFD60A,
                               0xFFFFEB3B, 0xFFE53935, 0xFF1E88E5, 0xFF8E24AA, 0xFF9E9E9E, 0xFF00BFA5};
    return p;
}

int SubtitleStyle::weightIndexOf(int weight)
{
    // Weights 100 to 900 map to 0 to 8: 700 gives 6, 750 also gives 6 by integer division, and 50
    // is clamped from -1 to 0.
    return std::clamp(weight / 100 - 1, 0, 8);
}

quint32 SubtitleStyle::textRgb() const
{
    return paletteColor(textPalette(), textColor);
}

quint32 SubtitleStyle::strokeRgb() const
{
    return paletteColor(strokePalette(), strokeColor);
}

quint32 SubtitleStyle::backgroundRgb() const
{
    // Zero alpha makes the box vanish, whatever colour and opacity are chosen.
    if (!bgEnabled)
        return 0x00000000;
    const quint32 c = paletteColor(backgroundPalette(), bgColor);
    // The palette's own alpha is replaced by the opacity: 0.5 gives 127.5, rounded to 128, so
    // palette entry 1 becomes 0x801E88E5. The clamp keeps an opacity outside 0 to 1 from spilling
    // into other bits.
    const int alpha = static_cast<int>(std::clamp<qint64>(roundHalfAway(255.0 * bgOpacity), 0, 255));
    return (c & 0x00FFFFFF) | (quint32(alpha) << 24);
}

double SubtitleStyle::mpvScale() const
{
    // Size 18 is scale 1 and 27 is 1.5; sizes below 9 stay at 0.5 and those above 54 at 3.
    return std::clamp(fontSize / 18.0, 0.5, 3.0);
}

int SubtitleStyle::outlineSize() const
{
    return strokeEnabled ? static_cast<int>(roundHalfAway(strokeSize)) : 0;
}

quint32 SubtitleStyle::outlineRgb() const
{
    // With the stroke off the colour is opaque black, and outlineSize() is 0 at the same time.
    return strokeEnabled ? strokeRgb() : 0xFF000000;
}

qint64 SubtitleStyle::delayWholeMs() const
{
    // Whole milliseconds for the cue lookup, which works on integer positions.
    return roundHalfAway(delayMs);
}

QString SubtitleStyle::mpvColor(quint32 argb)
{
    const QString rgb = hex2(redOf(argb)) + hex2(greenOf(argb)) + hex2(blueOf(argb));
    // Opaque colours use the short form: 0xFF66E0FF gives "#66e0ff". Others carry alpha in front,
    // as 0x80000000 gives "#80000000".
    if (alphaOf(argb) == 255)
        return QLatin1Char('#') + rgb;
    return QLatin1Char('#') + hex2(alphaOf(argb)) + rgb;
}

QString SubtitleStyle::assColor(quint32 argb)
{
    // ASS counts alpha the other way round (0 is opaque) and orders the bytes blue, green, red:
    // 0xFF66E0FF becomes "&H00ffe066".
    return QStringLiteral("&H") + hex2(255 - alphaOf(argb)) + hex2(blueOf(argb)) + hex2(greenOf(argb)) + hex2(redOf(argb));
}

QString SubtitleStyle::assOverride() const
{
    // Primary and secondary colour share this value. The font size is written eight times as
    // large, so 18 gives 144, and BorderStyle switches between a filled box (3) and an outline (1)
    // with the background setting.
    const QString text = assColor(textRgb());
    return QStringList{
        QStringLiteral("Fontname=Ravi"),
        QStringLiteral("Fontsize=%1").arg(roundHalfAway(fontSize * 8)),
        QStringLiteral("Bold=%1").arg(bold() ? 1 : 0),
        QStringLiteral("Italic=0"),
        QStringLiteral("Underline=0"),
        QStringLiteral("StrikeOut=0"),
        QStringLiteral("PrimaryColour=") + text,
        QStringLiteral("SecondaryColour=") + text,
        QStringLiteral("OutlineColour=") + assColor(outlineRgb()),
        QStringLiteral("BackColour=") + assColor(backgroundRgb()),
        QStringLiteral("BorderStyle=%1").arg(bgEnabled ? 3 : 1),
        QStringLiteral("Outline=%1").arg(outlineSize()),
        QStringLiteral("Shadow=0"),
        QStringLiteral("Alignment=2"),
        QStringLiteral("ScaleX=100"),
        QStringLiteral("ScaleY=100"),
        QStringLiteral("Spacing=0"),
    }.join(QLatin1Char(','));
}

QList<QPair<QString, QString>> SubtitleStyle::mpvProperties() const
{
    auto p = [](const char *name, const QString &value) { return qMakePair(QString::fromLatin1(name), value); };
    // Meant for text tracks: it hides libmpv's own subtitles, so SubtitleState::mirror() does not
    // send it for a bitmap track. sub-delay is in seconds with three decimals, so -2500 ms becomes
    // "-2.500".
    return {
        p("sub-ass-override", QStringLiteral("strip")),
        p("sub-ass-style-overrides", assOverride()),
        p("sub-scale", QString::number(mpvScale(), 'f', 2)),
        p("sub-bold", bold() ? QStringLiteral("yes") : QStringLiteral("no")),
        p("sub-color", mpvColor(textRgb())),
        p("sub-border-color", mpvColor(outlineRgb())),
        p("sub-border-size", QString::number(outlineSize())),
        p("sub-border-style", bgEnabled ? QStringLiteral("4") : QStringLiteral("0")),
        p("sub-back-color", bgEnabled ? mpvColor(backgroundRgb()) : QStringLiteral("#00000000")),
        // The screen draws text subtitles itself.
        p("sub-visibility", QStringLiteral("no")),
        p("sub-delay", QString::number(delayMs / 1000.0, 'f', 3)),
        p("sub-font", QStringLiteral("Ravi")),
        p("sub-forced-only", QStringLiteral("no")),
    };
}

bool SubtitleStyle::isBitmapCodec(const QString &codec)
{
    static const QStringList bitmap{QStringLiteral("pgs"), QStringLiteral("hdmv_pgs_subtitle"), QStringLiteral("pgssub"),
                                    QStringLiteral("dvd_subtitle"), QStringLiteral("vobsub"), QStringLiteral("dvdsub"),
                                    QStringLiteral("dvb_subtitle"), QStringLiteral("dvbsub"), QStringLiteral("xsub"),
                                    QStringLiteral("microdvd")};
    // The comparison ignores case. An empty codec, as when no track is selected, counts as text,
    // so the full style is sent then.
    const QString c = codec.toLower();
    return !c.isEmpty() && bitmap.contains(c);
}

SubtitleStyle SubtitleSettings::load(const Preferences *prefs)
{
    SubtitleStyle s;
    // Without preferences the defaults of SubtitleStyle apply, as they do below for each key that
    // is absent.
    if (!prefs)
        return s;
    if (const auto v = number(prefs, kFontSize))
        s.fontSize = *v;
    // Stored as an index from 0 to 8. One outside that range becomes 6, the index of weight 700,
    // instead of keeping the default as the colours do.
    if (const auto v = prefs->getInt(kFontWeight))
        s.fontWeightIndex = *v >= 0 && *v <= 8 ? int(*v) : 6;
    // The range is checked before the cast to int, so a large stored number cannot wrap into a
    // valid index.
    auto index = [prefs](const QString &key, qsizetype size, int &field) {
        if (const auto v = prefs->getInt(key); v && *v >= 0 && *v < size)
            field = int(*v);
    };
    index(kColor, SubtitleStyle::textPalette().size(), s.textColor);
    index(kBgColor, SubtitleStyle::backgroundPalette().size(), s.bgColor);
    index(kStrokeColor, SubtitleStyle::strokePalette().size(), s.strokeColor);
    if (const auto v = number(prefs, kBgOpacity))
        s.bgOpacity = *v;
    if (const auto v = number(prefs, kStrokeSize))
        s.strokeSize = *v;
    if (const auto v = number(prefs, kBottomOffset))
        s.bottomOffset = *v;
    if (const auto v = number(prefs, kDelayMs))
        s.delayMs = *v;
    if (const auto v = prefs->getBool(kBgEnabled))
        s.bgEnabled = *v;
    if (const auto v = prefs->getBool(kStrokeEnabled))
        s.strokeEnabled = *v;
    if (const auto v = prefs->getBool(kEnabled))
        s.enabled = *v;
    return s;
}

// Writes the style as given, including `enabled`; SubtitleState::save() therefore puts the user's
// own switch in first. The types must match what load() asks for: a number it reads through
// getInt() has to be written as an integer.
void SubtitleSettings::save(Preferences *prefs, const SubtitleStyle &s)
{
    if (!prefs)
        return;
    prefs->setDouble(kFontSize, s.fontSize);
    prefs->setInt(kFontWeight, s.fontWeightIndex);
    prefs->setInt(kColor, s.textColor);
    prefs->setInt(kBgColor, s.bgColor);
    prefs->setDouble(kBgOpacity, s.bgOpacity);
    prefs->setBool(kBgEnabled, s.bgEnabled);
    prefs->setBool(kStrokeEnabled, s.strokeEnabled);
    prefs->setDouble(kStrokeSize, s.strokeSize);
    prefs->setInt(kStrokeColor, s.strokeColor);
    prefs->setDouble(kBottomOffset, s.bottomOffset);
    prefs->setBool(kEnabled, s.enabled);
    prefs->setDouble(kDelayMs, s.delayMs);
}
