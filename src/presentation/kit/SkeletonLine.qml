import QtQuick

// A skeleton text line: 12 tall, radius 4.
SkeletonBox {
    height: 12
    boxRadius: 4
}
