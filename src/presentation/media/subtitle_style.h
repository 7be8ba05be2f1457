#pragma once

#include <QtGlobal>
#include <QList>
#include <QPair>
#include <QString>

class Preferences;

// The user's subtitle style: twelve settings shared by the title player and the watch-party
// player, kept in the preference store under fixed keys. Colours are chosen from three fixed
// palettes and stored as the palette index.
struct SubtitleStyle
{
    double fontSize = 18;
    // Weight index 0..8 (w100..w900).
    int fontWeightIndex = 6;
    int textColor = 1;   // index into textPalette()
    int bgColor = 0;     // index into backgroundPalette()
    double bgOpacity = 0.78;
    bool bgEnabled = true;
    bool strokeEnabled = false;
    double strokeSize = 2;
    int strokeColor = 0; // index into strokePalette()
    double bottomOffset = 90;
    bool enabled = true;
    double delayMs = 0;

    friend bool operator==(const SubtitleStyle &, const SubtitleStyle &) = default;

    static const QList<quint32> &textPalette();
    static const QList<quint32> &backgroundPalette();
    static const QList<quint32> &strokePalette();

    // The index of a numeric weight (400 -> 3), clamped to 0..8.
    static int weightIndexOf(int weight);
    [[nodiscard]] int fontWeight() const { return (fontWeightIndex + 1) * 100; }
    // w700 and heavier.
    [[nodiscard]] bool bold() const { return fontWeightIndex >= 6; }

    [[nodiscard]] quint32 textRgb() const;
    [[nodiscard]] quint32 strokeRgb() const;
    // The box colour: the background colour with the opacity as alpha; transparent when off.
    [[nodiscard]] quint32 backgroundRgb() const;
    // libmpv's text scale: the size over 18, clamped to 0.5..3.
    [[nodiscard]] double mpvScale() const;
    // The outline width libmpv and ASS get: the stroke size rounded, 0 without stroke.
    [[nodiscard]] int outlineSize() const;
    // The outline colour: the stroke colour, black without stroke.
    [[nodiscard]] quint32 outlineRgb() const;
    // The delay in whole milliseconds, halves away from zero.
    [[nodiscard]] qint64 delayWholeMs() const;

    // "#rrggbb" when opaque, else "#aarrggbb".
    static QString mpvColor(quint32 argb);
    // "&HAABBGGRR" with the alpha inverted, as ASS writes colours.
    static QString assColor(quint32 argb);
    // The style forced on ASS and converted text tracks that libmpv draws.
    [[nodiscard]] QString assOverride() const;
    // libmpv's subtitle properties, in the order they are to be set.
    [[nodiscard]] QList<QPair<QString, QString>> mpvProperties() const;

    // A bitmap subtitle codec (PGS, DVD, DVB ...) that libmpv must draw itself.
    static bool isBitmapCodec(const QString &codec);
};

// Loads and saves the twelve keys.
class SubtitleSettings
{
public:
    static inline const QString kFontSize = QStringLiteral("sub_font_size");
    static inline const QString kFontWeight = QStringLiteral("sub_font_weight");
    static inline const QString kColor = QStringLiteral("sub_color");
    static inline const QString kBgColor = QStringLiteral("sub_bg_color");
    static inline const QString kBgOpacity = QStringLiteral("sub_bg_opacity");
    static inline const QString kBgEnabled = QStringLiteral("sub_bg_enabled");
    static inline const QString kStrokeEnabled = QStringLiteral("sub_stroke_enabled");
    static inline const QString kStrokeSize = QStringLiteral("sub_stroke_size");
    static inline const QString kStrokeColor = QStringLiteral("sub_stroke_color");
    static inline const QString kBottomOffset = QStringLiteral("sub_bottom_offset");
    static inline const QString kEnabled = QStringLiteral("subtitles_enabled");
    static inline const QString kDelayMs = QStringLiteral("sub_delay_ms");

    // Absent keys and palette indexes out of range keep the defaults; a stored weight index
    // outside 0..8 reads as w700. Numbers stored as integers are read too.
    static SubtitleStyle load(const Preferences *prefs);
    static void save(Preferences *prefs, const SubtitleStyle &style);
};
