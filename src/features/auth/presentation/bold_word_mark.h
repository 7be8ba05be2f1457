#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QQuickPaintedItem>

// One word of the splash wordmark: "Gilmer" 58 px, weight 900, letter spacing 8, drawn as a
// white outline of 2.6 px with round joins under a white fill with a soft shadow (black at
// 54 %, 4 px down, blur 18). With `gradient` set, outline and fill take the violet gradient
// from left to right instead of white.
class BoldWordMark : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString word READ word WRITE setWord NOTIFY wordChanged)
    Q_PROPERTY(bool gradient READ gradient WRITE setGradient NOTIFY wordChanged)
    // The size of the word's ink (the item's implicit size adds the shadow's reach).
    Q_PROPERTY(qreal inkWidth READ inkWidth NOTIFY wordChanged)
    Q_PROPERTY(qreal inkHeight READ inkHeight NOTIFY wordChanged)
    Q_PROPERTY(qreal margin READ margin CONSTANT)

public:
    static constexpr qreal kFontSize = 58;
    static constexpr qreal kLetterSpacing = 8;
    static constexpr qreal kOutline = 2.6;
    static constexpr qreal kShadowBlur = 18;
    static constexpr qreal kShadowDy = 4;

    explicit BoldWordMark(QQuickItem *parent = nullptr);

    [[nodiscard]] QString word() const { return m_word; }
    void setWord(const QString &word);
    [[nodiscard]] bool gradient() const { return m_gradient; }
    void setGradient(bool on);
    [[nodiscard]] qreal inkWidth() const { return m_ink.width(); }
    [[nodiscard]] qreal inkHeight() const { return m_ink.height(); }
    [[nodiscard]] qreal margin() const;

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void wordChanged();

private:
    void rebuild();

    QString m_word;
    bool m_gradient = false;
    QPainterPath m_path;
    QRectF m_ink;
    QImage m_shadow;
};
