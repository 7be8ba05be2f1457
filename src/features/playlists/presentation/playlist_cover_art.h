#pragma once

#include <QQuickPaintedItem>
#include <QQmlEngine>

// What stands in the playlist page's cover box when there is no cover picture (none given, still
// loading or failed): one soft disc in the middle whose white fades from 10 % at its centre.
class PlaylistCoverArt : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit PlaylistCoverArt(QQuickItem *parent = nullptr);
    void paint(QPainter *painter) override;
};
