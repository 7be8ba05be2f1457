/*
 * Turns plain values from the interface into display texts, opacities, offsets and sizes. Apart
 * from the accessor for the one shared instance, the functions are static and keep no state, so
 * they can be called in any order. Digit replacement sits under the badge and value texts, and the
 * page inset feeds the poster row's lead padding. For a hover lift, raw progress is shaped first
 * and the result drives the frame calculation.
 */
#include "premium_widgets.h"

#include "foundation/persian_utils.h"

#include <QGuiApplication>
#include <QScreen>
#include <QUrl>
#include <QtMath>

#include <algorithm>
#include <cmath>

Kit::Kit(QObject *parent)
    : QObject(parent)
{
}

Kit *Kit::create(QQmlEngine *, QJSEngine *)
{
    static Kit *kit = new Kit();
    // The instance is static and outlives any one engine, so QML must not take ownership and
    // delete it.
    QJSEngine::setObjectOwnership(kit, QJSEngine::CppOwnership);
    return kit;
}

QString Kit::localPath(const QString &fileUrl)
{
    const QUrl url(fileUrl);
    return url.isLocalFile() ? url.toLocalFile() : QString();
}

QString Kit::persianLine(const QString &text)
{
    return PersianUtils::persianParagraph(text);
}

QString Kit::faDigits(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            c = QChar(0x06F0 + (c.unicode() - '0'));
    }
    return out;
}

QString Kit::faText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        const double d = value.toDouble();
        // Whole values go through qint64 to print without fraction or exponent; the 1e15 bound
        // keeps the cast in range and turns away infinities, while NaN fails the first test.
        if (std::floor(d) == d && std::abs(d) < 1e15)
            return faDigits(QString::number(qint64(d)));
    }
    return faDigits(value.toString());
}

QString Kit::imdbText(const QVariant &score)
{
    if (!score.isValid() || score.isNull())
        return QStringLiteral("8.0");
    return score.toString();
}

bool Kit::badgeVisible(bool dot, int count)
{
    return dot || count > 0;
}

QString Kit::badgeText(int count)
{
    if (count <= 0)
        return {};
    if (count > 99)
        return QStringLiteral("۹۹+");
    return faDigits(QString::number(count));
}

qreal Kit::springOut(qreal v)
{
    const qreal a = 1 - std::pow(1 - v, 3);
    const qreal u = v - 1;
    // With u = -1 at the start this is 1 - 1.9 + 0.9 = 0, and with u = 0 at the end it is 1, so
    // the blend overshoots between but still lands exactly.
    const qreal b = 1 + 1.9 * u * u * u + 0.9 * u * u;
    return 0.3 * a + 0.7 * b;
}

qreal Kit::easeInOutCubic(qreal v)
{
    return v < 0.5 ? 4 * v * v * v : 1 - std::pow(-2 * v + 2, 3) / 2;
}

qreal Kit::easeOutCubic(qreal v)
{
    return 1 - std::pow(1 - v, 3);
}

qreal Kit::liftProgress(qreal v, bool rising)
{
    v = std::clamp<qreal>(v, 0, 1);
    return rising ? springOut(v) : easeInOutCubic(v);
}

QVariantMap Kit::liftFrame(qreal p, qreal bob, qreal scale, qreal lift)
{
    const qreal phi = 2 * M_PI * bob;
    // Sway in scale, dx and dy is weighted by p * p and vanishes at rest; the shadow's offset and
    // blur sway even at p = 0.
    const qreal s = std::sin(phi);
    const qreal c = std::cos(phi);
    return {
        {QStringLiteral("shadowOpacity"), std::clamp<qreal>(0.34 + 0.1 * p, 0, 1)},
        {QStringLiteral("shadowOffsetY"), 4 + 8 * p + 1.5 * s},
        {QStringLiteral("shadowBlur"), 22 + 10 * p + 3 * s},
        {QStringLiteral("scale"), ((scale - 1) * p + 1) * (1 + 0.002 * s * p * p)},
        {QStringLiteral("dx"), 1.4 * c * p * p},
        {QStringLiteral("dy"), -(lift * 260 * p) + 2.6 * s * p * p},
    };
}

qreal Kit::scrimForOffset(qreal offset)
{
    return std::clamp<qreal>(std::max<qreal>(0, offset) / kScrimFullOffset, 0, 1);
}

qreal Kit::effectiveScrim(const QVariant &forced, qreal measured, bool hasTitle)
{
    // A forced 0 still counts as forced; only an invalid or null variant falls through.
    if (forced.isValid() && !forced.isNull())
        return std::clamp<qreal>(forced.toDouble(), 0, 1);
    return hasTitle ? measured : 0;
}

int Kit::posterRowTitles(int count, bool desktop)
{
    count = std::max(0, count);
    return desktop ? std::min(count, kDesktopRowMax) : count;
}

int Kit::contentPadding(qreal w)
{
    if (w > 1600)
        return 48;
    if (w > 1200)
        return 40;
    if (w > 900)
        return 28;
    return 20;
}

bool Kit::useDesktopLayout(qreal w)
{
    return w >= 800;
}

qreal Kit::desktopRowLeadPadding(qreal w)
{
    return 790.0 / 3.0 + contentPadding(w) + 48;
}

bool Kit::segmentedUsesStrip(int options)
{
    return options > 5;
}

qreal Kit::segmentedScrollTarget(int index, qreal windowWidth, qreal maxExtent)
{
    // Index 4 in a 400 px window gives 320 - 200 + 40 = 160.
    const qreal target = index * 80.0 - windowWidth / 2 + 40;
    // The inner max keeps the upper bound at 0 or more, as std::clamp needs ordered bounds.
    return std::clamp<qreal>(target, 0, std::max<qreal>(0, maxExtent));
}

qreal Kit::summaryOpacity(qreal t)
{
    // Stays 0 through the first half; t = 0.75 gives 0.5.
    return std::clamp<qreal>((t - 0.5) / 0.5, 0, 1);
}

QString Kit::displayYear(const QVariantMap &movie)
{
    const QString year = movie.value(QStringLiteral("year")).toString();
    if (!year.isEmpty())
        return year;
    const QString release = movie.value(QStringLiteral("release_date")).toString();
    return release.size() >= 4 ? release.left(4) : QString();
}

qreal Kit::pt(qreal px)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const qreal dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    // At 96 dpi, 16 px becomes 12 pt.
    return px * 72.0 / (dpi > 0 ? dpi : 96.0);
}
