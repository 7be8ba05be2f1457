/*
 * Computes the layout, the movement targets and the texts of a card slider, and the colours of the
 * fog around it. A position is a fractional page number: geometry() turns a width into sizes,
 * card() blends them by a page's distance from the position, and visibleCards() collects the
 * result in paint order. entryOf() wraps pages onto real entries, and the fog functions use the
 * same wrapping to find the entries near the centre. Only SliderWheelGate keeps state, the time of
 * its last accepted step.
 */
#include "hero_slider.h"

#include <QJsonValue>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace hero_slider {

namespace {

double lerp(double a, double b, double t)
{
    return a + (b - a) * t;
}

// A missing key or null counts as empty text; numbers are written as text.
QString textOf(const QJsonObject &entry, const QString &key)
{
    const QJsonValue v = entry.value(key);
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toDouble());
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Arrays and objects end here too and count as empty text.
    return {};
}

// An empty string is not missing, which matters to backdropPath and scoreText.
bool missing(const QJsonObject &entry, const QString &key)
{
    return !entry.contains(key) || entry.value(key).isNull() || entry.value(key).isUndefined();
}

} // namespace

// The inner max keeps the upper bound from falling below 0, since std::clamp needs ordered bounds.
// At width 1000 the sum is 340 + 888 = 1228, so the fog takes the full 1000.
double Geometry::fogWidth() const
{
    return std::clamp(340 + bandWidth(), 0.0, std::max(0.0, width));
}

// At width 1000 the centre card is 560 by 315, a side card 150 by 225, and their centres are 280 +
// 14 + 75 = 369 apart. The arrow inset comes to -28 there and is raised to 6; at width 1600 it is
// 224.
Geometry geometry(double width)
{
    Geometry g;
    g.width = width;
    g.cardWidth = std::clamp(0.56 * width, 220.0, 620.0);
    g.sideWidth = std::clamp(0.15 * width, 70.0, 168.0);
    g.spacing = g.cardWidth / 2 + kCardGap + g.sideWidth / 2;
    g.cardHeight = 9 * g.cardWidth / 16;
    g.sideHeight = 1.5 * g.sideWidth;
    g.bandHeight = std::max(g.cardHeight, g.sideHeight);
    g.sliderHeight = g.bandHeight + 26;
    // A narrow window leaves the arrows their 6 px from the edge, however the cards crowd them.
    g.arrowInset = std::clamp(width / 2 - g.spacing - g.sideWidth / 2 - 48 - 36, 6.0, std::max(6.0, width / 2));
    g.arrowTop = g.bandHeight / 2 - 24;
    return g;
}

// Rounds to whole device pixels: at ratio 1.5, 100.4 becomes 151 / 1.5, about 100.67. A ratio of 0
// or less leaves the value alone and avoids a division by zero.
double snap(double value, double devicePixelRatio)
{
    if (devicePixelRatio <= 0)
        return value;
    return std::round(value * devicePixelRatio) / devicePixelRatio;
}

Card card(const Geometry &g, qint64 page, double position, double devicePixelRatio)
{
    Card c;
    c.page = page;
    c.distance = double(page) - position;
    const double d = c.distance;
    // The blend factor: 0 at the centre, 1 from one page away onwards.
    const double v = std::clamp(std::abs(d), 0.0, 1.0);
    c.width = snap(lerp(g.cardWidth, g.sideWidth, v), devicePixelRatio);
    c.height = snap(lerp(g.cardHeight, g.sideHeight, v), devicePixelRatio);
    c.radius = snap(lerp(20, 14, v), devicePixelRatio);
    // Subtracting the distance puts later pages on the left. The clamp keeps the card's middle
    // between 0 and the full width.
    c.x = std::clamp(g.width / 2 - g.spacing * d - c.width / 2, -c.width / 2, g.width - c.width / 2);
    c.y = (g.bandHeight - c.height) / 2;
    const double sign = d > 0 ? 1 : (d < 0 ? -1 : 0);
    c.rotationDeg = -sign * v * 0.16 * 180.0 / std::numbers::pi;
    // Fully opaque up to one page away, then fading to nothing at 1.3 pages; at 1.15 it is 0.5.
    c.opacity = std::clamp(1 - std::clamp(std::abs(d) - 1, 0.0, 0.3) / 0.3, 0.0, 1.0);
    c.interactive = c.opacity > 0.01;
    c.centre = std::abs(d) < 0.5;
    // The poster starts to show at v = 0.14 and is complete at 1, while the overlay is gone by v =
    // 0.625.
    c.posterOpacity = std::clamp((v - 0.14) / 0.86, 0.0, 1.0);
    c.dimOpacity = v > 0.01 ? 0.28 * v : 0;
    c.overlayOpacity = std::clamp(1 - 1.6 * v, 0.0, 1.0);
    return c;
}

QList<Card> visibleCards(const Geometry &g, double position, int entries, double devicePixelRatio)
{
    QList<Card> cards;
    if (entries <= 0)
        return cards;
    const double upper = upperBound(entries);
    // At position 10.4 this runs over pages 9 to 12. Pages below 0 or at upperBound and beyond are
    // skipped.
    for (auto i = qint64(std::ceil(position - 2)); i <= qint64(std::floor(position + 2)); ++i) {
        if (i < 0 || double(i) >= upper || std::abs(double(i) - position) > 2)
            continue;
        cards.append(card(g, i, position, devicePixelRatio));
    }
    // Nearer cards must be painted over farther ones. At position 10 the order is 8, 12, 9, 11,
    // 10; the stable sort keeps equal distances in page order.
    std::stable_sort(cards.begin(), cards.end(),
                     [](const Card &a, const Card &b) { return std::abs(a.distance) > std::abs(b.distance); });
    return cards;
}

double upperBound(int entries)
{
    return double(std::max(0, entries)) * double(kPagesPerEntry);
}

// The middle is entries × 50000, a multiple of the entry count, so the slider starts on entry 0
// with equal room both ways.
double startPosition(int entries)
{
    return std::round(upperBound(entries) / 2);
}

int entryOf(qint64 page, int entries)
{
    if (entries <= 0)
        return 0;
    // % keeps the sign of a negative page, hence the second wrap: page -1 of 5 entries is -1 + 5 =
    // 4.
    return int(((page % entries) + entries) % entries);
}

qint64 nearestPage(double position)
{
    return qint64(std::llround(position));
}

qint64 dotTarget(double position, int dot, int entries)
{
    if (entries <= 0)
        return nearestPage(position);
    const qint64 nearest = nearestPage(position);
    // On page 9 of 5 entries (entry 4), dot 0 gives e = -4, which wraps to +1, so the target is
    // page 10 and not 5.
    int e = dot - entryOf(nearest, entries);
    if (e > entries / 2)
        e -= entries;
    if (e < -(entries / 2))
        e += entries;
    return nearest + e;
}

// Floor and ceil count from the pages on either side: from 4.3 a forward fling ends at 5 and a
// backward one at 4.
double dragEndTarget(double position, double velocity)
{
    if (velocity > kFlingSpeed)
        return std::floor(position) + 1;
    if (velocity < -kFlingSpeed)
        return std::ceil(position) - 1;
    return double(nearestPage(position));
}

double wheelTarget(double position, int direction)
{
    return double(nearestPage(position + (direction > 0 ? 1 : -1)));
}

// 360 ms for no distance, 720 for one page, and at most 936 from 1.6 pages on.
int moveDurationMs(double distance)
{
    return int(std::lround(std::clamp(std::abs(distance), 0.0, 1.6) * 360 + 360));
}

bool moveEasesInOut(double distance)
{
    return std::abs(distance) > 0.55;
}

QString posterPath(const QJsonObject &entry)
{
    const QString poster = textOf(entry, QStringLiteral("poster_url")).trimmed();
    if (!poster.isEmpty())
        return poster;
    return textOf(entry, QStringLiteral("movie_poster")).trimmed();
}

// Unlike posterPath, this falls back only when the key is absent or null; an empty backdrop_url is
// returned as it is.
QString backdropPath(const QJsonObject &entry)
{
    return missing(entry, QStringLiteral("backdrop_url")) ? textOf(entry, QStringLiteral("image_url"))
                                                          : textOf(entry, QStringLiteral("backdrop_url"));
}

QString titleText(const QJsonObject &entry)
{
    const QString original = textOf(entry, QStringLiteral("original_title"));
    return original.isEmpty() ? textOf(entry, QStringLiteral("title")) : original;
}

QString scoreText(const QJsonObject &entry)
{
    QJsonValue v;
    // The first key present decides, even if its value gives no score; the later ones are then not
    // read.
    for (const char *key : {"imdb", "imdb_score", "rating"}) {
        if (!missing(entry, QString::fromLatin1(key))) {
            v = entry.value(QString::fromLatin1(key));
            break;
        }
    }
    if (v.isDouble())
        return QString::number(v.toDouble(), 'f', 1);
    if (!v.isString())
        return {};
    const QString text = v.toString();
    bool ok = false;
    const double n = text.trimmed().toDouble(&ok);
    // "8" becomes "8.0". Text that is not a finite number is shown unchanged.
    return ok && std::isfinite(n) ? QString::number(n, 'f', 1) : text;
}

QString fogPath(const QJsonObject &entry)
{
    const QString poster = posterPath(entry);
    return poster.isEmpty() ? backdropPath(entry).trimmed() : poster;
}

} // namespace hero_slider

int SliderWheelGate::accept(double dx, double dy, qint64 nowMs)
{
    if (dx == 0 || std::abs(dx) <= std::abs(dy))
        return 0;
    // Ignored events do not move m_lastAt, so a steady scroll still steps: after one at 1000 ms,
    // 1299 is refused and 1300 accepted. Zero means no step yet.
    if (m_lastAt != 0 && nowMs - m_lastAt < hero_slider::kWheelStepGapMs)
        return 0;
    m_lastAt = nowMs;
    return dx > 0 ? 1 : -1;
}

namespace slider_fog {

QList<QColor> defaultColors()
{
    return {QColor(0x4A, 0x5A, 0x8C), QColor(0x6B, 0x4A, 0x8C), QColor(0x8C, 0x5A, 0x6B)};
}

QColor fallbackRegionColor()
{
    return QColor(0x4A, 0x5A, 0x8C);
}

int centreOf(double position, int entries)
{
    return hero_slider::entryOf(hero_slider::nearestPage(position), entries);
}

QList<int> paletteIndexes(int centre, int entries)
{
    QList<int> out;
    if (entries <= 0)
        return out;
    // With 3 entries and centre 0 the offsets give 1, 2, 0, 1, 2, and the repeats are dropped.
    for (int k = -2; k <= 2; ++k) {
        const int i = ((centre + k) % entries + entries) % entries;
        if (!out.contains(i))
            out.append(i);
    }
    return out;
}

std::array<int, 3> regionIndexes(int centre, int entries)
{
    const auto wrap = [entries](int i) { return entries <= 0 ? 0 : ((i % entries) + entries) % entries; };
    return {wrap(centre + 1), wrap(centre), wrap(centre - 1)};
}

QList<QColor> dedupe(const QList<QColor> &colors)
{
    QList<QColor> kept;
    for (const QColor &c : colors) {
        if (kept.size() >= kMaxColors)
            break;
        // Each colour is compared only with those already kept, so order matters: for reds 0, 50
        // and 100 with equal green and blue, 50 is dropped and 100 stays.
        const bool distinct = std::all_of(kept.cbegin(), kept.cend(), [&c](const QColor &k) {
            return std::abs(c.red() - k.red()) + std::abs(c.green() - k.green()) + std::abs(c.blue() - k.blue()) >= kDedupeDistance;
        });
        if (distinct)
            kept.append(c);
    }
    return kept;
}

QList<QColor> regions(const std::array<std::optional<QColor>, 3> &found, const QList<QColor> &palette)
{
    const auto &[next, centre, previous] = found;
    if (!next && !centre && !previous)
        return {};
    // An empty slot takes the centre's colour first, then the next one's, then the previous one's.
    const QColor fallback = centre     ? *centre
                            : next     ? *next
                            : previous ? *previous
                            : !palette.isEmpty() ? palette.first()
                                                 : fallbackRegionColor();
    return {next.value_or(fallback), centre.value_or(fallback), previous.value_or(fallback)};
}

// The result has as many colours as `to`; extra ones in `from` are ignored. At t = 0.25 a channel
// going from 100 to 200 is 125.
QList<QColor> crossFade(const QList<QColor> &from, const QList<QColor> &to, double t)
{
    if (from.isEmpty() || t >= 1)
        return to;
    QList<QColor> out;
    out.reserve(to.size());
    for (qsizetype i = 0; i < to.size(); ++i) {
        const QColor a = from.at(std::min(i, from.size() - 1));
        const QColor b = to.at(i);
        const auto mix = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
        out.append(QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue())));
    }
    return out;
}

} // namespace slider_fog
