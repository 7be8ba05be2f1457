#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QQuickItem>
#include <QStringList>

// Plain text with a soft drop shadow: colour, offset and blur radius as the design gives them
// (KitBlur's mapping), on every scene graph backend. The text is laid out and drawn once per
// change, on the UI thread; the blurred shadow of a laid-out text is shared through a cache keyed
// by its lines, font, scale, colour and blur, so delegates that scrolling rows recreate, and
// cards whose width changes without changing the elided text, never blur again.
//
// One line (the default) is elided at the end; more lines wrap at word boundaries and the last
// is elided. Alignment is absolute (no layout mirroring); `rightToLeft` sets the paragraph
// direction. `lineHeight` multiplies each line's natural height, the extra split evenly above
// and below it.
class ShadowText : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY styleChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY styleChanged)
    Q_PROPERTY(int horizontalAlignment READ horizontalAlignment WRITE setHorizontalAlignment NOTIFY styleChanged)
    Q_PROPERTY(bool rightToLeft READ rightToLeft WRITE setRightToLeft NOTIFY styleChanged)
    Q_PROPERTY(int maximumLineCount READ maximumLineCount WRITE setMaximumLineCount NOTIFY styleChanged)
    Q_PROPERTY(qreal lineHeight READ lineHeight WRITE setLineHeight NOTIFY styleChanged)
    Q_PROPERTY(QColor shadowColor READ shadowColor WRITE setShadowColor NOTIFY styleChanged)
    Q_PROPERTY(qreal shadowOffsetX READ shadowOffsetX WRITE setShadowOffsetX NOTIFY styleChanged)
    Q_PROPERTY(qreal shadowOffsetY READ shadowOffsetY WRITE setShadowOffsetY NOTIFY styleChanged)
    Q_PROPERTY(qreal shadowBlur READ shadowBlur WRITE setShadowBlur NOTIFY styleChanged)
    Q_PROPERTY(int lineCount READ lineCount NOTIFY laidOut)
    Q_PROPERTY(bool truncated READ truncated NOTIFY laidOut)
    Q_PROPERTY(QStringList lines READ lines NOTIFY laidOut)
    Q_PROPERTY(qreal contentWidth READ contentWidth NOTIFY laidOut)

public:
    explicit ShadowText(QQuickItem *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &t);
    QFont font() const { return m_font; }
    void setFont(const QFont &f);
    QColor color() const { return m_color; }
    void setColor(const QColor &c);
    int horizontalAlignment() const { return m_align; }
    void setHorizontalAlignment(int a);
    bool rightToLeft() const { return m_rtl; }
    void setRightToLeft(bool v);
    int maximumLineCount() const { return m_maxLines; }
    void setMaximumLineCount(int n);
    qreal lineHeight() const { return m_lineHeight; }
    void setLineHeight(qreal f);
    QColor shadowColor() const { return m_shadowColor; }
    void setShadowColor(const QColor &c);
    qreal shadowOffsetX() const { return m_shadowDx; }
    void setShadowOffsetX(qreal v);
    qreal shadowOffsetY() const { return m_shadowDy; }
    void setShadowOffsetY(qreal v);
    qreal shadowBlur() const { return m_shadowBlur; }
    void setShadowBlur(qreal v);

    int lineCount() const { return int(m_lines.size()); }
    bool truncated() const { return m_truncated; }
    QStringList lines() const;
    qreal contentWidth() const { return m_contentWidth; }

    // The drawn text and its shadow as the scene shows them (tests), and where each sits in
    // item coordinates; null while nothing is drawn.
    QImage textImage() const { return m_textImage; }
    QImage shadowImage() const { return m_shadowImage; }
    QRectF textRect() const { return m_textRect; }
    QRectF shadowRect() const { return m_shadowRect; }
    // How many shadows were blurred in this process (each cache miss counts once).
    static int shadowsBlurred();

Q_SIGNALS:
    void textChanged();
    void styleChanged();
    void laidOut();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void updatePolish() override;
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;

private:
    struct Line
    {
        QString text;
        qreal x = 0;        // left edge of the line's glyphs
        qreal top = 0;      // top of the glyph box (line box top plus half the extra height)
        qreal width = 0;
    };
    void relayout();
    void changed(bool layout);
    void draw();
    qreal devicePixelRatio() const;
    QString fontKey() const;
    QFont layoutFont() const;

    QString m_text;
    QFont m_font;
    QColor m_color{Qt::white};
    int m_align = Qt::AlignLeft;
    bool m_rtl = false;
    int m_maxLines = 1;
    qreal m_lineHeight = 1;
    QColor m_shadowColor{Qt::transparent};
    qreal m_shadowDx = 0;
    qreal m_shadowDy = 0;
    qreal m_shadowBlur = 0;

    QList<Line> m_lines;
    bool m_truncated = false;
    qreal m_contentWidth = 0;
    qreal m_contentHeight = 0;
    qreal m_laidOutWidth = -1;
    bool m_complete = false;
    bool m_drawWhenShown = false;

    QImage m_textImage;
    QImage m_shadowImage;
    QRectF m_textRect;
    QRectF m_shadowRect;
    QString m_textKey;       // what the images show
    quint64 m_drawn = 0;     // generation of the images
    quint64 m_uploaded = 0;  // generation the scene graph nodes show
};
