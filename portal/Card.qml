import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQml.Models
import KorvaneTeam.Ui

// A titled card of the portal; `menu` items go under its "⋯" button.
Pane {
    id: card

    property string title: ""
    property string menuName: ""
    property list<Action> menuActions
    default property alias content: body.data

    Layout.fillWidth: true
    // Fixed implicit width and an explicit content height: the width comes from the layout, and the
    // wrapped texts inside never feed back into it (which made layouts polish in a loop).
    implicitWidth: 320
    contentHeight: column.implicitHeight
    padding: 20
    background: Rectangle {
        radius: 14
        color: Theme.surface
        border.color: Theme.border
    }

    ColumnLayout {
        id: column
        width: card.availableWidth
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            visible: card.title !== "" || card.menuActions.length > 0
            Label {
                Layout.fillWidth: true
                text: card.title
                color: Theme.text
                font.pixelSize: 17
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
            ToolButton {
                id: menuButton
                visible: card.menuActions.length > 0
                text: "⋯"
                Accessible.name: card.menuName
                ToolTip.text: card.menuName
                ToolTip.visible: hovered
                onClicked: cardMenu.popup(menuButton, 0, menuButton.height)
            }
        }
        ColumnLayout {
            id: body
            Layout.fillWidth: true
            spacing: 10
        }
    }

    Menu {
        id: cardMenu
    }

    Instantiator {
        model: card.menuActions
        delegate: MenuItem {
            required property Action modelData
            action: modelData
            visible: modelData.enabled
            height: visible ? implicitHeight : 0
        }
        onObjectAdded: (index, object) => cardMenu.insertItem(index, object as MenuItem)
        onObjectRemoved: (index, object) => cardMenu.removeItem(object as MenuItem)
    }
}
