#pragma once

#include <array>

#include <QColor>
#include <QQuickItem>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QPointF>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

class QPainter;
#include "home_feature_states.h"

// The hand-drawn parts of the lucky draw and today's pick. Each painter is also a plain
// function of its inputs (paintXxx), so the pictures can be checked without a scene.

// The violet cover of a scratch ticket: a texture fixed by the ticket's index, the glow, the
// twinkles, the dashed frame, the question mark, the label and the moving sheen; the strokes
// erase it within its own layer so the poster shows through.
class ScratchCoverItem : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(ScratchTicketState *ticket READ ticket WRITE setTicket NOTIFY inputsChanged)
    Q_PROPERTY(double sheen READ sheen WRITE setSheen NOTIFY inputsChanged)
    Q_PROPERTY(double twinkle READ twinkle WRITE setTwinkle NOTIFY inputsChanged)
    Q_PROPERTY(int ticketIndex READ ticketIndex WRITE setTicketIndex NOTIFY inputsChanged)
    // The card's rounded corners (the item clips itself: no effect layer is needed).
    Q_PROPERTY(double radius MEMBER m_radius NOTIFY inputsChanged)

public:
    explicit ScratchCoverItem(QQuickItem *parent = nullptr);

    [[nodiscard]] ScratchTicketState *ticket() const { return m_ticket; }
    void setTicket(ScratchTicketState *ticket);
    [[nodiscard]] double sheen() const { return m_sheen; }
    void setSheen(double v);
    [[nodiscard]] double twinkle() const { return m_twinkle; }
    void setTwinkle(double v);
    [[nodiscard]] int ticketIndex() const { return m_index; }
    void setTicketIndex(int v);

    void paint(QPainter *painter) override;

    // The brush that erases the cover: 20 % of the width, between 20 and 34 px.
    static double brushWidth(double width);
    // The question mark's size: 30 % of the width, between 22 and 128 px.
    static double glyphSize(double width);
    static void paintCover(QPainter *p, QSizeF size, const QList<QList<QPointF>> &strokes, const QList<QPointF> &trail,
                           double sheen, double twinkle, int index);

Q_SIGNALS:
    void inputsChanged();

private:
    QPointer<ScratchTicketState> m_ticket;
    double m_sheen = 0;
    double m_twinkle = 0;
    int m_index = 0;
    double m_radius = 0;

    struct Twinkle
    {
        QPointF centre;
        double radius = 0;
    };
    // The cover in the order it is painted: the still texture and glow (returning where the
    // twinkles sit), the twinkles, the still frame and labels, then the sheen, the trail and
    // the erasing strokes.
    static QList<Twinkle> paintCoverUnder(QPainter *p, QSizeF size, int index);
    static void paintTwinkles(QPainter *p, const QList<Twinkle> &twinkles, double twinkle);
    static void paintCoverMarks(QPainter *p, QSizeF size);
    static void paintCoverMoving(QPainter *p, QSizeF size, const QList<QList<QPointF>> &strokes,
                                 const QList<QPointF> &trail, double sheen);
    void clipToCard(QPainter *p, QSizeF size) const;

    // The still parts at the item's pixel size, made again when the size or the ticket changes.
    QImage m_cacheUnder;
    QImage m_cacheMarks;
    QList<Twinkle> m_twinkles;
    qreal m_cacheDpr = 0;
    int m_cacheIndex = -1;
    double m_cacheRadius = -1;
    QSizeF m_cacheBox;
};

// The flakes flying off a ticket.
class ScratchFlakesItem : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(ScratchTicketState *ticket READ ticket WRITE setTicket NOTIFY ticketChanged)

public:
    explicit ScratchFlakesItem(QQuickItem *parent = nullptr);
    [[nodiscard]] ScratchTicketState *ticket() const { return m_ticket; }
    void setTicket(ScratchTicketState *ticket);
    void paint(QPainter *painter) override;

Q_SIGNALS:
    void ticketChanged();

private:
    QPointer<ScratchTicketState> m_ticket;
};

// One confetti piece as the painter draws it.
struct ConfettiPiece
{
    QPointF center;
    QColor color; // alpha carries the opacity
    double size = 0;
    double rotation = 0;
    bool round = false;
};

// The confetti thrown over the ticket row when every ticket is revealed; the pattern comes from
// the draw number, the motion from the progress.
class LuckyConfettiItem : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(double progress READ progress WRITE setProgress NOTIFY inputsChanged)
    Q_PROPERTY(int seed READ seed WRITE setSeed NOTIFY inputsChanged)

public:
    explicit LuckyConfettiItem(QQuickItem *parent = nullptr);
    [[nodiscard]] double progress() const { return m_progress; }
    void setProgress(double v);
    [[nodiscard]] int seed() const { return m_seed; }
    void setSeed(int v);
    void paint(QPainter *painter) override;

    // The pieces for a box of `size`; empty unless 0 < progress < 1.
    static QList<ConfettiPiece> pieces(QSizeF size, double progress, int seed);

Q_SIGNALS:
    void inputsChanged();

private:
    double m_progress = 0;
    int m_seed = 0;
};

// The drifting colour mist of a today's-pick card. It samples its colour from a 24-px copy of
// the card's image and shows nothing until (and unless) that succeeds.
//
// The mist is three soft blobs that slide and breathe with the phase. Each blob's picture is
// painted once (for the card's size and colour) and placed on every step by a transform and
// an opacity: a step repaints nothing, which keeps scrolling past a drifting card cheap.
class TodayMistItem : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString imageUrl READ imageUrl WRITE setImageUrl NOTIFY imageUrlChanged)
    Q_PROPERTY(double phase READ phase WRITE setPhase NOTIFY phaseChanged)
    Q_PROPERTY(QColor mistColor READ mistColor NOTIFY mistColorChanged)
    Q_PROPERTY(bool ready READ ready NOTIFY mistColorChanged)
    Q_PROPERTY(double radius MEMBER m_radius NOTIFY phaseChanged)

public:
    // One blob at a phase: where its picture lies, its colour at full strength (the alpha is
    // the blob's own opacity) and how much of that shows at this phase (0.7 .. 1).
    struct Blob
    {
        QRectF rect;
        QColor color;
        double strength = 1;
    };

    explicit TodayMistItem(QQuickItem *parent = nullptr);
    [[nodiscard]] QString imageUrl() const { return m_url; }
    void setImageUrl(const QString &url);
    [[nodiscard]] double phase() const { return m_phase; }
    void setPhase(double v);
    [[nodiscard]] QColor mistColor() const { return m_color; }
    [[nodiscard]] bool ready() const { return m_color.isValid(); }
    void setMistColor(const QColor &color);

    static std::array<Blob, 3> blobs(QSizeF size, const QColor &color, double phase);
    // One blob's soft ellipse filling `rect`.
    static void paintBlob(QPainter *p, const QRectF &rect, const QColor &color, double strength);
    // The whole mist at a phase, clipped to `size` (what the item shows).
    static void paintMist(QPainter *p, QSizeF size, const QColor &color, double phase);
    // How many times blob pictures were painted (tests).
    [[nodiscard]] int picturesPainted() const { return m_painted; }
    // The pixels the blob pictures last painted hold together (tests).
    [[nodiscard]] qint64 picturePixels() const { return m_picturePixels; }

Q_SIGNALS:
    void imageUrlChanged();
    void phaseChanged();
    void mistColorChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    QString m_url;
    double m_phase = 0;
    QColor m_color;
    double m_radius = 0;
    // The pictures the nodes show are of this size, pixel ratio and colour.
    QSizeF m_paintedSize;
    qreal m_paintedRatio = 0;
    QColor m_paintedColor;
    int m_painted = 0;
    qint64 m_picturePixels = 0;
};

// The today card's artwork, clipped to the card's corners: the image at 220 px with its
// colours pulled toward one another and blurred (sigma 30 px on screen) over the whole card,
// and the image at 640 px sharp in the left 58 %, fading out toward its right edge. A dark
// fill stands in while either loads and when it fails.
class TodayArtworkItem : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY urlChanged)
    Q_PROPERTY(double radius MEMBER m_radius NOTIFY urlChanged)
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)

public:
    explicit TodayArtworkItem(QQuickItem *parent = nullptr);
    [[nodiscard]] QString url() const { return m_url; }
    void setUrl(const QString &url);
    [[nodiscard]] bool ready() const { return !m_source.isNull() && !m_sharp.isNull(); }
    void paint(QPainter *painter) override;

    // The card's colour matrix: each channel mixed with the others (rows 0.56/0.25/0.19).
    static QImage muted(const QImage &image);

Q_SIGNALS:
    void urlChanged();
    void readyChanged();

private:
    QString m_url;
    double m_radius = 0;
    QImage m_source;
    QImage m_sharp;
    QImage m_blurred;
    QSizeF m_blurredFor;
};
