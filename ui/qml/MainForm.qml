import QtQuick 2.15
import QtGraphicalEffects 1.0
import vod.zoqua.CModel 1.0

// The frame: the home page, the configuration area that slides in over it, and every
// dialog, shown one at a time over a dimming mask.
Item {
    id: itemRoot

    // Design sizes, passed through _D where used.
    property int sizeNaviBar: 90
    property int sizeCatePan: 330
    property int sizeSubType: 72

    // 0 landscape, 1 portrait.
    property int uiOrentation: width >= height ? 0 : 1
    property bool isHomePageActive: true
    // The open module's tile image: the template list's default row icon.
    property url imgSource: ""
    property bool initCompleted: false
    // The default-songs dialog is being closed with its confirm button: its edits stay.
    property bool bResetDefault: false
    // The dialog shown now or last.
    property Item showDialog: rectAddTemp
    // The object whose onYes, onNo and onCancel answer the question box. A handler may also
    // offer askAgain(): the request that raised the question, run again in its place when
    // the question had to wait (see keptBehindLogin).
    property var questionHandler: null

    // What waits for the upload that a "是" started: the way out (leaving the module,
    // closing the window), run once the cloud has taken the upload; what runs when the upload
    // failed; and what runs instead of the way out when edits were made while the upload ran
    // (the cloud does not have them, so the way out asks again).
    property var afterSave: null
    property var afterSaveFailed: null
    property var afterSaveEdited: null
    // An upload that a "是" started runs: one at a time, so no way out asks meanwhile.
    property bool saving: false
    // A question that waits for the dialog shown now to close.
    property var pendingQuestion: null

    // Saves the modified templates, then runs action once the cloud has taken them. With
    // nothing modified the action runs at once; a refused or failed save runs failed
    // instead, and the edits, the modified mark and the failure tooltip stay. Edits made
    // while the upload runs stay modified and run edited instead of the action.
    function saveThen(action, failed, edited) {
        if (!manager.isTemplateModified) {
            action()
            return
        }
        if (!manager.saveTemplates()) {
            if (failed)
                failed()
            return
        }
        saving = true
        waitForSave(action, failed, edited)
    }

    // What the end of the running upload decides.
    function waitForSave(action, failed, edited) {
        afterSave = action
        afterSaveFailed = failed ? failed : null
        afterSaveEdited = edited ? edited : null
    }

    // The end of an upload (the window hands on the manager's two signals).
    function saveFinished(bOk) {
        var next = !bOk ? afterSaveFailed : manager.isTemplateModified ? afterSaveEdited : afterSave
        saving = false
        waitForSave(null)
        if (next)
            next()
    }

    // A request to leave while the upload runs: said, not asked.
    function tellSaving() {
        showTooltip(qsTr("正在保存修改，请稍候") + manager.emptyString)
    }

    // The save question of a way out; it replaces one that waited.
    function askSave(strText, handler) {
        pendingQuestion = null
        globalQuestionBox(strText, handler)
    }

    // Runs ask now, or, while a dialog or the login page is shown, once it has closed: a
    // question nobody asked for just now never takes away what the operator works in.
    function askWhenFree(ask) {
        pendingQuestion = ask
        if (state !== "show")
            askPending()
    }

    function askPending() {
        if (!pendingQuestion || state === "show" || loginInFront())
            return
        var ask = pendingQuestion
        pendingQuestion = null
        ask()
    }

    function openConfigure(configType, configName, configIcon) {
        manager.open(configType)
        navigator.tempName = configName
        imgSource = configIcon
        animSlideOut.stop()
        rectConfigureArea.inUse = true
        animSlideIn.start()
    }

    function closeConfigure() {
        animSlideIn.stop()
        animSlideOut.start()
        returnTimer.restart()
        categoryList.collapse()
    }

    function globalQuestionBox(strText, curClicked) {
        questionBox.strText = strText
        questionHandler = curClicked
        show(questionBox)
    }

    function selectCurTemp(nIndex) {
        manager.curRoom = nIndex
        manager.selectTemplate(nIndex)
    }

    function selectSubtype(nIndex) {
        subtypeTab.listName.currentIndex = 0
        manager.selectSubtype(0)
    }

    // The default-songs dialog closes: unless it is its 确定, the edits return to the list
    // last confirmed (which the manager keeps as the one to reset to).
    function closeDefaultSongs(dialog) {
        if (dialog !== dlgSetDefaultSongs)
            return
        if (!bResetDefault)
            manager.resetDefaultSongList()
        bResetDefault = false
    }

    function show(currentDialog) {
        if (keptBehindLogin(currentDialog))
            return
        if (showDialog && showDialog !== currentDialog && showDialog.opacity > 0) {
            showDialog.opacity = 0
            showDialog.scale = 0.5
            closeDefaultSongs(showDialog)
        }
        showDialog = currentDialog
        state = "show"
        currentDialog.opacity = 1
        currentDialog.scale = 1
        rectDlgMask.opacity = 0.2
        currentDialog.forceActiveFocus()
    }

    function hide() {
        var dialog = showDialog
        state = "hide"
        if (dialog) {
            dialog.opacity = 0
            dialog.scale = 0.5
        }
        if (!recUserOperate.visible)
            rectDlgMask.opacity = 0
        restoreFocus()
        closeDefaultSongs(dialog)
        // After what closed the dialog has done (a question's answer runs after this).
        if (pendingQuestion)
            Qt.callLater(askPending)
    }

    // The login page (the cloud did not answer in time, or the operator logged out) lies in
    // front of everything; it alone takes the keys and the clicks until it has gone. What
    // else may show meanwhile is decided here and nowhere else: a dialog open when it comes
    // closes (giveWayToLogin), no dialog opens under it, and a question waits for it to go
    // (keptBehindLogin, askPending). Its place last among the frame's items (but the
    // tooltip) only draws it in front.
    function loginInFront() {
        return inputDialog.visible
    }

    // Whether the login page keeps currentDialog from showing now. Nothing opens under it:
    // a dialog would lie hidden there and take the keys meant for the login. A question
    // waits until it has gone, and then its request (the handler's askAgain) runs again
    // rather than the question as it stood: a login into another venue, or as another user,
    // may have dropped what it asks about. A question that cannot be raised again is
    // answered as its cancel, as one open when the login page comes.
    function keptBehindLogin(currentDialog) {
        if (!loginInFront())
            return false
        if (currentDialog === questionBox) {
            var handler = questionHandler
            questionHandler = null
            questionBox.resetBtnText()
            if (handler && typeof handler.askAgain === "function")
                pendingQuestion = handler.askAgain
            else if (handler && typeof handler.onCancel === "function")
                handler.onCancel()
        }
        return true
    }

    // The login page has come: an open dialog closes as its cancel closes it, so that
    // nothing typed for the login lands in it and nothing it holds outlives a login into
    // another venue; the work behind it stays.
    function giveWayToLogin() {
        if (recUserOperate.visible)
            closeUserMenu()
        if (state === "show") {
            if (showDialog === questionBox)
                answerQuestion("onCancel")
            else
                hide()
        }
        inputDialog.takeFocus()
    }

    function restoreFocus() {
        if (inputDialog.visible)
            inputDialog.takeFocus()
        else if (rectConfigureArea.visible)
            rectConfigureArea.forceActiveFocus()
        else
            pageHome.takeFocus()
    }

    function showTooltip(text) {
        tipMain.text = text
        tipMain.show()
    }

    function closeComboList() {
        if (!rectDropdown.visible)
            return
        dropdownFade.enabled = false
        rectDropdown.opacity = 0
        dropdownFade.enabled = true
        state = "hide"
    }

    // The question box's answer: the box hides first, so that a handler may show the next
    // dialog.
    function answerQuestion(strAnswer) {
        var handler = questionHandler
        questionHandler = null
        hide()
        if (handler && typeof handler[strAnswer] === "function")
            handler[strAnswer]()
    }

    function openUserMenu() {
        recUserOperate.opacity = 1
        rectDlgMask.opacity = 0.2
        recUserOperate.forceActiveFocus()
    }

    function closeUserMenu() {
        recUserOperate.opacity = 0
        if (state !== "show")
            rectDlgMask.opacity = 0
        restoreFocus()
    }

    // The template list's state, for the pages.
    function stretch() { return categoryList.width === _D(sizeCatePan) }
    function animHide() { categoryList.animHide() }
    function shorten() { categoryList.shorten() }
    function ifLock() { return categoryList.isCurrentLocked() }
    function isHideOfflineStb() { return categoryList.isHideOffline }

    focus: true
    state: "hide"
    states: [
        State { name: "show" },
        State { name: "hide" }
    ]

    onUiOrentationChanged: {
        if (uiOrentation === 0) {
            categoryList.width = _D(sizeCatePan)
        } else {
            categoryList.width = _D(sizeSubType)
            categoryList.collapse()
        }
    }
    onWidthChanged: {
        if (isHomePageActive && !animSlideIn.running && !animSlideOut.running)
            rectConfigureArea.x = width > 0 ? width : 1280
    }
    onIsHomePageActiveChanged: {
        if (isHomePageActive)
            bResetDefault = false
    }
    Component.onCompleted: {
        initCompleted = true
        restoreFocus()
    }

    // Escape on the home page quits, through the window's close and its save question.
    Keys.onEscapePressed: wndMain.close()
    Keys.onBackPressed: wndMain.close()

    Timer {
        id: returnTimer
        interval: 300
        onTriggered: {
            itemRoot.selectCurTemp(0)
            itemRoot.selectSubtype(0)
        }
    }

    NumberAnimation {
        id: animSlideIn
        target: rectConfigureArea
        property: "x"
        to: 0
        duration: 500
        easing.type: Easing.OutQuart
        onStopped: itemRoot.isHomePageActive = rectConfigureArea.x !== 0
    }

    NumberAnimation {
        id: animSlideOut
        target: rectConfigureArea
        property: "x"
        to: itemRoot.width
        duration: 500
        easing.type: Easing.InQuart
        onStopped: {
            itemRoot.isHomePageActive = rectConfigureArea.x !== 0
            rectConfigureArea.inUse = !itemRoot.isHomePageActive
        }
    }

    HomePage {
        id: pageHome
        objectName: "pageHome"
        anchors.fill: parent
        // Under the login page nothing of it is seen, nor read out.
        visible: !inputDialog.visible
    }

    // Darkens the home page while the configuration area covers it.
    Rectangle {
        id: homeShade
        anchors.fill: parent
        color: "black"
        visible: false
        opacity: rectConfigureArea.width > 0 ? 0.52 - rectConfigureArea.x / (2 * rectConfigureArea.width) : 0

        Timer {
            id: shadeOffTimer
            interval: 50
            onTriggered: homeShade.visible = false
        }
    }

    FocusScope {
        id: rectConfigureArea
        objectName: "rectConfigureArea"

        // What the area's Escape question answers to.
        readonly property QtObject questionHandler: QtObject {
            function onYes() {
                itemRoot.saveThen(itemRoot.closeConfigure, null,
                                  function() { itemRoot.askWhenFree(rectConfigureArea.leave) })
            }
            function onNo() {
                manager.close()
                itemRoot.closeConfigure()
            }
            function onCancel() {}
            // Asked again after a wait: the way out as it stands then.
            function askAgain() {
                rectConfigureArea.leave()
            }
        }

        // From the first slide in to the end of the slide out; so a window that grows wider
        // than the area's resting place never shows it for a moment.
        property bool inUse: false

        x: 1280
        width: parent.width
        height: parent.height
        visible: inUse && x < width

        onVisibleChanged: {
            if (visible) {
                shadeOffTimer.stop()
                homeShade.visible = true
                forceActiveFocus()
            } else {
                itemRoot.restoreFocus()
                if (itemRoot.initCompleted)
                    manager.refreshData()
                shadeOffTimer.restart()
            }
        }

        Keys.onPressed: function(event) {
            if (event.key !== Qt.Key_Escape && event.key !== Qt.Key_Back)
                return
            event.accepted = true
            if (itemRoot.uiOrentation === 1 && categoryList.state === "expanded") {
                categoryList.collapse()
                categoryList.hideFilterStb()
            } else {
                leave()
            }
        }

        // Leaves the area, asking first about unsaved edits.
        function leave() {
            if (itemRoot.saving)
                itemRoot.tellSaving()
            else if (manager.isTemplateModified)
                itemRoot.askSave(qsTr("当前配置参数已修改，是否保存?") + manager.emptyString,
                                 rectConfigureArea.questionHandler)
            else
                itemRoot.closeConfigure()
        }

        Rectangle {
            anchors.fill: parent
            color: "white"
        }

        NavigationBar {
            id: navigator
            objectName: "navigator"
            width: parent.width
            height: _D(itemRoot.sizeNaviBar)
        }

        SubtypeTab {
            id: subtypeTab
            objectName: "subtypeTab"
            x: itemRoot.uiOrentation === 0 ? _D(itemRoot.sizeCatePan) : _D(itemRoot.sizeSubType)
            y: navigator.height
            width: parent.width - x
            height: _D(itemRoot.sizeSubType)
        }

        PropertyPage {
            id: propertyPage
            objectName: "propertyPage"
            x: subtypeTab.x
            y: subtypeTab.y + subtypeTab.height
            width: parent.width - x
            height: parent.height - y
        }

        // In portrait an expanded template list dims the grid; a click on it collapses the list.
        Rectangle {
            x: propertyPage.x
            y: propertyPage.y
            width: propertyPage.width
            height: propertyPage.height
            color: "black"
            opacity: itemRoot.uiOrentation === 1
                     ? 0.2 * (categoryList.width - _D(itemRoot.sizeSubType)) / _D(itemRoot.sizeCatePan - itemRoot.sizeSubType)
                     : 0
            visible: opacity > 0

            MouseArea {
                objectName: "gridShade"
                anchors.fill: parent
                onClicked: categoryList.collapse()
            }
        }

        CategoriesList {
            id: categoryList
            objectName: "categoryList"
            y: navigator.height
            width: _D(itemRoot.sizeCatePan)
            height: parent.height - y
        }
    }

    Rectangle {
        id: rectDlgMask
        objectName: "rectDlgMask"
        anchors.fill: parent
        color: "black"
        opacity: 0
        visible: opacity > 0
        onVisibleChanged: {
            if (!visible)
                color = "black"
        }

        Behavior on opacity {
            NumberAnimation { duration: 200; easing.type: Easing.InQuad }
        }

        MouseArea {
            objectName: "maskArea"
            anchors.fill: parent
            onClicked: {
                if (recUserOperate.visible)
                    itemRoot.closeUserMenu()
                else
                    itemRoot.hide()
            }
            onWheel: function(wheel) { wheel.accepted = true }
        }
    }

    // The user menu, opened from the login name on the home page.
    Rectangle {
        id: recUserOperate
        objectName: "recUserOperate"
        anchors.right: parent.right
        anchors.rightMargin: _D(20)
        y: _D(100)
        width: _D(320)
        height: _D(300)
        radius: _D(8)
        border.width: 1
        border.color: "grey"
        color: "white"
        opacity: 0
        visible: opacity > 0
        scale: visible ? 1 : 0.5

        Behavior on scale {
            NumberAnimation { duration: 200; easing.type: Easing.InOutQuart }
        }

        Keys.onEscapePressed: itemRoot.closeUserMenu()
        Keys.onBackPressed: itemRoot.closeUserMenu()

        MouseArea {
            anchors.fill: parent
        }

        Text {
            x: _D(20)
            y: _D(20)
            font.pixelSize: _D(20)
            font.bold: true
            color: "#333333"
            text: qsTr("admin") + manager.emptyString

            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        Text {
            x: _D(20)
            y: _D(60)
            width: parent.width - _D(40)
            elide: Text.ElideRight
            font.pixelSize: _D(16)
            color: "#666666"
            text: manager.userRealName
            visible: text !== ""

            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        Repeater {
            model: [
                { name: "changePassword", text: QT_TR_NOOP("修改密码"), y: 140 },
                { name: "logout", text: QT_TR_NOOP("退出登录"), y: 200 }
            ]

            Rectangle {
                id: menuButton
                objectName: modelData.name
                readonly property string caption: qsTr(modelData.text) + manager.emptyString

                function activate() {
                    itemRoot.closeUserMenu()
                    if (modelData.name === "changePassword")
                        links.openPasswordChange()
                    else
                        manager.loginAgain = true
                }

                anchors.horizontalCenter: parent.horizontalCenter
                y: _D(modelData.y)
                width: _D(240)
                height: _D(40)
                radius: _D(4)
                border.width: 1
                border.color: "grey"
                color: menuArea.pressed ? "#e6e6e6" : "white"

                Text {
                    anchors.centerIn: parent
                    font.pixelSize: _D(14)
                    color: "#333333"
                    text: menuButton.caption
                }

                MouseArea {
                    id: menuArea
                    anchors.fill: parent
                    onClicked: menuButton.activate()
                }

                Accessible.role: Accessible.Button
                Accessible.name: caption
                Accessible.onPressAction: activate()
            }
        }

        Accessible.role: Accessible.Dialog
        Accessible.name: qsTr("admin") + manager.emptyString
    }

    SetLanguage {
        id: comboLanguge
        objectName: "comboLanguge"
    }

    DeviceInformationDialog {
        id: deviceInformationBox
        objectName: "deviceInformationBox"
        anchors.centerIn: parent
    }

    TextInputDialog {
        id: dlgTextInput
        objectName: "dlgTextInput"
        anchors.centerIn: parent
    }

    StbSignalDialog {
        id: dlgStbSignal
        objectName: "dlgStbSignal"
        anchors.centerIn: parent
    }

    SetDefaultSongsDialog {
        id: dlgSetDefaultSongs
        objectName: "dlgSetDefaultSongs"
        anchors.centerIn: parent
    }

    SetAutoPoweroffDialog {
        id: dlgSetAutoPoweroff
        objectName: "dlgSetAutoPoweroff"
        anchors.centerIn: parent
    }

    IpConfigurationDialog {
        id: ipConfiguration
        objectName: "ipConfiguration"
        anchors.centerIn: parent
    }

    // The add-template box, opened by the template list's add button.
    Rectangle {
        id: rectAddTemp
        objectName: "rectAddTemp"

        function confirm() {
            var name = addTempName.textInput
            if (name === "") {
                itemRoot.showTooltip(qsTr("请输入模板名称!") + manager.emptyString)
                return
            }
            var index = manager.addTemplate(name)
            if (index < 0) {
                itemRoot.showTooltip(refusal(index) + manager.emptyString)
                return
            }
            itemRoot.selectCurTemp(index)
            itemRoot.hide()
        }

        // Why the manager added nothing: a new template is a copy of the current one, so a
        // module needs one to copy (its first comes from the cloud) and that one's page.
        function refusal(nAnswer) {
            switch (nAnswer) {
            case CModuleManager.AddNothingToCopy:
                return qsTr("没有可复制的模板，请先在云端创建模板!")
            case CModuleManager.AddPageMissing:
                return qsTr("模板参数尚未加载完成，请稍后再试!")
            case CModuleManager.AddPageFailed: // waiting does not bring it
                return qsTr("模板参数加载失败，请重新选择此模板")
            }
            return qsTr("模板名称已经存在!") // an empty name never reaches the manager
        }

        function dismiss() {
            itemRoot.hide()
            addTempName.textInput = ""
        }

        anchors.centerIn: parent
        width: _D(450)
        height: _D(200)
        radius: _D(8)
        color: "white"
        opacity: 0
        scale: 0.5
        visible: opacity > 0

        Behavior on opacity {
            NumberAnimation { duration: 200; easing.type: Easing.InQuad }
        }
        Behavior on scale {
            NumberAnimation { duration: 200; easing.type: Easing.InQuad }
        }

        onVisibleChanged: {
            if (visible)
                addTempName.forceActiveFocus()
        }
        Keys.onEscapePressed: itemRoot.hide()
        Keys.onBackPressed: itemRoot.hide()

        MouseArea {
            anchors.fill: parent
        }

        BasicTextInput {
            id: addTempName
            objectName: "addTempName"
            x: _D(50)
            y: _D(40)
            textTemp: qsTr("模板名称:") + manager.emptyString
            tipText: qsTr("请输入模板名称") + manager.emptyString
            onAccepted: rectAddTemp.confirm()
        }

        Row {
            anchors.right: parent.right
            anchors.rightMargin: _D(30)
            anchors.bottom: parent.bottom
            anchors.bottomMargin: _D(30)
            spacing: _D(20)

            BasicBtn {
                objectName: "addTempClose"
                btnText: qsTr("关闭") + manager.emptyString
                onClicked: rectAddTemp.dismiss()
            }

            BasicBtn {
                objectName: "addTempSure"
                btnText: qsTr("确定") + manager.emptyString
                onClicked: rectAddTemp.confirm()
            }
        }

        Accessible.role: Accessible.Dialog
        Accessible.name: addTempName.caption
    }

    DropShadow {
        anchors.fill: rectDropdown
        source: rectDropdown
        horizontalOffset: 3
        verticalOffset: 3
        radius: 15
        samples: 12
        color: "#80000000"
        visible: rectDropdown.visible
        opacity: rectDropdown.opacity
        scale: rectDropdown.scale
    }

    ComboList {
        id: rectDropdown
        objectName: "rectDropdown"
        anchors.centerIn: parent
        model: ListModelComboList {
            objectName: "comboModel"
        }
        onSelected: propertyPage.select(text)
        onHideRequested: itemRoot.hide()

        Behavior on opacity {
            id: dropdownFade
            NumberAnimation { duration: 200; easing.type: Easing.InQuad }
        }
        Behavior on scale {
            NumberAnimation { duration: 200; easing.type: Easing.InQuad }
        }
    }

    QuestionBoxDialog {
        id: questionBox
        objectName: "questionBox"
        anchors.centerIn: parent
        onYes: itemRoot.answerQuestion("onYes")
        onNo: itemRoot.answerQuestion("onNo")
        onCancel: itemRoot.answerQuestion("onCancel")
    }

    // The switch-song test runs: everything else waits.
    Rectangle {
        objectName: "switchSongOverlay"
        anchors.fill: parent
        color: "#80000000"
        visible: manager.switchSongProgress !== ""

        MouseArea {
            anchors.fill: parent
        }

        Rectangle {
            anchors.centerIn: parent
            width: _D(300)
            height: _D(200)
            radius: _D(20)
            color: "white"

            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.verticalCenter: parent.verticalCenter
                anchors.verticalCenterOffset: -_D(30)
                font.pixelSize: _D(40)
                font.bold: true
                text: manager.switchSongProgress

                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            RecButton {
                objectName: "stopSwitchSong"
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                anchors.bottomMargin: _D(30)
                width: _D(150)
                textSize: _D(15)
                text: qsTr("中止连续切歌测试") + manager.emptyString
                onClicked: manager.stopSwitchSongTest()
            }
        }
    }

    // In front of every dialog and of the switch-song test; only the tooltip, which speaks
    // for the login too, lies over it.
    InputDialog {
        id: inputDialog
        objectName: "inputDialog"
        anchors.fill: parent
        visible: manager.loginAgain
        onVisibleChanged: {
            if (visible) {
                itemRoot.giveWayToLogin()
            } else {
                itemRoot.restoreFocus()
                // Once the manager has taken the whole login: a waiting question asks about
                // the work as the login has left it.
                Qt.callLater(itemRoot.askPending)
            }
        }
    }

    Tooltip {
        id: tipMain
        objectName: "tipMain"
        anchors.horizontalCenter: parent.horizontalCenter
        y: parent.height / 2
    }
}
