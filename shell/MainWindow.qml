import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import KorvaneTeam.Core
import KorvaneTeam.Net
import KorvaneTeam.Ui
import KorvaneTeam.Frame

// The main window (label "main"). It is created hidden; the shell shows it unless the program was
// started at login. Its content is chosen from the window's address.
ApplicationWindow {
    id: window

    required property WindowContext context
    required property ApiClient api
    required property string windowTitle

    title: windowTitle
    width: 1440
    height: 900
    minimumWidth: 1024
    minimumHeight: 700
    visible: false
    color: Theme.background
    font.family: Theme.fontFamily
    font.capitalization: Font.MixedCase

    Material.theme: Theme.dark ? Material.Dark : Material.Light
    Material.accent: Theme.accent
    Material.primary: Theme.accent
    Material.background: Theme.background
    Material.foreground: Theme.text
    // The window's clear colour is the background: no second whole-window fill behind the content.
    background: null

    ModeRoot {
        anchors.fill: parent
        context: window.context
        api: window.api
        focus: true
    }
}
