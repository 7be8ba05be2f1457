#pragma once

#include <QObject>
#include <QString>

// Finds the first object named `objectName` below `root` (itself included), through the
// visual children of items as well as the plain object children. The shot tool and the UI
// tests reach the items of a running scene this way.
QObject *findObjectByName(QObject *root, const QString &objectName);

template<typename T>
T *findObjectByName(QObject *root, const QString &objectName)
{
    return qobject_cast<T *>(findObjectByName(root, objectName));
}
