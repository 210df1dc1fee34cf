import QtQuick
import KorvaneTeam.Core
import KorvaneTeam.Net
import KorvaneTeam.Frame

// The window's content: chooses the mode from the address at every page load and builds that
// mode's root afresh, so nothing of the previous page survives a navigation.
Item {
    id: root

    required property WindowContext context
    required property ApiClient api
    readonly property int mode: modeLoader.mode

    Loader {
        id: modeLoader

        property int mode: ModeSelection.Console

        anchors.fill: parent
        focus: true

        function load() {
            source = "";
            mode = ModeSelection.mode(root.context.location.url);
            setSource(ModeSelection.rootFor(mode), { context: root.context, api: root.api });
        }

        Component.onCompleted: load()
    }

    Connections {
        target: root.context.location
        function onLoaded() { modeLoader.load(); }
    }
}
