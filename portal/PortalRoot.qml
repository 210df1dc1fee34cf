import QtQuick
import KorvaneTeam.Core
import KorvaneTeam.Net
import KorvaneTeam.Ui
import KorvaneTeam.Portal

// The employee portal's mode: the screen for the portal's state (reset link, sign-in, loading, forced
// password change) and then the portal frame.
Rectangle {
    id: root

    required property WindowContext context
    required property ApiClient api

    color: Theme.background

    EmployeeSession {
        id: employeeSession
        api: root.api
        store: root.context.store
    }

    PortalViewModel {
        id: portal
        session: employeeSession
        location: root.context.location
        Component.onCompleted: start()
    }

    Loader {
        id: screen
        objectName: "portalScreen"
        anchors.fill: parent
        focus: true

        function show() {
            const shared = { portal: portal };
            switch (portal.state) {
            case PortalViewModel.Reset:
                setSource("qrc:/KorvaneTeam/Portal/PortalResetScreen.qml", shared);
                break;
            case PortalViewModel.SignedOut:
                setSource("qrc:/KorvaneTeam/Portal/PortalSignInScreen.qml", shared);
                break;
            case PortalViewModel.Loading:
                setSource("qrc:/KorvaneTeam/Portal/PortalLoading.qml", {});
                break;
            case PortalViewModel.ForcedChange:
                setSource("qrc:/KorvaneTeam/Portal/PortalForcedChange.qml", shared);
                break;
            case PortalViewModel.Portal:
                setSource("qrc:/KorvaneTeam/Portal/PortalFrame.qml",
                          { portal: portal, session: employeeSession, context: root.context });
                break;
            }
        }

        Component.onCompleted: show()
    }

    Connections {
        target: portal
        function onStateChanged() { screen.show(); }
    }
}
