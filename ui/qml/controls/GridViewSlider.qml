import QtQuick 2.15

// Position indicator of a scrolling list. The owner drives pos between min and max; the
// indicator never moves the list itself.
Item {
    id: root

    property real min: 0
    property real max: 0
    property real pos: 0
    property bool bHorizontal: backWidth > backHeight
    property real backWidth: width
    property real backHeight: height
    property color backColor: "#f2f2f2"
    property real handleWidth: bHorizontal ? _D(58) : backWidth
    property real handleHeight: bHorizontal ? backHeight : _D(58)
    property color handleColor: "#478be7"
    property bool showProcess: false
    property url handleSource: ""
    property real bkgndRadius: 0

    // Share of the track at pos; 0 for an empty range, so nothing jumps off to infinity.
    readonly property real ratio: max - min > 0 ? pos / (max - min) : 0

    implicitWidth: _D(10)
    implicitHeight: _D(100)

    Rectangle {
        id: background
        anchors.centerIn: parent
        width: root.backWidth
        height: root.backHeight
        radius: root.bkgndRadius
        color: root.backColor
    }

    Rectangle {
        id: progress
        objectName: "progress"
        visible: root.showProcess
        x: background.x
        y: background.y
        width: root.bHorizontal ? Math.max(0, handleBox.x + handleBox.width / 2 - background.x) : background.width
        height: root.bHorizontal ? background.height : Math.max(0, handleBox.y + handleBox.height / 2 - background.y)
        radius: root.bkgndRadius
        color: "#1f5fdb"
    }

    Item {
        id: handleBox
        objectName: "handle"
        readonly property bool isImage: root.handleSource.toString() !== ""
        width: root.handleWidth
        height: root.handleHeight
        x: root.bHorizontal ? background.x + root.ratio * background.width - width / 2
                            : background.x + (background.width - width) / 2
        y: root.bHorizontal ? background.y + (background.height - height) / 2
                            : background.y + root.ratio * background.height - (isImage ? height / 4 : 0)

        Rectangle {
            anchors.fill: parent
            visible: !handleBox.isImage
            radius: root.bkgndRadius
            color: root.handleColor
        }

        Image {
            anchors.fill: parent
            visible: handleBox.isImage
            sourceSize.width: width
            sourceSize.height: height
            source: root.handleSource
        }
    }
}
