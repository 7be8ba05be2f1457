/*
 * Draws an SVG file in a single colour by rendering it to an offscreen image, recolouring that
 * image and painting it into the item. Setting a new source or colour only schedules a repaint;
 * paint() parses the file again each time and keeps nothing.
 */
#include "tinted_svg_icon.h"

#include <QImage>
#include <QPainter>
#include <QQuickWindow>
#include <QSvgRenderer>

TintedSvgIcon::TintedSvgIcon(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
}

void TintedSvgIcon::setSource(const QUrl &source)
{
    if (source == m_source)
        return;
    m_source = source;
    Q_EMIT changed();
    update();
}

void TintedSvgIcon::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    Q_EMIT changed();
    update();
}

void TintedSvgIcon::paint(QPainter *painter)
{
    if (m_source.isEmpty() || width() <= 0 || height() <= 0)
        return;
    // QSvgRenderer takes a file name, not a URL: qrc:/icons/a.svg becomes :/icons/a.svg.
    const QString path = m_source.scheme() == QLatin1String("qrc") ? QLatin1Char(':') + m_source.path()
                                                                    : m_source.toLocalFile();
    QSvgRenderer svg(path);
    if (!svg.isValid())
        return;
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    QImage image(QSize(int(width() * dpr), int(height() * dpr)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        svg.render(&p, QRectF(QPointF(0, 0), image.size()));
        // SourceIn keeps the alpha already drawn and swaps its colour, so a half-covered edge
        // pixel becomes the tint at half strength.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(image.rect(), m_color);
    }
    image.setDevicePixelRatio(dpr);
    painter->drawImage(QRectF(0, 0, width(), height()), image);
}
