import QtQuick 2.15

// Drop-down box. Each model entry has the roles modelData (the shown text) and param (the
// value the owner reads back as disPlayParam). Not QtQuick.Controls' ComboBox: a page that
// uses both imports QtQuick.Controls under a qualifier.
Item {
    id: root

    // The param of the entry to show first; the first entry when empty or not found.
    property string defaultParam: ""
    property var model: []
    property string disPlayText: ""
    property string disPlayParam: ""
    property real showHeight: _D(35)
    property real dataHeight: 38
    property real bkHeight: 0
    property color bkColor: "#a0a0a0"
    property int textSize: _D(18)
    property color textColor: "black"
    property string textDown: "▼"
    property string textUp: "▲"
    property real radius: 8
    property bool above: false
    // What a screen reader calls the box (the caption shown beside it); the shown choice
    // when the owner gives none.
    property string caption: ""

    readonly property bool isOpen: state === "show"

    // An entry was picked.
    signal clicked()
    signal pressed()
    signal released()

    function entryCount() {
        if (!model)
            return 0
        if (model.count !== undefined)
            return model.count
        return model.length !== undefined ? model.length : 0
    }

    function entryAt(index) {
        if (index < 0 || index >= entryCount())
            return null
        return model.get !== undefined ? model.get(index) : model[index]
    }

    function showEntry(index) {
        var entry = entryAt(index)
        if (!entry)
            return
        disPlayText = entry.modelData
        disPlayParam = entry.param
        list.currentIndex = index
    }

    function showDefault() {
        var chosen = 0
        for (var i = 0; defaultParam !== "" && i < entryCount(); ++i) {
            if (entryAt(i).param === defaultParam) {
                chosen = i
                break
            }
        }
        showEntry(chosen)
    }

    function toggle() {
        state = isOpen ? "hide" : "show"
    }

    // Closes the list without a pick.
    function hideParam() {
        state = "hide"
    }

    function pick(index) {
        showEntry(index)
        clicked()
        state = "hide"
    }

    Component.onCompleted: showDefault()
    onModelChanged: showDefault()
    onDefaultParamChanged: showDefault()

    width: _D(142)
    height: showHeight
    state: "hide"

    Rectangle {
        id: box
        anchors.fill: parent
        color: root.bkColor
        radius: root.radius
        border.width: 1
        border.color: "white"

        Text {
            anchors.fill: parent
            anchors.leftMargin: arrow.width + 8
            anchors.rightMargin: arrow.width + 8
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font.pixelSize: root.textSize
            color: root.textColor
            elide: Text.ElideRight
            text: root.disPlayText
        }

        Text {
            id: arrow
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            font.pixelSize: Math.round(root.textSize * 0.6)
            color: root.textColor
            text: root.isOpen ? root.textUp : root.textDown
        }

        MouseArea {
            anchors.fill: parent
            onPressed: root.pressed()
            onReleased: root.released()
            onClicked: root.toggle()
        }
    }

    Rectangle {
        id: popup
        objectName: "popup"
        readonly property real openHeight: root.bkHeight > 0
                                            ? root.bkHeight
                                            : root.entryCount() * root.dataHeight + 0.45 * root.height
        width: root.width
        height: 0
        y: root.above ? -height - 1 : root.height + 1
        z: 100
        visible: height > 0
        clip: true
        color: root.bkColor
        radius: root.radius

        ListView {
            id: list
            anchors.fill: parent
            anchors.topMargin: 0.225 * root.height
            anchors.bottomMargin: 0.225 * root.height
            model: root.model
            interactive: contentHeight > height
            delegate: Item {
                id: option
                readonly property var entry: root.entryAt(index)
                readonly property string optionText: entry ? entry.modelData : ""
                readonly property bool shown: optionText === root.disPlayText
                width: list.width
                height: root.dataHeight + (shown ? 6 : 0)

                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width
                    height: _D(40)
                    color: "#40000000"
                    visible: option.ListView.isCurrentItem
                }

                Text {
                    anchors.fill: parent
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    font.pixelSize: root.textSize
                    color: root.textColor
                    elide: Text.ElideRight
                    text: option.optionText
                }

                MouseArea {
                    anchors.fill: parent
                    onClicked: root.pick(index)
                }

                Accessible.role: Accessible.ListItem
                Accessible.name: optionText
                Accessible.selectable: true
                Accessible.selected: option.ListView.isCurrentItem
                Accessible.onPressAction: root.pick(index)
            }
        }
    }

    states: [
        State { name: "show"; PropertyChanges { target: popup; height: popup.openHeight } },
        State { name: "hide"; PropertyChanges { target: popup; height: 0 } }
    ]
    transitions: [
        Transition {
            to: "show"
            NumberAnimation { target: popup; property: "height"; duration: 20; easing.type: Easing.InSine }
        },
        Transition {
            to: "hide"
            NumberAnimation { target: popup; property: "height"; duration: 200; easing.type: Easing.InSine }
        }
    ]

    Accessible.role: Accessible.ComboBox
    Accessible.name: caption !== "" ? caption : disPlayText
    Accessible.description: disPlayText
    Accessible.onPressAction: root.toggle()
}
