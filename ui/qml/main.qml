import QtQuick 2.15
import QtQuick.Window 2.15

// The main program's window: sizes the frame to the screen and guards the close while
// templates are modified.
Window {
    id: wndMain

    readonly property string softVersion: "V2.1.87"
    // A close waits for the save question or for the upload it started.
    property bool isClosing: false

    // Every size of the scene is a design size in pixels scaled to the screen.
    function _D(size) {
        return manager.calculateUiSize(size)
    }

    function isHandsetHost() {
        return Qt.platform.os === "android" || Qt.platform.os === "ios" || Qt.platform.os === "winrt"
    }

    // The item's position plus those of its parents up to, not including, parentItem.
    function getScreenX(item, parentItem) {
        var x = 0
        for (var p = item; p && p !== parentItem; p = p.parent)
            x += p.x
        return x
    }

    function getScreenY(item, parentItem) {
        var y = 0
        for (var p = item; p && p !== parentItem; p = p.parent)
            y += p.y
        return y
    }

    function placeOnScreen() {
        if (isHandsetHost()) {
            x = 0
            y = 0
            width = Screen.width
            height = Screen.height
        } else {
            width = Math.round(1024 * Screen.width / 1920)
            height = Math.round(720 * Screen.height / 1080)
            x = Screen.virtualX + Math.round((Screen.width - width) / 2)
            y = Screen.virtualY + Math.round((Screen.height - height) / 2)
        }
    }

    // The close question's answers: the window is the handler.
    function onYes() {
        // "Yes" closes only once the cloud has taken the changes; a failure keeps the window
        // open with its edits, and edits made while they went up are asked about again.
        mainForm.saveThen(closeAfterSave, closeFailed, closeAgain)
    }

    function closeAfterSave() {
        close()
    }

    function closeFailed() {
        isClosing = false
    }

    function closeAgain() {
        mainForm.askWhenFree(askAgain)
    }

    // A close question that had to wait (for a dialog to close, or for the login page to go)
    // is not asked as it stood: the close request runs again, so the question comes only
    // while edits are still unsaved (a login into another venue, or as another user, drops
    // them) and the window otherwise closes as the close button asked.
    function askAgain() {
        close()
    }

    function askToClose() {
        mainForm.closeComboList()
        isClosing = true
        mainForm.askSave(qsTr("是否保存当前修改?") + manager.emptyString, wndMain)
    }

    function onNo() {
        manager.close()
        close()
    }

    function onCancel() {
        isClosing = false
    }

    function onSaveTemplatesSucceeded() {
        mainForm.saveFinished(true)
    }

    function onSaveTemplatesFailed() {
        isClosing = false
        mainForm.saveFinished(false)
        mainForm.showTooltip(qsTr("保存模板失败!") + manager.emptyString)
    }

    width: 1024
    height: 720
    visible: true
    color: "white"
    title: qsTr("Zentrovia") + " " + softVersion + manager.emptyString

    onClosing: function(close) {
        if (mainForm.saving) {
            // One upload at a time: the window closes once the cloud has taken the one that
            // runs (whichever way out started it, before a login too, when nothing is left
            // modified), and asks first when edits were made meanwhile.
            close.accepted = false
            isClosing = true
            mainForm.waitForSave(closeAfterSave, closeFailed, closeAgain)
            mainForm.showTooltip(qsTr("正在保存修改，保存完成后关闭窗口") + manager.emptyString)
            return
        }
        if (!manager.isTemplateModified) {
            isClosing = false
            return
        }
        close.accepted = false
        askToClose()
    }

    Component.onCompleted: {
        placeOnScreen()
        manager.saveTemplatesSucceeded.connect(onSaveTemplatesSucceeded)
        manager.saveTemplatesFailed.connect(onSaveTemplatesFailed)
        manager.messageTip.connect(mainForm.showTooltip)
    }

    MainForm {
        id: mainForm
        objectName: "mainForm"
        anchors.fill: parent
        focus: true
    }
}
