#include "auth_background.h"

#include "presentation/kit/image_blur.h"

#include <QPainter>

AuthBackground::AuthBackground(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setOpaquePainting(true);
    connect(this, &QQuickItem::widthChanged, this, [this] { update(); });
    connect(this, &QQuickItem::heightChanged, this, [this] { update(); });
}

void AuthBackground::paint(QPainter *painter)
{
    const QSize size = boundingRect().size().toSize();
    if (size.isEmpty())
        return;
    if (m_blurredFor != size) {
        static const QImage source(QStringLiteral(":/lib/assets/images/auth_bg.png"));
        QImage cover(size, QImage::Format_ARGB32_Premultiplied);
        cover.fill(QColor(0xFF0A0A0AU));
        if (!source.isNull()) {
            // Fill the item, cropping what overhangs (centred).
            const QSize scaled = source.size().scaled(size, Qt::KeepAspectRatioByExpanding);
            QPainter p(&cover);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(QRect(QPoint((size.width() - scaled.width()) / 2, (size.height() - scaled.height()) / 2), scaled),
                        source);
        }
        // Blurring a quarter-size copy with a quarter of the sigma gives the same picture for
        // a sixteenth of the work; the smooth upscale adds no visible steps at this strength.
        const QImage small = cover.scaled(std::max(1, size.width() / 4), std::max(1, size.height() / 4),
                                          Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        m_blurred = blurredImage(small, kSigma / 4.0);
        m_blurredFor = size;
    }
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(QRect(QPoint(0, 0), size), m_blurred);
    painter->fillRect(QRect(QPoint(0, 0), size), QColor(0x0A, 0x0A, 0x0A, qRound(0.75 * 255)));
}
