import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Ui
import KorvaneTeam.Workstations

// A CPU or RAM cell: a bar and "n%" in the reading's colour, or "—" when not reported.
RowLayout {
    id: cell

    // { reported, text, barPercent, tone, verdict } from the store's cpuReading/ramReading roles.
    property var reading: ({ reported: false, text: "—", barPercent: 0, tone: "", verdict: "Not reported" })

    spacing: 6

    Rectangle {
        visible: cell.reading.reported
        Layout.preferredWidth: 40
        Layout.preferredHeight: 5
        radius: 2.5
        color: Theme.border

        Rectangle {
            width: parent.width * cell.reading.barPercent / 100
            height: parent.height
            radius: parent.radius
            color: Tone.color(cell.reading.tone)
        }
    }
    Label {
        text: cell.reading.text
        textFormat: Text.PlainText
        color: cell.reading.reported ? Theme.text : Theme.textMuted
        font.pixelSize: 12
        Accessible.description: cell.reading.verdict
    }
}
