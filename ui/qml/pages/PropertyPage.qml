import QtQuick 2.15
import vod.zoqua.CModel 1.0

// The parameter grid of the selected group: a text row is edited in place, a choice row
// through the frame's drop-down list.
Rectangle {
    id: root

    // The value text that the drop-down list writes into.
    property Item textId: null
    // The label of the row whose drop-down is open.
    property string strEditedLabel: ""

    // A choice was picked in the drop-down list.
    function select(tempName) {
        if (textId)
            textId.text = tempName
        manager.setTemplateProperty(strEditedLabel, tempName)
    }

    color: "#f7f8fa"

    ListModelProperty {
        id: properties
    }

    GridView {
        id: grid
        objectName: "propertyGrid"

        anchors.fill: parent
        anchors.margins: _D(15)
        cellWidth: Math.max(_D(100), properties.gridCellWidth)
        cellHeight: _D(60)
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: properties
        onWidthChanged: properties.setGridWidth(width)
        Component.onCompleted: properties.setGridWidth(width)

        delegate: Item {
            id: cell
            readonly property string label: propName
            readonly property bool editable: !propReadOnly && propType === 0
            readonly property bool choice: !propReadOnly && propType === 1

            function openChoices() {
                root.textId = valueText
                root.strEditedLabel = label
                rectDropdown.updateData(propComboData, propValue)
                mainForm.show(rectDropdown)
            }

            width: grid.cellWidth
            height: grid.cellHeight

            Text {
                id: labelText
                width: Math.min(_D(properties.labelWidth), cell.width / 2)
                anchors.verticalCenter: parent.verticalCenter
                horizontalAlignment: Text.AlignRight
                elide: Text.ElideLeft
                font.pixelSize: _D(18)
                color: "#333333"
                text: cell.label
            }

            Rectangle {
                id: valueBox
                anchors.left: labelText.right
                anchors.leftMargin: _D(10)
                anchors.right: parent.right
                anchors.rightMargin: _D(15)
                anchors.verticalCenter: parent.verticalCenter
                height: _D(40)
                radius: _D(6)
                color: cell.editable || cell.choice ? "white" : "#eef0f2"
                border.width: 1
                border.color: valueInput.activeFocus ? "#478be7" : "#c8c8c8"

                TextInput {
                    id: valueInput
                    anchors.fill: parent
                    anchors.leftMargin: _D(8)
                    anchors.rightMargin: _D(8)
                    verticalAlignment: TextInput.AlignVCenter
                    font.pixelSize: _D(18)
                    clip: true
                    selectByMouse: true
                    visible: cell.editable
                    enabled: cell.editable
                    text: propValue
                    onEditingFinished: manager.setTemplateProperty(cell.label, text)

                    Accessible.role: Accessible.EditableText
                    Accessible.name: cell.label
                }

                Text {
                    id: valueText
                    anchors.fill: parent
                    anchors.leftMargin: _D(8)
                    anchors.rightMargin: cell.choice ? _D(30) : _D(8)
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                    font.pixelSize: _D(18)
                    color: cell.choice ? "black" : "#666666"
                    visible: !cell.editable
                    text: propValue

                }

                Image {
                    anchors.right: parent.right
                    anchors.rightMargin: _D(8)
                    anchors.verticalCenter: parent.verticalCenter
                    width: _D(16)
                    height: _D(16)
                    sourceSize.width: width
                    sourceSize.height: height
                    source: "/images/drop.png"
                    visible: cell.choice
                }

                MouseArea {
                    anchors.fill: parent
                    visible: cell.choice
                    onClicked: cell.openChoices()
                }

                // A choice is a drop-down named by its label; a value that is only shown is
                // read with its label; a text row is its input.
                Accessible.ignored: cell.editable
                Accessible.role: cell.choice ? Accessible.ComboBox : Accessible.StaticText
                Accessible.name: cell.choice ? cell.label : cell.label + " " + valueText.text
                Accessible.description: cell.choice ? valueText.text : ""
                Accessible.onPressAction: {
                    if (cell.choice)
                        cell.openChoices()
                }
            }
        }
    }
}
