#pragma once

#include <QImage>
#include <QQuickPaintedItem>

// The backdrop of the login and register screens: the picture "lib/assets/images/auth_bg.png"
// covering the item, blurred (Gaussian, sigma 20) and darkened by a near-black layer at 75 %.
class AuthBackground : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT

public:
    static constexpr qreal kSigma = 20.0;

    explicit AuthBackground(QQuickItem *parent = nullptr);
    void paint(QPainter *painter) override;

private:
    QImage m_blurred;
    QSize m_blurredFor;
};
