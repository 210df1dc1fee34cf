import QtQuick
import QtQuick.Controls
import KorvaneTeam.Ui

// A tab's section heading, in capitals.
Label {
    textFormat: Text.PlainText
    font.pixelSize: 12
    font.weight: Font.DemiBold
    font.capitalization: Font.AllUppercase
    font.letterSpacing: 0.6
    color: Theme.textMuted
    Accessible.role: Accessible.Heading
}
