#pragma once

#include "presentation/kit/poster_aura.h"

#include <QColor>
#include <QList>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// The hero slider's fog: the poster aura painted into a small picture, stretched once per
// drift step and shown as a plain texture, so the frames of a card's move above it only blend
// it. The picture is made on a worker thread: the frame that first shows the slider does not
// wait for it (`ready` turns true with the first picture, for the fade-in), and a drift step
// shows the last picture until its own is made. Steps take turns drawing into two pictures.
class HeroFogItem : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QList<QColor> colors READ colors WRITE setColors NOTIFY changed)
    Q_PROPERTY(QList<QColor> regionColors READ regionColors WRITE setRegionColors NOTIFY changed)
    Q_PROPERTY(double phase READ phase WRITE setPhase NOTIFY changed)
    Q_PROPERTY(double cardWidth READ cardWidth WRITE setCardWidth NOTIFY changed)
    Q_PROPERTY(double cardHeight READ cardHeight WRITE setCardHeight NOTIFY changed)
    Q_PROPERTY(double topPad READ topPad WRITE setTopPad NOTIFY changed)
    Q_PROPERTY(double resolution READ resolution WRITE setResolution NOTIFY changed)
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)
    // The picture stays at its own resolution and the scene graph stretches it as it draws
    // (OpenGL over a software rasteriser: a fifth of the pixels each way is a texture 25 times
    // smaller to upload at each step and to read at each frame). Off, it is stretched once per
    // step on the worker, for renderers that would stretch it again at every frame.
    Q_PROPERTY(bool stretchedWhenDrawn READ stretchedWhenDrawn WRITE setStretchedWhenDrawn NOTIFY changed)
    // A picture made while this holds waits for showHeldPicture() (the slider's next card step)
    // or for the hold to end, instead of asking for a frame of its own: without a GPU each frame
    // redraws the window on the processor, and one that also moves the cards costs little more.
    Q_PROPERTY(bool holdsPictures READ holdsPictures WRITE setHoldsPictures NOTIFY changed)

public:
    explicit HeroFogItem(QQuickItem *parent = nullptr);

    [[nodiscard]] QList<QColor> colors() const { return m_params.colors; }
    void setColors(const QList<QColor> &c);
    [[nodiscard]] QList<QColor> regionColors() const { return m_params.regionColors; }
    void setRegionColors(const QList<QColor> &c);
    [[nodiscard]] double phase() const { return m_params.phase; }
    void setPhase(double v);
    [[nodiscard]] double cardWidth() const { return m_params.cardWidth; }
    void setCardWidth(double v);
    [[nodiscard]] double cardHeight() const { return m_params.cardHeight; }
    void setCardHeight(double v);
    [[nodiscard]] double topPad() const { return m_params.topPad; }
    void setTopPad(double v);
    [[nodiscard]] double resolution() const { return m_resolution; }
    void setResolution(double v);
    [[nodiscard]] bool ready() const { return m_ready; }
    [[nodiscard]] bool stretchedWhenDrawn() const { return m_stretchedWhenDrawn; }
    void setStretchedWhenDrawn(bool stretched);
    [[nodiscard]] bool holdsPictures() const { return m_holdsPictures; }
    void setHoldsPictures(bool holds);
    // Puts a held picture on the screen with the frame being asked for now.
    Q_INVOKABLE void showHeldPicture();
    // A picture is made and waits to be shown (tests).
    [[nodiscard]] bool pictureHeld() const { return m_pictureHeld; }
    // The size of the picture shown now (tests).
    [[nodiscard]] QSize pictureSize() const { return m_picture.size(); }
    // The cache key of the picture shown now (tests: which pictures the drift steps drew into).
    [[nodiscard]] qint64 pictureCacheKey() const { return m_picture.cacheKey(); }
    // Pictures made so far (tests: a change of several parameters at once makes one).
    [[nodiscard]] int picturesMade() const { return m_picturesMade; }
    // A picture is asked for or being made (tests).
    [[nodiscard]] bool making() const { return m_working || m_scheduled; }

Q_SIGNALS:
    void changed();
    void readyChanged();

protected:
    void componentComplete() override;
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void touch();
    // Asks for a picture of the parameters as they stand once control returns to the event loop:
    // the slider hands over its colours and its region colours one after the other, and a
    // picture started at the first would be shown, and paid for with a frame of the window,
    // before the one both are in.
    void scheduleSoon();
    // Starts making the picture for the current parameters, or marks it wanted again when a
    // picture is being made (one job at a time; the newest parameters win).
    void schedule();
    void pictureMade(const QImage &image);

    PosterAuraParams m_params;
    double m_resolution = 0.2;
    bool m_stretchedWhenDrawn = false;
    QImage m_picture;
    // The picture shown before m_picture: the next step draws into it rather than into a new
    // one, so the slider keeps two full-size pictures however long it turns.
    QImage m_spare;
    bool m_pictureFresh = false; // not yet in the texture
    bool m_working = false;
    bool m_wantedAgain = false;
    bool m_ready = false;
    bool m_scheduled = false;
    bool m_holdsPictures = false;
    bool m_pictureHeld = false;
    int m_picturesMade = 0;
};
