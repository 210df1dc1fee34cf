import QtQuick
import KorvaneTeam.Ui

// One Material Design icon by name ("dashboard", "delete", …; see Theme.iconGlyph), drawn with the
// bundled icon font in the theme's text colour unless told otherwise. Decorative: the control that holds
// it carries the accessible name.
Text {
    property string name
    property int size: 20

    text: Theme.iconGlyph(name)
    font.family: Theme.iconFontFamily
    font.pixelSize: size
    color: Theme.text
    textFormat: Text.PlainText
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    Accessible.ignored: true
}
