/*
 * Draws text with a blurred shadow as two images, so that moving it or showing it again costs no
 * new painting. Setters go through changed, which lays the lines out at once when measurements are
 * affected and leaves the drawing to the next polish. draw paints the text and takes the shadow
 * from a cache shared by all items, or blurs a new one; a key of the content tells it when the old
 * images will do. updatePaintNode uploads the images when the m_drawn counter has moved on and
 * otherwise only places them.
 */
#include "shadow_text.h"

#include "kit_painters.h"

#include <QCache>
#include <QFontMetricsF>
#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QTextLayout>

#include <cmath>
#include <memory>

namespace {

// Room around the glyph box for bearings and marks that reach past a line's box.
constexpr qreal kPad = 3;
// A line width no text reaches (QTextLine works in 26.6 fixed point).
constexpr qreal kUnbounded = 1e6;

// Shared by all items, so equal titles in the same font, size and shadow are blurred once.
QCache<QString, QImage> &shadowCache()
{
    // A shadow of 400 x 80 px at 4 bytes each costs 128,000, so about 130 of them fit before the
    // least recently used are dropped.
    static QCache<QString, QImage> cache(16 * 1024 * 1024); // cost: bytes
    return cache;
}
// Counts the blurs really computed; a shadow found in the cache leaves it alone.
int s_blurred = 0;

std::unique_ptr<QTextLayout> layoutLine(const QString &text, const QFont &font, bool rtl)
{
    auto layout = std::make_unique<QTextLayout>(text, font);
    QTextOption option;
    option.setTextDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    // The absolute left keeps right-to-left text at x = 0 too. Without it such a line would sit at
    // the far end of the practically endless line width, outside any image.
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    option.setWrapMode(QTextOption::NoWrap);
    option.setUseDesignMetrics(true);
    layout->setTextOption(option);
    // Keeps the shaped glyphs with the layout, since draw may paint the same layout twice, for the
    // text and for its shadow.
    layout->setCacheEnabled(true);
    layout->beginLayout();
    QTextLine line = layout->createLine();
    if (line.isValid()) {
        line.setLineWidth(kUnbounded);
        line.setPosition(QPointF(0, 0));
    }
    layout->endLayout();
    return layout;
}

// Every break character becomes one space, so the length stays the same and a "\r\n" that reaches
// this gives two spaces.
QString withoutBreaks(QString s)
{
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    s.replace(QChar::LineSeparator, QLatin1Char(' '));
    s.replace(QChar::ParagraphSeparator, QLatin1Char(' '));
    return s;
}

// A wrapped line can carry the space or separator it was broken at. Left on, it would count in the
// width, elide a line that fits and push right-aligned text off the edge.
QString trimEnd(QString s)
{
    while (!s.isEmpty() && (s.back().isSpace() || s.back() == QChar::LineSeparator))
        s.chop(1);
    return s;
}

} // namespace

ShadowText::ShadowText(QQuickItem *parent)
    : QQuickItem(parent)
{
    // Without this flag the scene graph never calls updatePaintNode.
    setFlag(ItemHasContents);
}

int ShadowText::shadowsBlurred()
{
    return s_blurred;
}

// The lines as shown: wrapped, trimmed and, where they were too wide, elided.
QStringList ShadowText::lines() const
{
    QStringList out;
    for (const Line &l : m_lines)
        out << l.text;
    return out;
}

void ShadowText::setText(const QString &t)
{
    if (m_text == t)
        return;
    m_text = t;
    Q_EMIT textChanged();
    changed(true);
}

void ShadowText::setFont(const QFont &f)
{
    // QFont's equality ignores which attributes were set explicitly, so the resolve masks are
    // compared as well.
    if (m_font == f && m_font.resolveMask() == f.resolveMask())
        return;
    m_font = f;
    Q_EMIT styleChanged();
    changed(true);
}

void ShadowText::setColor(const QColor &c)
{
    // Colour changes no measurement, so the layout stays. The text image is painted again because
    // the colour is part of its key, while the shadow's key leaves it out and the blurred one can
    // be reused.
    if (m_color == c)
        return;
    m_color = c;
    Q_EMIT styleChanged();
    changed(false);
}

void ShadowText::setHorizontalAlignment(int a)
{
    if (m_align == a)
        return;
    m_align = a;
    Q_EMIT styleChanged();
    changed(true);
}

void ShadowText::setRightToLeft(bool v)
{
    if (m_rtl == v)
        return;
    m_rtl = v;
    Q_EMIT styleChanged();
    changed(true);
}

void ShadowText::setMaximumLineCount(int n)
{
    // Clamped before the comparison, so going from 1 to 0 or to a negative number is no change and
    // emits nothing.
    n = std::max(1, n);
    if (m_maxLines == n)
        return;
    m_maxLines = n;
    Q_EMIT styleChanged();
    changed(true);
}

void ShadowText::setLineHeight(qreal f)
{
    // A factor on each line's natural height. Zero and negative values are ignored and the old
    // factor stays.
    if (f <= 0 || m_lineHeight == f)
        return;
    m_lineHeight = f;
    Q_EMIT styleChanged();
    changed(true);
}

void ShadowText::setShadowColor(const QColor &c)
{
    if (m_shadowColor == c)
        return;
    m_shadowColor = c;
    Q_EMIT styleChanged();
    changed(false);
}

// The offset is in neither image key: draw finds its images still valid and only moves the
// shadow's rectangle.
void ShadowText::setShadowOffsetX(qreal v)
{
    if (m_shadowDx == v)
        return;
    m_shadowDx = v;
    Q_EMIT styleChanged();
    changed(false);
}

void ShadowText::setShadowOffsetY(qreal v)
{
    if (m_shadowDy == v)
        return;
    m_shadowDy = v;
    Q_EMIT styleChanged();
    changed(false);
}

void ShadowText::setShadowBlur(qreal v)
{
    if (m_shadowBlur == v)
        return;
    m_shadowBlur = v;
    Q_EMIT styleChanged();
    changed(false);
}

void ShadowText::componentComplete()
{
    // Until here changed() returns early, so all the properties set at creation lead to one layout
    // instead of one each.
    QQuickItem::componentComplete();
    m_complete = true;
    changed(true);
}

void ShadowText::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // Only a width set from outside wraps the text. When the width follows the implicit one,
    // relayout itself changes it through setImplicitSize, and reacting to that would lay the text
    // out again for nothing.
    if (newGeometry.width() != oldGeometry.width() && widthValid())
        changed(true);
}

void ShadowText::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    // A new window or pixel ratio asks for images at another resolution, which draw notices by the
    // ratio in its key. Becoming visible matters only if a drawing was skipped while hidden.
    if (change == ItemSceneChange || change == ItemDevicePixelRatioHasChanged ||
        (change == ItemVisibleHasChanged && value.boolValue && m_drawWhenShown))
        changed(false);
}

qreal ShadowText::devicePixelRatio() const
{
    return window() ? window()->effectiveDevicePixelRatio() : 1.0;
}

// The layout is done immediately, so the implicit size and the lines are right as soon as a setter
// returns. Painting waits for the polish, so several changes in one frame are painted once.
void ShadowText::changed(bool layout)
{
    if (!m_complete)
        return;
    if (layout)
        relayout();
    // Marked for the next frame here, not while polishing: Qt's basic render loop takes an
    // update asked for during the polish as a wish for yet another frame, and drew every change
    // of a title twice.
    polish();
    update();
}

void ShadowText::relayout()
{
    const bool bounded = widthValid();
    const qreal avail = bounded ? std::max<qreal>(0, width()) : kUnbounded;
    QStringList parts;
    // For one line the whole text is a single part and is never wrapped; breaks turn into spaces
    // and the loop below elides it if needed.
    if (m_maxLines <= 1 || m_text.isEmpty()) {
        if (!m_text.isEmpty())
            parts << withoutBreaks(m_text);
    } else {
        QString text = m_text;
        // QTextLayout breaks lines at the line separator, not at "\n". The pair "\r\n" goes first
        // so that it gives one break and leaves no stray "\r".
        text.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
        text.replace(QLatin1Char('\n'), QChar::LineSeparator);
        QTextLayout layout(text, layoutFont());
        QTextOption option;
        option.setTextDirection(m_rtl ? Qt::RightToLeft : Qt::LeftToRight);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        option.setUseDesignMetrics(true);
        layout.setTextOption(option);
        layout.beginLayout();
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(avail);
            // With a maximum of 3, two wrapped lines are stored and the third part is everything
            // that remains, breaks included as spaces, so that the elision can show that text was
            // cut.
            if (parts.size() == m_maxLines - 1) {
                // The last line that may be shown takes the rest, elided below.
                parts << withoutBreaks(text.mid(line.textStart()));
                break;
            }
            parts << text.mid(line.textStart(), line.textLength());
        }
        layout.endLayout();
    }

    const QFontMetricsF metrics(layoutFont());
    QList<Line> lines;
    bool truncated = false;
    qreal y = 0;
    qreal widest = 0;
    for (const QString &part : std::as_const(parts)) {
        Line l;
        l.text = trimEnd(part);
        // Applies to earlier lines as well as the last. With no width set the limit is practically
        // endless and nothing is elided.
        if (metrics.horizontalAdvance(l.text) > avail) {
            const QString elided = metrics.elidedText(l.text, Qt::ElideRight, avail);
            truncated = truncated || elided != l.text;
            l.text = elided;
        }
        // The final string is laid out again, because trimming and eliding change its width and
        // draw paints it from an equal layout.
        const auto layout = layoutLine(l.text, layoutFont(), m_rtl);
        const QTextLine tl = layout->lineAt(0);
        const qreal natural = tl.isValid() ? tl.height() : metrics.height();
        const qreal box = natural * m_lineHeight;
        l.width = tl.isValid() ? tl.naturalTextWidth() : 0;
        // The extra height is split above and below the line: a natural height of 20 with factor
        // 1.2 gives a box of 24 and moves the text down by 2. A factor below 1 moves it up and
        // lets lines close in.
        l.top = y + (box - natural) / 2;
        y += box;
        widest = std::max(widest, l.width);
        lines << l;
    }
    // Without a set width the lines align against the widest of them. The flags are taken as they
    // stand, so right-to-left text does not swap left and right here.
    const qreal boxWidth = bounded ? width() : widest;
    for (Line &l : lines) {
        if (m_align & Qt::AlignRight)
            l.x = boxWidth - l.width;
        else if (m_align & Qt::AlignHCenter)
            l.x = (boxWidth - l.width) / 2;
        else
            l.x = 0;
    }
    // An empty text still takes one line's height, as a text item does.
    const qreal height = lines.isEmpty() ? metrics.height() * m_lineHeight : y;
    // The sizes are compared first, which keeps std::equal within both lists. The result is taken
    // before the members are overwritten, and the signal goes out last so that its handlers read
    // the new lines and size.
    const bool same = lines.size() == m_lines.size() && m_truncated == truncated && m_contentWidth == widest &&
                      std::equal(lines.cbegin(), lines.cend(), m_lines.cbegin(), [](const Line &a, const Line &b) {
                          return a.text == b.text && a.x == b.x && a.top == b.top && a.width == b.width;
                      });
    m_lines = lines;
    m_truncated = truncated;
    m_contentWidth = widest;
    m_contentHeight = height;
    setImplicitSize(widest, height);
    if (!same)
        Q_EMIT laidOut();
}

void ShadowText::updatePolish()
{
    // A hidden text (a card's summary before it fades in) is drawn when it is shown.
    if (!isVisible()) {
        // Remembered for itemChange, which asks for another polish when the item becomes visible.
        m_drawWhenShown = true;
        return;
    }
    m_drawWhenShown = false;
    draw();
}

// Laid out as the scene graph's own text is (point sizes at half-point steps, design metrics),
// so a shadowed title measures and looks like the kit's other labels in the same font.
QFont ShadowText::layoutFont() const
{
    QFont f = m_font;
    // 12.3 pt becomes 12.5: doubled to 24.6, rounded to 25, halved. A font given in pixels reports
    // -1 here and is left as it is.
    if (f.pointSizeF() > 0)
        f.setPointSizeF(qRound(f.pointSizeF() * 2.0) / 2.0);
    return f;
}

// Spacing and direction are added because they change where glyphs land while the line strings
// stay the same.
QString ShadowText::fontKey() const
{
    return QStringLiteral("%1|%2|%3|%4").arg(m_font.key()).arg(m_font.letterSpacing()).arg(m_font.wordSpacing()).arg(m_rtl ? 'r' : 'l');
}

void ShadowText::draw()
{
    if (m_lines.isEmpty()) {
        // Counts as a new drawing only if something was on screen. The key has to be cleared too,
        // or the same text coming back would match it and return without images.
        if (!m_textImage.isNull() || !m_shadowImage.isNull()) {
            m_textImage = QImage();
            m_shadowImage = QImage();
            m_textKey.clear();
            ++m_drawn;
        }
        return;
    }
    const qreal dpr = devicePixelRatio();
    qreal left = m_lines.first().x;
    qreal right = left;
    for (const Line &l : std::as_const(m_lines)) {
        left = std::min(left, l.x);
        right = std::max(right, l.x + l.width);
    }
    // Spans the lines themselves, not the item, so short text in a wide item needs only a small
    // image.
    const QRectF glyphBox(left - kPad, -kPad, right - left + 2 * kPad, m_contentHeight + 2 * kPad);
    const qreal sigma = KitBlur::sigmaForBlur(m_shadowBlur);
    const int reach = KitBlur::reach(sigma);

    // What the images show, wherever the glyph box sits: a wider box that keeps the same lines
    // only moves them.
    QString content = fontKey() + QStringLiteral("|%1|").arg(dpr);
    // Positions are relative to the leftmost line. A line of width 100 centred in 200 starts at 50
    // and in 300 at 100; the key is the same both times and only the image moves, from 47 to 97
    // with the padding.
    for (const Line &l : std::as_const(m_lines))
        content += QStringLiteral("%1@%2,%3\n").arg(l.text).arg(l.x - left).arg(l.top);
    const QString shadowKey = content + QStringLiteral("|%1|%2").arg(m_shadowColor.rgba(), 0, 16).arg(m_shadowBlur);
    // The shadow joins the text's key only while it is visible, so changing the blur of a fully
    // transparent shadow repaints nothing.
    const QString textKey = content + QStringLiteral("|%1|").arg(m_color.rgba(), 0, 16) +
                            (m_shadowColor.alpha() > 0 ? shadowKey : QString());
    // m_drawn stays as it is on this path, so updatePaintNode keeps its textures and just applies
    // the new rectangles.
    if (textKey == m_textKey) {
        m_textRect.moveTopLeft(glyphBox.topLeft());
        if (!m_shadowImage.isNull())
            m_shadowRect.moveTopLeft(QPointF(glyphBox.left() - reach + m_shadowDx, glyphBox.top() - reach + m_shadowDy));
        return;
    }

    std::vector<std::unique_ptr<QTextLayout>> layouts;
    for (const Line &l : std::as_const(m_lines))
        layouts.push_back(layoutLine(l.text, layoutFont(), m_rtl));
    // Draws every line with the painter's pen, `origin` being the glyph box's top left.
    auto drawLines = [&](QPainter &p, QPointF origin) {
        for (size_t i = 0; i < layouts.size(); ++i) {
            const Line &l = m_lines.at(qsizetype(i));
            layouts[i]->draw(&p, origin + QPointF(l.x - glyphBox.left(), l.top - glyphBox.top()));
        }
    };

    // In device pixels, rounded up so that a partly covered last column or row is not cut off:
    // 100.4 wide at a ratio of 1.5 gives 151.
    QImage text(int(std::ceil(glyphBox.width() * dpr)), int(std::ceil(glyphBox.height() * dpr)),
                QImage::Format_ARGB32_Premultiplied);
    text.setDevicePixelRatio(dpr);
    text.fill(Qt::transparent);
    {
        QPainter p(&text);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setPen(m_color);
        drawLines(p, QPointF(0, 0));
    }
    m_textImage = text;
    m_textRect = glyphBox;

    // Dropped first, so that a shadow turned transparent does not leave its old image behind.
    m_shadowImage = QImage();
    m_shadowRect = QRectF();
    if (m_shadowColor.alpha() > 0) {
        QImage *cached = shadowCache().object(shadowKey);
        if (!cached) {
            // Larger than the glyph box by the blur's reach on every side, so the soft edge has
            // room; the lines are drawn moved in by the same amount.
            QImage coverage(int(std::ceil((glyphBox.width() + 2 * reach) * dpr)),
                            int(std::ceil((glyphBox.height() + 2 * reach) * dpr)), QImage::Format_ARGB32_Premultiplied);
            coverage.setDevicePixelRatio(dpr);
            coverage.fill(Qt::transparent);
            {
                QPainter p(&coverage);
                p.setRenderHint(QPainter::TextAntialiasing);
                p.setPen(Qt::black);
                drawLines(p, QPointF(reach, reach));
            }
            // Only the coverage is blurred, one byte a pixel; the black pen is just a carrier for
            // it.
            QImage alpha = coverage.convertToFormat(QImage::Format_Alpha8);
            // Sigma is in item units while the image is in device pixels, so it is scaled to look
            // equally soft on every screen.
            KitBlur::gaussian(alpha, sigma * dpr);
            auto *shadow = new QImage(alpha.size(), QImage::Format_ARGB32_Premultiplied);
            shadow->fill(m_shadowColor);
            {
                QPainter p(shadow);
                // Keeps the flat colour in proportion to the blurred coverage, so the shadow
                // colour's own alpha still counts: half alpha at half coverage leaves a quarter.
                p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
                p.drawImage(0, 0, alpha);
            }
            shadow->setDevicePixelRatio(dpr);
            ++s_blurred;
            shadowCache().insert(shadowKey, shadow, int(shadow->sizeInBytes()));
            cached = shadow;
        }
        m_shadowImage = *cached;
        // Takes the added reach back out before applying the offset: a glyph box starting at -3
        // with a reach of 6 and an offset of 2 puts the shadow's left edge at -7.
        m_shadowRect = QRectF(glyphBox.left() - reach + m_shadowDx, glyphBox.top() - reach + m_shadowDy,
                              m_shadowImage.width() / dpr, m_shadowImage.height() / dpr);
    }
    m_textKey = textKey;
    ++m_drawn;
}

// Qt calls this while the GUI thread is blocked, so it can read the images and rectangles left by
// draw without a lock. The returned node replaces the old one, and null removes it.
QSGNode *ShadowText::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    if (m_textImage.isNull() || !window()) {
        delete old;
        return nullptr;
    }
    QSGNode *root = old;
    // The node can also be missing although nothing was redrawn, for instance after the text was
    // empty, so the counter alone would not do.
    if (m_uploaded != m_drawn || !root || root->childCount() == 0) {
        // New pictures get a new node of their own rather than new children under the old one:
        // the software scene graph places children added to a kept node without the item's
        // position (a title jumped to the window's corner when its shadow went).
        delete old;
        root = new QSGNode;
        auto addImage = [&](const QImage &image) {
            QSGImageNode *node = window()->createImageNode();
            // Small images share the scene graph's atlas, so a row of cards draws its titles in
            // few batches.
            QSGTexture *texture = window()->createTextureFromImage(
                image, QQuickWindow::CreateTextureOptions(QQuickWindow::TextureHasAlphaChannel) |
                           QQuickWindow::TextureCanUseAtlas);
            node->setTexture(texture);
            // The texture goes with its node, so deleting the old root above frees its pictures as
            // well.
            node->setOwnsTexture(true);
            node->setFiltering(QSGTexture::Linear);
            // The source rectangle is in texture pixels, while the target rectangles set below are
            // in item units; the pixel ratio lies between them.
            node->setSourceRect(QRectF(QPointF(0, 0), texture->textureSize()));
            root->appendChildNode(node);
        };
        // Children are drawn in order, so the shadow has to be added first to lie under the text.
        if (!m_shadowImage.isNull())
            addImage(m_shadowImage);
        addImage(m_textImage);
        m_uploaded = m_drawn;
    }
    auto *first = static_cast<QSGImageNode *>(root->firstChild());
    // Two children mean shadow and text, one means text alone. The rectangles are set on every
    // call, since draw may have moved them without counting a new drawing.
    if (root->childCount() == 2) {
        first->setRect(m_shadowRect);
        static_cast<QSGImageNode *>(root->lastChild())->setRect(m_textRect);
    } else {
        first->setRect(m_textRect);
    }
    return root;
}
