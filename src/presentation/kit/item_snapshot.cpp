#include "item_snapshot.h"

#include <QQuickItemGrabResult>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGOpacityNode>
#include <QTimer>

#include <cmath>
#include <utility>

ItemSnapshot::ItemSnapshot(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

ItemSnapshot::~ItemSnapshot()
{
    if (m_taking && m_grab) {
        // A picture on its way is finished on the render thread, which then posts its result an
        // event: deleting the result now could pull it away under that thread. It goes once done.
        auto *keep = new QSharedPointer<QQuickItemGrabResult>(std::exchange(m_grab, {}));
        QQuickItemGrabResult *result = keep->data();
        connect(result, &QQuickItemGrabResult::ready, result, [keep] { QTimer::singleShot(0, [keep] { delete keep; }); });
    }
}

void ItemSnapshot::setSource(QQuickItem *source)
{
    if (m_source == source)
        return;
    for (const auto &c : std::as_const(m_sourceWatch))
        disconnect(c);
    m_sourceWatch.clear();
    disconnect(m_windowWatch);
    m_source = source;
    if (source) {
        // A picture is taken once the source is shown in a shown window, and is stale once the
        // source changes window. It is shown only while the source has the size it was taken at:
        // a card that widens and comes back to rest shows the picture it had before.
        m_sourceWatch = {
            connect(source, &QQuickItem::visibleChanged, this, &ItemSnapshot::take),
            connect(source, &QQuickItem::widthChanged, this, &ItemSnapshot::sourceResized),
            connect(source, &QQuickItem::heightChanged, this, &ItemSnapshot::sourceResized),
            connect(source, &QQuickItem::windowChanged, this, &ItemSnapshot::refresh),
            connect(source, &QObject::destroyed, this, &ItemSnapshot::refresh),
        };
    }
    Q_EMIT sourceChanged();
    refresh();
}

void ItemSnapshot::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    Q_EMIT activeChanged();
    updateReady();
    take();
}

void ItemSnapshot::refresh()
{
    ++m_generation;
    m_current = false;
    m_pending = QImage();
    updateReady();
    take();
}

void ItemSnapshot::sourceResized()
{
    updateReady();
    take();
}

bool ItemSnapshot::fits() const
{
    return m_source && m_takenAt == m_source->size();
}

void ItemSnapshot::take()
{
    // Taken when the item is next polished, before the next frame: by then every binding that a
    // change set off has settled (a card that starts to widen is no longer active when its width
    // changes; its picture is not taken at the width it passes through).
    if (window())
        polish();
}

void ItemSnapshot::updatePolish()
{
    if (!m_active || (m_current && fits()) || !m_source || !m_source->window() || !m_source->isVisible())
        return;
    QQuickWindow *win = m_source->window();
    if (!win->isVisible()) {
        // Taken when the window shows.
        disconnect(m_windowWatch);
        m_windowWatch = connect(win, &QWindow::visibleChanged, this, &ItemSnapshot::take, Qt::SingleShotConnection);
        return;
    }
    if (m_taking)
        return; // taken again when the picture on its way lands, if it is stale by then
    const qreal ratio = win->effectiveDevicePixelRatio();
    const QSize size(int(std::ceil(m_source->width() * ratio)), int(std::ceil(m_source->height() * ratio)));
    if (size.isEmpty())
        return;
    m_grab = m_source->grabToImage(size);
    if (!m_grab)
        return;
    m_taking = true;
    const quint64 generation = m_generation;
    const QSizeF takenAt = m_source->size();
    connect(m_grab.data(), &QQuickItemGrabResult::ready, this, [this, generation, ratio, takenAt] {
        m_taking = false;
        const QImage image = m_grab->image();
        // The result is let go once its own signal has returned.
        QTimer::singleShot(0, this, [done = std::exchange(m_grab, {})] { Q_UNUSED(done) });
        if (generation != m_generation) {
            take(); // the source changed while it was being taken
            return;
        }
        if (image.isNull())
            return;
        m_pending = image;
        m_pending.setDevicePixelRatio(ratio);
        m_pictureSize = image.size();
        m_takenAt = takenAt;
        m_current = true;
        ++m_taken;
        updateReady();
        update();
        take(); // the source changed size while it was being taken
    });
}

void ItemSnapshot::pictureLost()
{
    if (!m_uploaded && m_pending.isNull() && m_current)
        refresh();
}

void ItemSnapshot::updateReady()
{
    const bool ready = m_active && m_current && fits();
    if (ready != m_ready) {
        m_ready = ready;
        Q_EMIT readyChanged();
        update();
    }
}

void ItemSnapshot::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemDevicePixelRatioHasChanged || change == ItemSceneChange) {
        if (change == ItemSceneChange)
            m_uploaded = false;
        refresh();
    }
}

void ItemSnapshot::releaseResources()
{
    // The scene graph deletes our nodes, and the texture with them: the picture is taken again.
    m_uploaded = false;
    if (m_pending.isNull() && m_current)
        QMetaObject::invokeMethod(this, &ItemSnapshot::pictureLost, Qt::QueuedConnection);
}

QSGNode *ItemSnapshot::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    QQuickWindow *win = window();
    if (!win) {
        delete old;
        m_uploaded = false;
        return nullptr;
    }
    auto *root = static_cast<QSGOpacityNode *>(old);
    if (!m_pending.isNull()) {
        // A new picture gets a new node rather than a new texture in the old one: the software
        // scene graph places children added to a kept node without the item's position.
        delete root;
        root = new QSGOpacityNode;
        QSGImageNode *image = win->createImageNode();
        image->setTexture(win->createTextureFromImage(m_pending, QQuickWindow::TextureHasAlphaChannel));
        image->setOwnsTexture(true);
        // Drawn pixel for pixel: no filtering needed.
        image->setFiltering(QSGTexture::Nearest);
        root->appendChildNode(image);
        m_pending = QImage();
        m_uploaded = true;
    } else if (!root) {
        if (m_uploaded || m_current) {
            // The scene graph was lost, and the picture with it: take it again.
            m_uploaded = false;
            QMetaObject::invokeMethod(this, &ItemSnapshot::pictureLost, Qt::QueuedConnection);
        }
        return nullptr;
    }
    static_cast<QSGImageNode *>(root->firstChild())->setRect(QRectF(0, 0, width(), height()));
    root->setOpacity(m_ready ? 1.0 : 0.0);
    return root;
}
