import QtQuick 2.15
import QtQuick.Controls 2.15

// The progress window of an interactive download; hidden unless the Updater shows it.
ApplicationWindow {
    id: wndProgress

    visible: false
    width: 380
    height: 50
    title: qsTr("程序升级中...")

    Component.onCompleted: {
        if (Qt.platform.os !== "android") {
            minimumWidth = width
            maximumWidth = width
            minimumHeight = height
            maximumHeight = height
        }
    }

    Connections {
        target: mainwindow
        function onShowProgressbarChanged(isOpen) {
            wndProgress.visible = isOpen
        }
    }

    Rectangle {
        objectName: "progressBar"
        x: 15
        anchors.verticalCenter: parent.verticalCenter
        width: mainwindow.progress * 3.5
        height: 30
        color: "#77dd77"
    }

    Text {
        objectName: "progressText"
        anchors.centerIn: parent
        text: mainwindow.progress + "%"
        color: "#303030"
        font.pixelSize: 20
    }
}
