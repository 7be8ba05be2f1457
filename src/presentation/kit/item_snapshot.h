#pragma once

#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QSharedPointer>

class QQuickItemGrabResult;

// A still picture of `source`, taken while `active` and drawn as a plain texture in its place.
//
// Long lists of rich cards scroll faster from pictures than from live cards, and faster from
// plain textures than from layers: on a software OpenGL rasteriser a layer's texture (an offscreen
// render target) costs far more to draw each frame than an uploaded picture of the same size.
// The picture is taken once (the source rendered offscreen and read back) and kept while the
// source stays as it was; the owner hides the live source while `ready`.
//
// The picture goes stale when the source's window or the screen's pixel ratio change, when its
// scene graph is lost, and when the owner calls refresh() (the source's content changed). It is
// drawn only while the source has the size it was taken at: a source resized while active is
// taken again at its new size, and one resized while inactive and back (a card widened and come
// back to rest) shows its picture again at once. A stale picture is not drawn (`ready` false)
// until a new one has been taken; one is taken only while the source is shown in a shown window.
// While not `active` the picture is kept, so the source turning active again shows it at once.
class ItemSnapshot : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QQuickItem *source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)

public:
    explicit ItemSnapshot(QQuickItem *parent = nullptr);
    ~ItemSnapshot() override;

    QQuickItem *source() const { return m_source; }
    void setSource(QQuickItem *source);
    bool active() const { return m_active; }
    void setActive(bool active);
    bool ready() const { return m_ready; }

    // The source's content changed: the picture is taken again (now when active, else once it is).
    Q_INVOKABLE void refresh();

    // How many pictures this item has taken (tests).
    int picturesTaken() const { return m_taken; }
    // The pixel size of the last picture taken (tests).
    QSize pictureSize() const { return m_pictureSize; }

Q_SIGNALS:
    void sourceChanged();
    void activeChanged();
    void readyChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void releaseResources() override;
    void updatePolish() override;

private:
    // Asks for a picture (taken when the item is next polished, if still wanted).
    void take();
    void sourceResized();
    // The picture on hand was taken at the source's present size.
    bool fits() const;
    void pictureLost();
    void updateReady();

    QPointer<QQuickItem> m_source;
    QList<QMetaObject::Connection> m_sourceWatch;
    QMetaObject::Connection m_windowWatch;
    QSharedPointer<QQuickItemGrabResult> m_grab;
    // A picture waiting for the scene graph; dropped once it is a texture.
    QImage m_pending;
    QSize m_pictureSize;
    // The source's size when the picture on hand was taken.
    QSizeF m_takenAt;
    quint64 m_generation = 0;
    int m_taken = 0;
    bool m_active = false;
    bool m_ready = false;
    // A picture is on its way.
    bool m_taking = false;
    // A picture of the current generation exists (pending or uploaded).
    bool m_current = false;
    // The scene graph holds a texture of the picture.
    bool m_uploaded = false;
};
