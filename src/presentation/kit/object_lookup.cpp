#include "object_lookup.h"

#include <QQuickItem>

QObject *findObjectByName(QObject *root, const QString &objectName)
{
    if (!root)
        return nullptr;
    if (root->objectName() == objectName)
        return root;
    if (auto *item = qobject_cast<QQuickItem *>(root)) {
        const auto children = item->childItems();
        for (QQuickItem *child : children) {
            if (QObject *o = findObjectByName(child, objectName))
                return o;
        }
    }
    const auto children = root->children();
    for (QObject *child : children) {
        if (QObject *o = findObjectByName(child, objectName))
            return o;
    }
    return nullptr;
}
