import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Window 2.15

// Quillane's dialog: asks before the one-way rollback, and names the files that could not
// be put back.
ApplicationWindow {
    id: wndFallback

    readonly property bool showFailures: mainwindow.failedFiles.length > 0

    visible: true
    width: 400
    height: 200
    title: qsTr("版本回退")

    Component.onCompleted: {
        if (Qt.platform.os !== "android") {
            minimumWidth = width
            maximumWidth = width
            minimumHeight = height
            maximumHeight = height
        }
        // Centred on the screen it opens on.
        x = Screen.virtualX + (Screen.width - width) / 2
        y = Screen.virtualY + (Screen.height - height) / 2
        mainwindow.replaceSuccessChanged.connect(function() { Qt.quit() })
    }

    Item {
        id: questionPage
        objectName: "questionPage"
        anchors.fill: parent
        visible: !wndFallback.showFailures
        Accessible.role: Accessible.Dialog
        Accessible.name: wndFallback.title

        Text {
            objectName: "question"
            y: 40
            anchors.horizontalCenter: parent.horizontalCenter
            horizontalAlignment: Text.AlignHCenter
            visible: !mainwindow.installationBusy
            text: qsTr(" 是否要进行版本回退？\n回退后无法回到当前版本")
            font.pixelSize: 20
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        // The Updater is replacing files: nothing is rolled back until it has ended.
        Text {
            objectName: "busyNote"
            y: 40
            anchors.horizontalCenter: parent.horizontalCenter
            horizontalAlignment: Text.AlignHCenter
            visible: mainwindow.installationBusy
            text: qsTr("正在升级，暂时无法回退\n请等待升级完成")
            font.pixelSize: 20
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 20
            spacing: 30

            TextButton {
                id: cancelButton
                objectName: "cancelButton"
                title: qsTr("取消")
                onClicked: {
                    wndFallback.hide()
                    Qt.quit()
                }
            }

            TextButton {
                id: okButton
                objectName: "okButton"
                title: qsTr("确定")
                defaultBtn: true
                enabled: !mainwindow.installationBusy
                onClicked: {
                    if (mainwindow.installationBusy)
                        return
                    mainwindow.startFallback()
                    if (!wndFallback.showFailures)
                        wndFallback.hide()
                }
            }
        }

        // "确定" is the default button: Return presses it; Escape presses "取消".
        Shortcut {
            sequences: ["Return", "Enter"]
            enabled: questionPage.visible
            onActivated: okButton.clicked()
        }
        Shortcut {
            sequence: "Escape"
            enabled: questionPage.visible
            onActivated: cancelButton.clicked()
        }
    }

    Item {
        id: failurePage
        objectName: "failurePage"
        anchors.fill: parent
        visible: wndFallback.showFailures
        Accessible.role: Accessible.Dialog
        Accessible.name: failedTitle.text

        Text {
            id: failedTitle
            objectName: "failedTitle"
            y: 14
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("以下文件未能回退：")
            font.pixelSize: 20
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        ListView {
            objectName: "failedList"
            x: 30
            y: 48
            width: parent.width - 60
            height: 84
            clip: true
            model: mainwindow.failedFiles
            ScrollBar.vertical: ScrollBar {}
            delegate: Text {
                width: ListView.view.width
                text: modelData
                elide: Text.ElideMiddle
                font.pixelSize: 16
                Accessible.role: Accessible.ListItem
                Accessible.name: text
            }
        }

        TextButton {
            objectName: "closeButton"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 20
            title: qsTr("关闭")
            defaultBtn: true
            onClicked: Qt.quit()
        }

        // "关闭", the only button, answers Return and Escape alike.
        Shortcut {
            sequences: ["Return", "Enter", "Escape"]
            enabled: failurePage.visible
            onActivated: Qt.quit()
        }
    }
}
