#pragma once

#include <QBasicTimer>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QQuickItem>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <atomic>

class QPainter;
class QPen;

// The drifting field of faint cinema pictograms behind the full screens. The painting is a
// pure function of the size, the phase and the intensity; the item only keeps the phase
// moving on a slow timer of its own (about twelve steps a second, not every display frame).
namespace AmbientArt {

inline constexpr int kShapeCount = 54;
inline constexpr int kTickMs = 83;

// The triangle wave of period 16 s after `ticks` ticks: 0 → 1 over 8 s, back over the next 8 s.
[[nodiscard]] double phaseForTicks(qint64 ticks);

// Paints the field into an area of `size`; returns how many pictograms were drawn (those whose
// opacity falls below 0.01 are skipped, shadow included).
int paint(QPainter &painter, QSizeF size, double phase, double intensity);

// One pictogram (kinds 0..12) of size `s`, centred on the origin; other kinds draw nothing.
void drawShape(QPainter &painter, int kind, double s);

// Where pictogram `i` stands at `phase`, and how strongly it shows.
struct Pose
{
    int kind = -1;
    double size = 0;      // its size in pixels
    double lineWidth = 1.3;
    QPointF centre;
    double turn = 0;      // degrees, clockwise on screen
    double scale = 1;
    double alpha = 0;     // the outline's opacity; the shadow keeps its own
    bool shown = false;   // fainter than 0.01 draws nothing, shadow included
};
[[nodiscard]] Pose poseAt(int i, QSizeF size, double phase, double intensity);

// The shadow sits this far below and to the right of its outline, unturned.
inline const QPointF kShadowOffset{2.4, 3.0};

// Half the side of the square every pictogram of size `s` fits in, its stroke included.
[[nodiscard]] inline double spriteRadius(double s) { return 1.45 * s + 2.0; }

// The pictogram of `pose` unmoved and at full strength (the shadow or the outline), drawn for
// `dpr` device pixels a point, centred in a square of side 2 * spriteRadius.
[[nodiscard]] QImage sprite(const Pose &pose, bool shadow, qreal dpr);

// How far the ink of a sprite (as sprite() draws it, its centre at `centre` on both axes) reaches
// from that centre, in the sprite's pixels; it reaches no further however the pictogram turns.
[[nodiscard]] double inkReach(const QImage &sprite, double centre);

// The part of a sprite that holds its ink, with two pixels' room round it for the filtering at
// its rim, in the sprite's pixels (empty for a sprite without ink). Drawing only this part of
// the sprite's square, where it stands in the square, changes no pixel on screen.
[[nodiscard]] QRect inkedPart(const QImage &sprite);

// The box, in device pixels of the field, that the pictogram of `pose` covers as it stands,
// shadow included, for sprites whose ink reaches `reach` device pixels from their centres.
[[nodiscard]] QRect placedBox(const Pose &pose, double reach, qreal dpr);

// How many device pixels drawPlaced() may paint past its box before the box's clip takes it off.
[[nodiscard]] int placedOverhang(const Pose &pose, double reach);

// Draws the pictogram of `pose` as it stands from its two sprites (sprite() for `dpr`, their ink
// reaching `reach`): shadow, then the outline faded by the pose's opacity, turned and scaled,
// with `box` (its placedBox) moved to `at` on the painter's device, drawing nothing outside it.
void drawPlaced(QPainter &painter, const Pose &pose, const QImage &shadow, const QImage &outline, double reach,
                const QRect &box, QPoint at, qreal dpr);

// How a pictogram stands against a hole in the field (an area an opaque item covers): drawn
// whole, left out (both its sprites' squares lie in the hole), or cut to `keep`, the part of
// its squares' box outside the hole, where the hole reaches over that box along a whole side so
// that what is left is one rectangle. A pictogram the hole only takes a corner of is drawn whole.
// `radius` is its sprites' half side (spriteRadius), in the field's units.
struct HoleCut
{
    enum Kind { Whole, Hidden, Cut };
    Kind kind = Whole;
    QRectF keep;
};
[[nodiscard]] HoleCut cutByHole(const Pose &pose, double radius, const QRectF &hole);

// The software field's step as one picture: each pictogram shown is placed 1:1 (drawPlaced) in
// a piece of the picture, and each piece is shown 1:1 at `box` (device pixels of the field).
// Pictograms whose boxes overlap share a piece, so pieces never overlap and the order they stack
// in changes no pixel. (Joining pieces that merely stand near each other was measured: the
// software renderer's cost follows the area it repaints under the field more than the number of
// rectangles it unites, so the larger pieces cost more than they saved.)
struct FieldPiece
{
    QRect box;      // where the piece stands on the field, in device pixels
    QPoint at;      // its top-left corner in the picture
};
struct FieldPicture
{
    QImage picture;
    QList<FieldPiece> pieces;
};

// Gathers `boxes` (empty ones are left out) into areas that do not overlap: boxes that overlap,
// directly or through others, share the rectangle round them. `areaOf[i]` is the area that
// holds box i, -1 for an empty box.
[[nodiscard]] QList<QRect> gatherBoxes(const QList<QRect> &boxes, QList<int> *areaOf = nullptr);

// The pieces of the field for `poses`, their sprites (sprite() for `dpr`) reaching `reach`.
[[nodiscard]] FieldPicture drawField(const QList<Pose> &poses, const QList<QImage> &shadows, const QList<QImage> &outlines,
                                     const QList<double> &reach, qreal dpr);

} // namespace AmbientArt

class AmbientDecor : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double intensity READ intensity WRITE setIntensity NOTIFY intensityChanged)
    // The corners the caller names; the painting places every pictogram by its table row.
    Q_PROPERTY(QStringList zones READ zones WRITE setZones NOTIFY zonesChanged)
    Q_PROPERTY(bool isStatic READ isStatic WRITE setIsStatic NOTIFY isStaticChanged)
    Q_PROPERTY(qint64 tickCount READ tickCount NOTIFY tickCountChanged)
    Q_PROPERTY(double phase READ phase NOTIFY tickCountChanged)
    Q_PROPERTY(bool ticking READ ticking NOTIFY tickingChanged)
    // Also rest while the window is inactive, hidden or minimised (off by default).
    Q_PROPERTY(bool restsWithWindow READ restsWithWindow WRITE setRestsWithWindow NOTIFY restsWithWindowChanged)
    // Stands still (drawn once) under Qt's software renderer as well (off by default). Over OpenGL
    // through a software rasteriser the field always stands still: there every step repaints the
    // whole window on the processor.
    Q_PROPERTY(bool stillInSoftware READ stillInSoftware WRITE setStillInSoftware NOTIFY stillInSoftwareChanged)
    // An area of the field an opaque item covers (empty: none). Over OpenGL, pictograms under it
    // are left out or cut at its side (cutByHole): a window without a GPU shades the squares of
    // their sprites under the item all the same, at every frame. Qt's software renderer already
    // leaves out what an opaque item covers.
    Q_PROPERTY(QRectF hole READ hole WRITE setHole NOTIFY holeChanged)

public:
    explicit AmbientDecor(QQuickItem *parent = nullptr);

    [[nodiscard]] double intensity() const { return m_intensity; }
    void setIntensity(double intensity);
    [[nodiscard]] QStringList zones() const { return m_zones; }
    void setZones(const QStringList &zones);
    [[nodiscard]] bool isStatic() const { return m_static; }
    void setIsStatic(bool isStatic);
    [[nodiscard]] qint64 tickCount() const { return m_ticks; }
    [[nodiscard]] double phase() const { return AmbientArt::phaseForTicks(m_ticks); }
    [[nodiscard]] bool ticking() const { return m_timer.isActive(); }
    [[nodiscard]] bool restsWithWindow() const { return m_restsWithWindow; }
    void setRestsWithWindow(bool rests);
    [[nodiscard]] bool stillInSoftware() const { return m_stillInSoftware; }
    void setStillInSoftware(bool still);
    [[nodiscard]] QRectF hole() const { return m_hole; }
    void setHole(const QRectF &hole);

    // One step of the drift, as the timer takes it.
    Q_INVOKABLE void tick();
    // Whether the last frame showed the field in pieces of one picture drawn 1:1 rather than a
    // turned sprite per pictogram (tests).
    [[nodiscard]] bool shownInPieces() const { return m_piecesNode.load(); }


Q_SIGNALS:
    void intensityChanged();
    void zonesChanged();
    void isStaticChanged();
    void tickCountChanged();
    void tickingChanged();
    void restsWithWindowChanged();
    void stillInSoftwareChanged();
    void holeChanged();

protected:
    void timerEvent(QTimerEvent *event) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;

private:
    void updateTimer();
    void watchWindow(QQuickWindow *window);
    [[nodiscard]] bool windowResting() const;
    [[nodiscard]] bool softwareStill() const;
    [[nodiscard]] bool inSoftware() const;

    QBasicTimer m_timer;
    qint64 m_ticks = 0;
    double m_intensity = 0.8;
    QStringList m_zones{QStringLiteral("topRight"), QStringLiteral("bottomLeft")};
    bool m_static = false;
    bool m_restsWithWindow = false;
    bool m_stillInSoftware = false;
    QRectF m_hole;
    // Without a GPU the timer runs twice as often and each run moves half of the pictograms
    // (those of one parity), so that a frame repaints half of what lies under the field.
    bool m_halfSteps = false;
    int m_nextHalf = 0;
    // The halves (1, 2 or both) whose pictures are due.
    int m_due = 3;
    // The node last made shows the field in pieces of one picture (see updatePaintNode); made on
    // the render thread, read by tests on the GUI thread.
    std::atomic<bool> m_piecesNode{false};
    QMetaObject::Connection m_windowActive;
    QMetaObject::Connection m_windowVisibility;
    QMetaObject::Connection m_windowProfile;
};
