import QtQuick
import QtQuick.Controls
import KorvaneTeam.Ui

// A tool button that shows one icon; its accessible name is also its tooltip.
ToolButton {
    id: button

    property string iconName
    property int iconSize: 20
    property color iconColor: Theme.text
    property string label

    Accessible.name: label
    ToolTip.visible: hovered && label !== ""
    ToolTip.text: label
    ToolTip.delay: 500

    contentItem: Icon {
        name: button.iconName
        size: button.iconSize
        color: button.enabled ? button.iconColor : Theme.textMuted
    }
}
