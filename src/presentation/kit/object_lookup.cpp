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
    // A visual child is usually also a QObject child: searching it twice would make the walk
    // exponential in the depth of the tree.
    auto *rootItem = qobject_cast<QQuickItem *>(root);
    const auto children = root->children();
    for (QObject *child : children) {
        if (auto *childItem = qobject_cast<QQuickItem *>(child); rootItem && childItem && childItem->parentItem() == rootItem)
            continue;
        if (QObject *o = findObjectByName(child, objectName))
            return o;
    }
    return nullptr;
}
