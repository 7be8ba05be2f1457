/*
 * Loads a card's two pictures and paints them with their veils as flat layers in one item. The
 * setters store a value and either start a load or ask for a repaint; loads wait until the
 * component is complete. A finished load stores its image and repaints, and paint() chooses its
 * layers from the images present and the current opacities.
 */
#include "hero_card_picture.h"

#include "presentation/kit/kit_painters.h"
#include "presentation/kit/network_image.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <algorithm>

HeroCardPicture::HeroCardPicture(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    setAcceptedMouseButtons(Qt::NoButton);
}

void HeroCardPicture::componentComplete()
{
    QQuickPaintedItem::componentComplete();
    m_complete = true;
    // Addresses and widths set before completion were only stored, so each picture loads once here
    // with its final values.
    reload(m_backdrop, false);
    reload(m_poster, true);
}

void HeroCardPicture::setBackdropUrl(const QString &url)
{
    if (url == m_backdrop.url)
        return;
    m_backdrop.url = url;
    Q_EMIT picturesChanged();
    reload(m_backdrop, false);
}

void HeroCardPicture::setBackdropDecodeWidth(int w)
{
    if (w == m_backdrop.decodeWidth)
        return;
    m_backdrop.decodeWidth = w;
    Q_EMIT picturesChanged();
    reload(m_backdrop, false);
}

void HeroCardPicture::setPosterUrl(const QString &url)
{
    if (url == m_poster.url)
        return;
    m_poster.url = url;
    Q_EMIT picturesChanged();
    reload(m_poster, true);
}

void HeroCardPicture::setPosterDecodeWidth(int w)
{
    if (w == m_poster.decodeWidth)
        return;
    m_poster.decodeWidth = w;
    Q_EMIT picturesChanged();
    reload(m_poster, true);
}

// Takes the member by reference, so the four look setters share one compare, store, repaint and
// notify sequence. Values arrive already clamped, so an out-of-range value that clamps to the
// current one changes nothing.
void HeroCardPicture::setLook(double &field, double value)
{
    if (field == value)
        return;
    field = value;
    update();
    Q_EMIT lookChanged();
}

void HeroCardPicture::setPosterOpacity(double v) { setLook(m_posterOpacity, std::clamp(v, 0.0, 1.0)); }
void HeroCardPicture::setDimOpacity(double v) { setLook(m_dimOpacity, std::clamp(v, 0.0, 1.0)); }
void HeroCardPicture::setShadeOpacity(double v) { setLook(m_shadeOpacity, std::clamp(v, 0.0, 1.0)); }
void HeroCardPicture::setRadius(double r) { setLook(m_radius, std::max(0.0, r)); }

void HeroCardPicture::reload(Picture &picture, bool poster)
{
    if (!m_complete)
        return;
    // Raised even when the new address is empty or cannot be loaded, so an answer still on its way
    // for the old address is dropped.
    ++picture.generation;
    const bool had = !picture.image.isNull();
    picture.image = QImage();
    update();
    // The ready properties notify through this signal, so they must also hear that a picture went
    // away.
    if (had)
        Q_EMIT loaded();
    if (picture.url.isEmpty())
        return;
    if (!NetworkImageLoader::loadable(picture.url)) {
        if (poster)
            Q_EMIT posterFailed(picture.url);
        return;
    }
    const quint64 generation = picture.generation;
    const QString url = picture.url;
    QPointer<HeroCardPicture> self(this);
    NetworkImageLoader::instance()->load(QUrl(url), picture.decodeWidth, this, [self, &picture, generation, url, poster](const QImage &image) {
        // The item is tested first because `picture` refers to one of its members and is valid
        // only while it lives.
        if (!self || picture.generation != generation)
            return;
        picture.image = image;
        if (image.isNull()) {
            if (poster)
                Q_EMIT self->posterFailed(url);
            return;
        }
        self->update();
        Q_EMIT self->loaded();
    });
}

void HeroCardPicture::paint(QPainter *p)
{
    if (width() <= 0 || height() <= 0)
        return;
    p->setRenderHint(QPainter::Antialiasing);
    p->setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(0, 0, width(), height());
    KitPaint::clipRounded(p, box, m_radius);
    const bool backdrop = backdropShown() && backdropReady();
    const bool poster = posterShown();
    // The ground shows only where no picture covers it: while they load, or under a poster
    // still fading in with no backdrop.
    if (!(backdrop || (poster && m_posterOpacity >= 1))) {
        QLinearGradient ground(box.topLeft(), box.bottomLeft());
        ground.setColorAt(0, QColor(0x14, 0x14, 0x14));
        ground.setColorAt(1, QColor(0x0A, 0x0A, 0x0A));
        p->fillRect(box, ground);
    }
    if (backdrop)
        KitPaint::drawCover(p, box, m_backdrop.image);
    if (poster) {
        // Opacity is painter state, so each layer sets its own and puts back 1; otherwise the
        // poster's fade would also thin the veils drawn after it.
        p->setOpacity(m_posterOpacity);
        KitPaint::drawCover(p, box, m_poster.image);
        p->setOpacity(1);
    }
    if (m_dimOpacity > 0) {
        p->setOpacity(m_dimOpacity);
        p->fillRect(box, Qt::black);
        p->setOpacity(1);
    }
    if (m_shadeOpacity > 0.01) {
        QLinearGradient shade(box.topLeft(), box.bottomLeft());
        shade.setColorAt(0, QColor(0, 0, 0, 0));
        shade.setColorAt(0.38, QColor::fromRgbF(0, 0, 0, 0.42f));
        shade.setColorAt(1, QColor::fromRgbF(0, 0, 0, 0.94f));
        p->setOpacity(m_shadeOpacity);
        p->fillRect(box, shade);
        p->setOpacity(1);
    }
}
