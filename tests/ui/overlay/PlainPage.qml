import QtQuick

// A screen of another kind than CounterPage.
Rectangle {
    objectName: "page-plain"
    color: "#5a1f2a"
}
