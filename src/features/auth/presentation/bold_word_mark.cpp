#include "bold_word_mark.h"

#include "presentation/theme/app_theme.h"
#include "presentation/kit/image_blur.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>

namespace {
// A blur radius b as a Gaussian sigma (the convention of the whole design).
qreal sigmaForBlur(qreal blur)
{
    return blur * 0.57735 + 0.5;
}
} // namespace

BoldWordMark::BoldWordMark(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

qreal BoldWordMark::margin() const
{
    return std::ceil(3 * sigmaForBlur(kShadowBlur) + kShadowDy);
}

void BoldWordMark::setWord(const QString &word)
{
    if (word == m_word)
        return;
    m_word = word;
    rebuild();
}

void BoldWordMark::setGradient(bool on)
{
    if (on == m_gradient)
        return;
    m_gradient = on;
    rebuild();
}

void BoldWordMark::rebuild()
{
    QFont font(AppTheme::latinFamily());
    font.setPixelSize(int(kFontSize));
    font.setWeight(QFont::Black);
    font.setLetterSpacing(QFont::AbsoluteSpacing, kLetterSpacing);
    // The word's box as text layout gives it: its advance (the letter spacing after every
    // letter included) by one line of height 1.0, the baseline where ascent and descent
    // share that line.
    const QFontMetricsF metrics(font);
    const qreal advance = metrics.horizontalAdvance(m_word);
    const qreal baseline = kFontSize * metrics.ascent() / (metrics.ascent() + metrics.descent());
    const qreal m = margin();
    QPainterPath path;
    path.addText(m, m + baseline, font, m_word);
    // Heavy cuts draw a letter from overlapping contours (the two strokes of "V"); the
    // even-odd rule would punch their overlap out and let the shadow show through.
    path.setFillRule(Qt::WindingFill);
    m_path = path;
    m_ink = QRectF(0, 0, advance, kFontSize);

    const QSize size(qCeil(m_ink.width() + 2 * m), qCeil(m_ink.height() + 2 * m));
    QImage mask(size, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(0, kShadowDy);
        p.fillPath(m_path, QColor(0, 0, 0, qRound(0.54 * 255)));
    }
    m_shadow = blurredImage(mask, sigmaForBlur(kShadowBlur));
    setImplicitSize(size.width(), size.height());
    Q_EMIT wordChanged();
    update();
}

void BoldWordMark::paint(QPainter *painter)
{
    if (m_path.isEmpty())
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->drawImage(QPointF(0, 0), m_shadow);
    QBrush brush(Qt::white);
    if (m_gradient) {
        const QRectF b = m_path.boundingRect();
        QLinearGradient g(b.left(), 0, b.right(), 0);
        g.setColorAt(0.0, QColor(0xFF7C3AEDU));
        g.setColorAt(0.45, QColor(0xFFA78BFAU));
        g.setColorAt(1.0, QColor(0xFFC4B0FDU));
        brush = QBrush(g);
    }
    QPen outline(brush, kOutline, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter->strokePath(m_path, outline);
    painter->fillPath(m_path, brush);
}
