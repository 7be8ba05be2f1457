#pragma once

#include <QColor>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <array>
#include <optional>

// The hero slider's rules, free of any view: the geometry of its cards for a width, where a
// card of a virtual page stands at a position, and where each kind of user move takes the
// position. The slider is an endless row of virtual pages: page i shows entry i mod n, with
// 100000 pages per entry and the start in the middle.
namespace hero_slider {

inline constexpr qint64 kPagesPerEntry = 100000;
inline constexpr qint64 kAutoAdvanceMs = 5000;
inline constexpr int kAutoMoveMs = 720;
inline constexpr double kFlingSpeed = 380;      // px/s
inline constexpr qint64 kWheelStepGapMs = 300;
inline constexpr double kCardGap = 14;
inline constexpr double kFogAbove = 215;
inline constexpr double kFogBelow = 110;

struct Geometry
{
    double width = 0;
    double cardWidth = 0;
    double sideWidth = 0;
    double spacing = 0;
    double cardHeight = 0;
    double sideHeight = 0;
    double bandHeight = 0;
    double sliderHeight = 0;
    double arrowInset = 0;
    double arrowTop = 0;

    // From the outer edge of one resting side card to that of the other.
    [[nodiscard]] double bandWidth() const { return cardWidth + 2 * kCardGap + 2 * sideWidth; }
    [[nodiscard]] double fogWidth() const;
};

[[nodiscard]] Geometry geometry(double width);

// One card as the view draws it, for a virtual page at signed distance `distance` from the
// position (positive: a later page, drawn to the left in the right-to-left row).
struct Card
{
    qint64 page = 0;
    double distance = 0;
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    double radius = 0;
    double rotationDeg = 0;     // about the vertical axis
    double opacity = 1;
    bool interactive = true;
    bool centre = false;
    double posterOpacity = 0;   // the poster fades in as the card leaves the centre
    double dimOpacity = 0;
    double overlayOpacity = 0;  // title and score
};

[[nodiscard]] double snap(double value, double devicePixelRatio);
[[nodiscard]] Card card(const Geometry &g, qint64 page, double position, double devicePixelRatio);
// The cards within two pages of the position, in paint order (farthest first).
[[nodiscard]] QList<Card> visibleCards(const Geometry &g, double position, int entries, double devicePixelRatio);

[[nodiscard]] double upperBound(int entries);
[[nodiscard]] double startPosition(int entries);
[[nodiscard]] int entryOf(qint64 page, int entries);
[[nodiscard]] qint64 nearestPage(double position);
// Dot `dot` tapped: the page that reaches its entry the shortest way round.
[[nodiscard]] qint64 dotTarget(double position, int dot, int entries);
// A released drag: a fling beyond the speed goes one whole page on, a slow release to the nearest.
[[nodiscard]] double dragEndTarget(double position, double velocity);
// A horizontal wheel step (+1 or −1).
[[nodiscard]] double wheelTarget(double position, int direction);
// A move of `distance` pages: its duration in ms, and whether it eases in and out.
[[nodiscard]] int moveDurationMs(double distance);
[[nodiscard]] bool moveEasesInOut(double distance);

// ---- entry fields ----
[[nodiscard]] QString posterPath(const QJsonObject &entry);
[[nodiscard]] QString backdropPath(const QJsonObject &entry);
[[nodiscard]] QString titleText(const QJsonObject &entry);
[[nodiscard]] QString scoreText(const QJsonObject &entry);
// The image the fog takes its colour from: the poster, else the backdrop.
[[nodiscard]] QString fogPath(const QJsonObject &entry);

} // namespace hero_slider

// At most one wheel step per 300 ms, and only for a scroll that is mainly horizontal.
class SliderWheelGate
{
public:
    // +1 or −1 for an accepted step, 0 when the slider ignores it.
    int accept(double dx, double dy, qint64 nowMs);
    void reset() { m_lastAt = 0; }

private:
    qint64 m_lastAt = 0;
};

// The fog's colour rules.
namespace slider_fog {

inline constexpr int kDedupeDistance = 90;  // |Δr| + |Δg| + |Δb| at least this keeps both
inline constexpr int kMaxColors = 4;

[[nodiscard]] QList<QColor> defaultColors();
[[nodiscard]] QColor fallbackRegionColor();
[[nodiscard]] int centreOf(double position, int entries);
// Entries centre − 2 .. centre + 2 (wrapped), first occurrence only.
[[nodiscard]] QList<int> paletteIndexes(int centre, int entries);
// Entries centre + 1, centre, centre − 1 (wrapped).
[[nodiscard]] std::array<int, 3> regionIndexes(int centre, int entries);
[[nodiscard]] QList<QColor> dedupe(const QList<QColor> &colors);
// The three region slots (next, centre, previous) with missing ones filled; empty when none.
[[nodiscard]] QList<QColor> regions(const std::array<std::optional<QColor>, 3> &found, const QList<QColor> &palette);
// Colour i cross-faded from `from` (its last colour standing in for missing ones) at t.
[[nodiscard]] QList<QColor> crossFade(const QList<QColor> &from, const QList<QColor> &to, double t);

} // namespace slider_fog
