#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QUrl>

// A vector icon drawn in one colour (the navigation's profile and playroom icons), painted
// without a shader so it shows on every renderer.
class TintedSvgIcon : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)

public:
    explicit TintedSvgIcon(QQuickItem *parent = nullptr);
    void paint(QPainter *painter) override;

    [[nodiscard]] QUrl source() const { return m_source; }
    void setSource(const QUrl &source);
    [[nodiscard]] QColor color() const { return m_color; }
    void setColor(const QColor &color);

Q_SIGNALS:
    void changed();

private:
    QUrl m_source;
    QColor m_color{Qt::white};
};
