import QtQuick
import QtQuick.Controls

// "Today", "This week" (the default) or "Last 30 days".
ComboBox {
    id: chooser

    property int days: 7

    implicitContentWidthPolicy: ComboBox.WidestText
    textRole: "text"
    valueRole: "days"
    model: [
        { text: qsTr("Today"), days: 1 },
        { text: qsTr("This week"), days: 7 },
        { text: qsTr("Last 30 days"), days: 30 }
    ]
    Accessible.name: qsTr("Period")
    Component.onCompleted: currentIndex = indexOfValue(days)
    onActivated: days = currentValue
}
