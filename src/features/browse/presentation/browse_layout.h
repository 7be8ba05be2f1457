#pragma once

#include <QObject>
#include <QQmlEngine>

// The window-width rules of the browse grids, for their QML.
class BrowseLayout : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    // The poster grid's columns: the responsive count on the desktop layout, else `narrow`.
    Q_INVOKABLE static int posterColumns(double windowWidth, int narrow);
    // The poster grid's columns at any width.
    Q_INVOKABLE static int gridColumns(double windowWidth);
    Q_INVOKABLE static double contentPadding(double windowWidth);
    Q_INVOKABLE static bool desktop(double windowWidth);
    // The open search field's width.
    Q_INVOKABLE static double searchWidth(double windowWidth) { return windowWidth >= 470 ? 288 : 178; }
};
