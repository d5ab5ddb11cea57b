import QtQuick 2.15
import QtQuick.Controls 2.15
import vod.zoqua.CModel 1.0

// The parameter grid of the selected group: free text is typed in place, a choice is picked
// from the frame's drop-down list, four rows open dialogs of their own. Every change goes to
// the manager, which checks and stores it.
Rectangle {
    id: root

    // Rows that open a dialog of their own, in both languages.
    readonly property var specialLabels: ({
        "公播歌曲:": "songs", "DefaultSongs:": "songs",
        "滚动字幕:": "scroll", "ScrollText:": "scroll",
        "自动关机:": "poweroff", "autoPoweroffParam:": "poweroff",
        "本地IP配置:": "address", "ipConfiguration:": "address"
    })
    readonly property var passwordLabels: ["系统密码:", "SetupPasswd:"]
    // One mask character per character of a password that is shown read-only.
    readonly property string maskCharacter: "\u2022"

    // A choice was picked in the drop-down list: it goes into the clicked row, which stores it.
    function select(tempName) {
        var field = fieldOf(rowDialog.label)
        if (field)
            field.choose(tempName)
    }

    // The row of the shown group with that label, as it stands now; null when there is none.
    function fieldOf(strLabel) {
        for (var i = 0; i < cells.count; ++i) {
            var cell = cells.itemAt(i)
            if (cell && cell.rowField.label === strLabel)
                return cell.rowField
        }
        return null
    }

    // The dialogs and the drop-down list of this page, while one of them is shown.
    function rowDialogShown() {
        return mainForm.state === "show"
               && [rectDropdown, dlgTextInput, dlgSetDefaultSongs, dlgSetAutoPoweroff, ipConfiguration]
                      .indexOf(mainForm.showDialog) >= 0
    }

    // The rows were built anew. A dialog opened on a template the page no longer shows (the
    // cloud's list took it away) closes as its cancel closes it: what it holds belongs to
    // that template and goes to no other.
    function followShownTemplate() {
        if (rowDialogShown() && properties.templateId() !== rowDialog.templateId)
            mainForm.hide()
    }

    // The address row's text: "DHCP", or the fixed address of a six-part value; a value of
    // any other shape keeps the text it had.
    function addressText(strValue, strBefore) {
        if (strValue === "" || strValue.indexOf("DHCP") === 0)
            return "DHCP"
        var parts = strValue.split("|")
        return parts.length === 6 ? parts[1] + " (静态IP)" : strBefore
    }

    function defaultSongsText(nCount) {
        return nCount === 0 ? qsTr("未设置") : qsTr("已设置") + nCount + "首"
    }

    function hideCopyIcon() {
        copyIcon.visible = false
    }

    // A value wider than its cell shows whole above its row while the pointer rests on it.
    function hoverValue(field, bHovered) {
        if (!bHovered || !field.overflows || field.wholeValue === "") {
            if (valueTip.field === field)
                valueTip.close()
            return
        }
        var p = field.mapToItem(root, field.frameLeft, field.frameTop)
        valueTip.field = field
        valueTip.text = field.wholeValue
        valueTip.x = Math.max(0, Math.min(p.x, root.width - valueTip.width))
        valueTip.y = p.y - valueTip.height - _D(4)
        valueTip.open()
    }

    // The copy icon sits beside the row it acts on, at the height of its frame.
    function placeCopyIcon() {
        var field = copyIcon.attachItem
        if (!field)
            return
        copyIcon.x = getScreenX(field, root) + field.width + _D(8)
        copyIcon.y = getScreenY(field, root) + field.frameTop
    }

    // A row became active or inactive: the copy icon shows beside an active, writable row
    // of the set-top box page that may be applied to all boxes.
    function attachCopyIcon(field, nIndex, bShow) {
        if (bShow) {
            copyIcon.attachItem = field
            copyIcon.propertyIndex = nIndex
            placeCopyIcon()
            copyIcon.visible = true
        } else if (copyIcon.attachItem === field) {
            copyIcon.visible = false
        }
    }

    color: "white"

    ListModelProperty {
        id: properties
        objectName: "modelProperty"

        onModelReset: root.followShownTemplate()
    }

    // The row a dialog or the drop-down list was opened from: the template shown then and the
    // row's label. An answer that arrives meanwhile may redraw the page and build its rows
    // anew, so the dialogs answer here, and the answer goes to the row as it stands then.
    QtObject {
        id: rowDialog

        property string label: ""
        property int templateId: 0

        function onClosed() {}
        function onOk(strText) {
            var field = root.fieldOf(label)
            if (field)
                field.handle.onOk(strText)
        }
        function onSaveSettings(strValue, strText) {
            var field = root.fieldOf(label)
            if (field)
                field.handle.onSaveSettings(strValue, strText)
        }
    }

    onWidthChanged: properties.setGridWidth(width)
    Component.onCompleted: properties.setGridWidth(width)

    // The grid: cells of the group's width, filled left to right, scrolling by rows. A row
    // whose label, value or comment needs more than one line grows, and its line of the
    // grid with it, so that no text is cut.
    Flickable {
        id: grid
        objectName: "propertyGrid"

        readonly property real cellWidth: Math.max(1, properties.gridCellWidth)
        readonly property real cellHeight: _D(50)
        readonly property alias count: cells.count
        // The row whose editor or value text has the focus.
        property int currentIndex: -1
        // What every cell of the group takes from the room the grid leaves free at its right,
        // so that values wider than their cells fit without breaking; the columns stay
        // aligned and as many.
        property real spread: 0
        // What a row leaves free at the grid's right edge: room for the copy icon on the
        // set-top box page, a margin elsewhere.
        readonly property real rightRoom: manager.isStbModule ? _D(8) + copyIcon.width + _D(4) : _D(20)

        function requestSpread() {
            Qt.callLater(grid.updateSpread)
        }

        function updateSpread() {
            var fNeed = 0
            for (var i = 0; i < cells.count; ++i) {
                var cell = cells.itemAt(i)
                if (cell)
                    fNeed = Math.max(fNeed, cell.overflow)
            }
            var nColumns = Math.max(1, Math.floor(width / cellWidth))
            var fRoom = (width - rightRoom - nColumns * cellWidth - _D(30)) / nColumns
            spread = Math.max(0, Math.min(fRoom, fNeed))
        }

        // Scrolls the least that shows the row whole (the mode is always "contain").
        function positionViewAtIndex(nIndex, nMode) {
            var cell = cells.itemAt(nIndex)
            if (!cell)
                return
            var fTop = contentY
            if (cell.y < contentY)
                fTop = cell.y
            else if (cell.y + cell.height > contentY + height)
                fTop = cell.y + cell.height - height
            contentY = Math.max(-topMargin, Math.min(fTop, contentHeight + bottomMargin - height))
        }

        // A movement ends with a line of the grid at the top, unless the end is reached.
        function snapToRow() {
            var fMax = contentHeight + bottomMargin - height
            if (contentY <= -topMargin || contentY >= fMax)
                return
            var fBest = contentY
            var fDistance = Number.MAX_VALUE
            for (var i = 0; i < cells.count; ++i) {
                var cell = cells.itemAt(i)
                if (cell && Math.abs(cell.y - contentY) < fDistance) {
                    fDistance = Math.abs(cell.y - contentY)
                    fBest = cell.y
                }
            }
            snapAnimation.to = Math.min(fBest, fMax)
            snapAnimation.restart()
        }

        anchors.fill: parent
        topMargin: _D(10)
        bottomMargin: _D(10)
        contentWidth: width
        contentHeight: flow.height
        pressDelay: 50
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        flickableDirection: Flickable.VerticalFlick

        onContentYChanged: root.placeCopyIcon()
        onContentXChanged: root.placeCopyIcon()
        onCountChanged: {
            root.hideCopyIcon()
            valueTip.close()
            requestSpread()
        }
        onWidthChanged: requestSpread()
        onCellWidthChanged: requestSpread()
        onMovementStarted: snapAnimation.stop()
        onMovementEnded: snapToRow()

        NumberAnimation {
            id: snapAnimation
            target: grid
            property: "contentY"
            duration: 150
            easing.type: Easing.OutQuad
        }

        // Holds the focus of the grid's rows as a view does: the focused row keeps it while
        // the drop-down list or a dialog has the keyboard, and a press on a row gives it
        // back to that row.
        FocusScope {
            id: rows
            width: grid.width
            height: flow.height

            Flow {
                id: flow
                width: grid.width

                Repeater {
                    id: cells
                    model: properties

                    // One cell of the grid. Its field is wider than the cell and lies over the
                    // start of the next one, where that cell's label leaves room.
                    delegate: Item {
                        id: cell

                        // The row's field, which the page finds by its label.
                        readonly property Item rowField: field
                        // Rows are drawn, and exposed to a screen reader, only while the grid
                        // shows some of them.
                        readonly property bool inView: y + height > grid.contentY && y < grid.contentY + grid.height
                        // How much wider than its cell's frame the value is on one line.
                        readonly property real overflow: field.overflow

                        width: grid.cellWidth + grid.spread
                        height: field.height
                        // A focused row rises above its neighbours.
                        z: field.active ? 1 : 0

                        Item {
                            id: field
                            objectName: "field_" + index

                            readonly property int row: index
                            readonly property string label: propName
                            readonly property bool readOnly: propReadOnly
                            readonly property string special: root.specialLabels.hasOwnProperty(propName)
                                                                  ? root.specialLabels[propName] : ""
                            readonly property bool isNameRow: label === qsTr("模板名称:") || label === qsTr("包房名称:")
                            readonly property bool isPassword: root.passwordLabels.indexOf(label) >= 0
                            readonly property bool stbPage: manager.isStbModule
                            readonly property bool frameShown: !readOnly
                            readonly property bool usesEditor: propType === 0 && frameShown
                            readonly property bool hasList: propComboData !== "" && !readOnly
                            readonly property bool opensDialog: propType === 2 && frameShown
                            // Its editor or value text has the focus and it is the grid's current row. The
                            // focus within the grid stays while the drop-down list or a dialog has the keyboard.
                            readonly property bool active: (editor.focus || valueText.focus) && grid.currentIndex === row
                            readonly property real frameTop: frame.y
                            readonly property real frameLeft: frame.x
                            // A read-only set-top box value "a|b" (hardware address and product model) shows b
                            // at the right; the address and power-off values are "|"-joined fields of their own.
                            readonly property bool splitValue: stbPage && readOnly && special === ""
                                                                     && propValue.indexOf("|") >= 0

                            // The press that started the click lands on the value's right end, or the value
                            // already had the focus: the click opens the list or the dialog.
                            property bool counts: false
                            // Changes of the texts count as edits once the row has been built.
                            property bool ready: false

                            // The sizes of a row of one line; the font does not grow with the row.
                            readonly property real lineFrameHeight: grid.cellHeight * 5 / 8
                            readonly property real fontSize: lineFrameHeight * 5 / 8
                            // The value shown on one line and the width it needs there.
                            readonly property Item shownValue: usesEditor ? editor : valueText
                            readonly property real valueNeed: Math.ceil(oneLine.implicitWidth) + shownValue.leftPadding
                                                              + shownValue.rightPadding
                            readonly property real overflow: valueNeed - (grid.cellWidth + _D(30) - labelText.width)
                            // The value does not fit its cell: it takes the free room or more lines, and its
                            // whole text shows on hover.
                            readonly property bool overflows: overflow > 0
                            readonly property real valueGrow: Math.max(0, shownValue.contentHeight - oneLine.contentHeight)
                            readonly property real labelGrow: Math.max(0, labelText.contentHeight - lineFrameHeight)
                            readonly property real commentGrow: commentText.text === "" ? 0
                                               : commentText.contentHeight * (commentText.lineCount - 1)
                                                 / commentText.lineCount
                            // What a person hovering the value reads.
                            readonly property string wholeValue: usesEditor ? editor.displayText : valueText.text
                            // What the dialogs of the row answer.
                            readonly property Item handle: ellipsis

                            // The text the value shows for a stored value.
                            function shownText(strValue) {
                                switch (special) {
                                case "songs":
                                    // The dialog lists the stored songs once the cloud has named them.
                                    manager.querySongBySongId(strValue)
                                    return strValue === "" ? qsTr("未设置")
                                                           : root.defaultSongsText(manager.defaultSongCount(strValue))
                                case "poweroff":
                                    return manager.autoPoweroffStatus(strValue) === 0 ? qsTr("未开启") : qsTr("已开启")
                                case "address":
                                    return root.addressText(strValue, valueText.text)
                                }
                                if (readOnly && isPassword)
                                    return root.maskCharacter.repeat(strValue.length)
                                if (splitValue)
                                    return strValue.substring(0, strValue.lastIndexOf("|"))
                                return strValue
                            }

                            function storedValue() {
                                return properties.storedValue(row)
                            }

                            // Every change of the editor's text is an edit. A name must be given and must
                            // not be another template's; it never holds a line break.
                            function editText(strText) {
                                if (!ready || readOnly)
                                    return
                                if (!isNameRow) {
                                    manager.setTemplateProperty(label, strText)
                                    return
                                }
                                var strName = strText.replace(/[\r\n]+/g, "")
                                if (strName === "") {
                                    mainForm.showTooltip(qsTr("名称不能为空!") + manager.emptyString)
                                    return
                                }
                                if (manager.findTemplate(strName)) {
                                    mainForm.showTooltip(qsTr("此名称已经存在!") + manager.emptyString)
                                    return
                                }
                                manager.setTemplateProperty(label, strName)
                            }

                            // The value text changed: a choice from the drop-down list or a text from the
                            // text input dialog. The rows whose text only describes the value store through
                            // their dialogs.
                            function valueChanged(strText) {
                                if (!ready || readOnly || special === "songs" || special === "poweroff"
                                        || special === "address")
                                    return
                                manager.setTemplateProperty(label, strText)
                            }

                            // The address dialog confirmed a value: stored when it differs from the value
                            // stored now (not the one the row was built with, so A, B, A ends at A).
                            function applyAddress(strValue) {
                                if (strValue === storedValue())
                                    return
                                valueText.text = root.addressText(strValue, valueText.text)
                                manager.setTemplateProperty(label, strValue)
                            }

                            // The power-off row shows whether the stored schedule is on.
                            function refreshPoweroff() {
                                valueText.text = shownText(storedValue())
                            }

                            function pressed(dX) {
                                rows.forceActiveFocus()
                                grid.currentIndex = row
                                counts = valueText.focus || dX >= valueText.x + valueText.width - _D(45)
                                if (usesEditor)
                                    editor.forceActiveFocus()
                                else
                                    valueText.forceActiveFocus()
                            }

                            // A choice from the drop-down list.
                            function choose(strText) {
                                valueText.text = strText
                            }

                            function clicked() {
                                rowDialog.label = label
                                rowDialog.templateId = properties.templateId()
                                rectDropdown.updateData(propComboData, storedValue())
                                if (!counts)
                                    return
                                if (dropArrow.visible) {
                                    mainForm.show(rectDropdown)
                                } else if (ellipsis.visible) {
                                    openDialog()
                                }
                            }

                            // The dialog of a special row, loaded with the value stored now.
                            function openDialog() {
                                switch (special) {
                                case "scroll":
                                    dlgTextInput.setTextValue(storedValue())
                                    dlgTextInput.dlgHandle = rowDialog
                                    mainForm.show(dlgTextInput)
                                    break
                                case "songs":
                                    mainForm.show(dlgSetDefaultSongs)
                                    break
                                // The value dialogs start afresh at every opening, so a value of another
                                // shape never shows the previous box's values.
                                case "poweroff":
                                    dlgSetAutoPoweroff.reset()
                                    dlgSetAutoPoweroff.setTextValue(storedValue())
                                    dlgSetAutoPoweroff.dlgHandle = rowDialog
                                    mainForm.show(dlgSetAutoPoweroff)
                                    break
                                case "address":
                                    ipConfiguration.reset()
                                    ipConfiguration.ipConfigure = storedValue()
                                    mainForm.show(ipConfiguration)
                                    break
                                }
                            }

                            // What the value's accessible press does: a click on its right end.
                            function pressValue() {
                                pressed(valueText.x + valueText.width)
                                clicked()
                            }

                            width: Math.max(_D(100), Math.min(grid.cellWidth + grid.spread + _D(30),
                                                              grid.width - cell.x - grid.rightRoom))
                            height: grid.cellHeight + Math.max(valueGrow, labelGrow) + commentGrow
                            visible: cell.inView

                            onActiveChanged: {
                                root.attachCopyIcon(field, row, active && !readOnly && stbPage && propCanApply)
                                grid.requestSpread()
                            }
                            // A value being typed breaks onto more lines; the grid spreads its room again
                            // when the row is left.
                            onValueNeedChanged: {
                                if (!active)
                                    grid.requestSpread()
                            }

                            Component.onCompleted: {
                                valueText.text = shownText(propValue)
                                ready = true
                            }

                            Text {
                                id: labelText
                                objectName: "label"
                                y: frame.y
                                width: _D(properties.labelWidth + 50)
                                height: Math.max(field.lineFrameHeight, contentHeight)
                                // The field of the cell before lies over this label's start.
                                leftPadding: cell.x > 0 ? _D(30) : 0
                                rightPadding: _D(15)
                                horizontalAlignment: Text.AlignRight
                                verticalAlignment: Text.AlignVCenter
                                wrapMode: Text.Wrap
                                font.pixelSize: field.fontSize
                                color: "#333333"
                                // A caption breaks before an opening bracket rather than inside a word.
                                text: field.label.replace(/\(/g, "\u200B(")

                                Accessible.role: Accessible.StaticText
                                Accessible.name: field.label
                            }

                            Rectangle {
                                id: frame
                                objectName: "frame"
                                x: labelText.width
                                y: _D(2)
                                width: field.width - x
                                height: field.lineFrameHeight + field.valueGrow
                                color: "transparent"
                                border.width: 2
                                border.color: "darkgray"
                                visible: field.frameShown
                            }

                            // An inactive field shows only the frame's underline.
                            Rectangle {
                                objectName: "mask"
                                x: frame.x
                                y: frame.y
                                width: frame.width
                                height: frame.height - field.lineFrameHeight / 8
                                color: root.color
                                visible: frame.visible && !field.active
                            }

                            // Speaks for a password editor: a screen reader hears the mask characters, never
                            // the characters themselves, which Qt's input would hand out.
                            Item {
                                id: editorBox
                                objectName: "editorBox"

                                readonly property string text: editor.displayText
                                readonly property string placeholderText: field.label

                                x: frame.x
                                y: frame.y
                                width: frame.width
                                height: frame.height
                                visible: field.usesEditor

                                Accessible.ignored: !field.isPassword
                                Accessible.role: Accessible.EditableText
                                Accessible.name: field.label
                                Accessible.passwordEdit: true
                                Accessible.focusable: true
                                Accessible.focused: editor.activeFocus
                                Accessible.onPressAction: editor.forceActiveFocus()

                                TextInput {
                                    id: editor
                                    objectName: "editor"

                                    // A screen reader names a password input by its placeholder.
                                    readonly property string placeholderText: field.label

                                    anchors.fill: parent
                                    leftPadding: _D(15)
                                    rightPadding: _D(8)
                                    verticalAlignment: TextInput.AlignVCenter
                                    // A text longer than the field goes on to the next line; the input stays
                                    // one line of text, which Return never breaks.
                                    wrapMode: TextInput.Wrap
                                    font.pixelSize: field.fontSize
                                    color: "black"
                                    selectionColor: "#478be7"
                                    clip: true
                                    selectByMouse: true
                                    inputMethodHints: field.isNameRow ? Qt.ImhNone : Qt.ImhPreferNumbers
                                    maximumLength: field.isNameRow ? 19 : 500
                                    echoMode: field.isPassword ? TextInput.Password : TextInput.Normal
                                    passwordCharacter: root.maskCharacter
                                    enabled: field.usesEditor
                                    text: propValue
                                    onTextChanged: field.editText(text)

                                    Accessible.ignored: field.isPassword
                                    Accessible.role: Accessible.EditableText
                                    Accessible.name: field.label
                                }
                            }

                            Text {
                                id: valueText
                                objectName: "valueText"
                                x: frame.x
                                y: frame.y
                                width: frame.width
                                height: frame.height
                                leftPadding: _D(15)
                                rightPadding: field.hasList || field.opensDialog ? field.lineFrameHeight
                                              : field.splitValue ? valueTail.implicitWidth + _D(10) + _D(8) : _D(8)
                                verticalAlignment: Text.AlignVCenter
                                wrapMode: Text.Wrap
                                textFormat: Text.PlainText
                                font.pixelSize: field.fontSize
                                color: field.readOnly ? "#666666" : "black"
                                visible: !field.usesEditor
                                onTextChanged: field.valueChanged(text)

                                // A choice is a drop-down and a special row a button, both named by their
                                // label; a value that is only shown is read with its label.
                                Accessible.role: field.hasList ? Accessible.ComboBox
                                                               : field.opensDialog ? Accessible.Button : Accessible.StaticText
                                Accessible.name: field.hasList || field.opensDialog ? field.label : field.label + " " + text
                                Accessible.description: field.hasList || field.opensDialog ? text : ""
                                Accessible.onPressAction: {
                                    if (field.hasList || field.opensDialog)
                                        field.pressValue()
                                }
                            }

                            // The shown value on one line: the width it needs and the height of one line.
                            Text {
                                id: oneLine
                                visible: false
                                textFormat: Text.PlainText
                                font: field.shownValue.font
                                text: field.wholeValue
                            }

                            // The second part of a read-only "a|b" value: the box's product model.
                            Text {
                                id: valueTail
                                objectName: "valueTail"
                                anchors.right: frame.right
                                anchors.rightMargin: _D(10)
                                y: frame.y
                                height: field.lineFrameHeight
                                verticalAlignment: Text.AlignVCenter
                                font.pixelSize: field.fontSize
                                color: "#666666"
                                visible: field.splitValue
                                text: field.splitValue ? propValue.substring(propValue.lastIndexOf("|") + 1) : ""

                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                            }

                            Image {
                                id: dropArrow
                                objectName: "dropArrow"
                                anchors.right: frame.right
                                anchors.rightMargin: _D(10)
                                anchors.verticalCenter: frame.verticalCenter
                                width: _D(14)
                                height: _D(9)
                                sourceSize.width: width
                                sourceSize.height: height
                                source: "/images/drop.png"
                                visible: field.hasList && frame.visible
                                rotation: valueText.focus ? -90 * rectDropdown.opacity : 0
                            }

                            // The row's part in its dialogs' answers (the page's handle passes them on).
                            Image {
                                id: ellipsis
                                objectName: "ellipsis"

                                function onClosed() {}
                                function onOk(strText) {
                                    valueText.text = strText
                                }
                                // The dialog names the row in Chinese; the row's own label finds it in
                                // every language.
                                function onSaveSettings(strValue, strText) {
                                    manager.setTemplateProperty(field.label, strText)
                                    if (field.special === "poweroff")
                                        field.refreshPoweroff()
                                }

                                anchors.right: frame.right
                                anchors.rightMargin: _D(15)
                                anchors.verticalCenter: frame.verticalCenter
                                width: _D(4)
                                height: _D(16)
                                sourceSize.width: width
                                sourceSize.height: height
                                source: "/images/ellipsis.png"
                                visible: field.opensDialog
                            }

                            Text {
                                id: commentText
                                objectName: "comment"
                                anchors.right: frame.right
                                y: frame.y + frame.height + (field.readOnly ? -_D(4) : _D(2))
                                width: field.width - labelText.width
                                horizontalAlignment: Text.AlignRight
                                wrapMode: Text.Wrap
                                font.pixelSize: field.lineFrameHeight * 5 / 11
                                color: "#407070"
                                text: propComment
                                visible: text !== ""

                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                            }

                            // Hands the focus to the editor or the value text; an editor takes the press on
                            // itself (cursor, selection), the other rows take the click.
                            MouseArea {
                                id: fieldArea
                                objectName: "fieldArea"
                                anchors.fill: parent
                                hoverEnabled: true
                                onContainsMouseChanged: root.hoverValue(field, containsMouse)
                                onPressed: function(mouse) {
                                    field.pressed(mouse.x)
                                    if (field.usesEditor)
                                        mouse.accepted = false
                                }
                                onClicked: field.clicked()
                            }

                            // The default-songs dialog reports its new count; the power-off row reads its
                            // stored value again.
                            Connections {
                                target: field.special === "songs" || field.special === "poweroff" ? dlgSetDefaultSongs : null
                                ignoreUnknownSignals: true
                                function onSignalSongCountChanged(nCount) {
                                    if (field.special === "songs")
                                        valueText.text = root.defaultSongsText(nCount)
                                    else
                                        field.refreshPoweroff()
                                }
                            }

                            Connections {
                                target: field.special === "address" ? ipConfiguration : null
                                ignoreUnknownSignals: true
                                function onSetIpConfigure(value) {
                                    field.applyAddress(value)
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    ToolTip {
        id: valueTip
        objectName: "valueTip"
        // The row whose value it shows.
        property Item field: null
        width: Math.min(implicitWidth, root.width - _D(20))
        delay: 500
        onClosed: field = null
    }

    // Applies the active row's setting to every set-top box, or to those online.
    Image {
        id: copyIcon
        objectName: "copyIcon"

        // The row it acts on, and the row it sits beside.
        property int propertyIndex: 0
        property Item attachItem: null

        function onYes() {
            manager.applyStbPropertyToAll(propertyIndex, true)
        }
        function onNo() {
            manager.applyStbPropertyToAll(propertyIndex, false)
        }
        function onCancel() {}
        // Asked again after a wait, for the row the icon stands beside then.
        function askAgain() {
            if (visible)
                ask()
        }

        function ask() {
            questionBox.setBtnText(qsTr("仅在线") + manager.emptyString, qsTr("全部") + manager.emptyString,
                                   qsTr("取消") + manager.emptyString)
            mainForm.globalQuestionBox(qsTr("是否应用此项设置到所有机顶盒?") + manager.emptyString, copyIcon)
        }

        width: _D(50) * 5 / 8
        height: width
        sourceSize.width: width
        sourceSize.height: height
        source: "/images/copyItem.png"
        visible: false
        scale: copyArea.pressed ? 0.9 : 1

        MouseArea {
            id: copyArea
            anchors.fill: parent
            onClicked: copyIcon.ask()
        }

        Accessible.role: Accessible.Button
        Accessible.name: qsTr("应用到所有机顶盒") + manager.emptyString
        Accessible.onPressAction: ask()
    }
}
