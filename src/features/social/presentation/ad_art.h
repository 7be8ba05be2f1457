#pragma once

#include <QQmlEngine>
#include <QQuickPaintedItem>

// The placeholder art of a slide without a usable picture: one soft white glow, a circle of
// half the width centred at 70 % across and 30 % down, fading from 10 % white at its centre
// to nothing at a distance of the whole width. The card's dark background shows around it.
class AdArt : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit AdArt(QQuickItem *parent = nullptr);
    void paint(QPainter *painter) override;
};
