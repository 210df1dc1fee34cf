import QtQuick
import KorvaneTeam.Core
import KorvaneTeam.Net
import KorvaneTeam.Auth
import KorvaneTeam.Frame

// The administrators' console: an empty page while an earlier sign-in is restored, then the sign-in
// screen or the signed-in console.
Rectangle {
    id: root

    required property WindowContext context
    required property ApiClient api

    // The window already clears to the background colour; painting it again would cost a whole-window
    // fill at every frame where the window is drawn in software.
    color: "transparent"

    ConsoleSession {
        id: session
        api: root.api
        Component.onCompleted: restore()
    }

    // The sign-in screen or the signed-in console, built afresh at every change.
    Loader {
        id: page

        function show() {
            if (session.restoring)
                setSource("");
            else if (session.signedIn)
                setSource("qrc:/KorvaneTeam/Frame/ConsoleFrame.qml",
                          { session: session, context: root.context, api: root.api });
            else
                setSource("qrc:/KorvaneTeam/Auth/SignInScreen.qml",
                          { context: root.context, api: root.api, sessionExpired: session.sessionExpired });
        }

        anchors.fill: parent
        Component.onCompleted: show()
    }

    Connections {
        target: session
        function onStateChanged() {
            const wanted = session.restoring ? "" : session.signedIn ? "ConsoleFrame" : "SignInScreen";
            if (String(page.source).indexOf(wanted) < 0 || wanted === "")
                page.show();
        }
    }

    Connections {
        target: page.item
        ignoreUnknownSignals: true
        function onAdminSignedIn() { session.adminSignedIn(); }
        function onIdentityProviderRequested(authorizeUrl) { ssoBrowser.open(authorizeUrl); }
    }

    // The identity provider's page, built only when single sign-on starts (the browser engine is
    // heavy and most sign-ins never need it).
    Loader {
        id: ssoBrowser

        function open(authorizeUrl) {
            setSource("qrc:/KorvaneTeam/Auth/SingleSignOnBrowser.qml",
                      { context: root.context, api: root.api, authorizeUrl: authorizeUrl });
        }

        anchors.fill: parent
        z: 10
    }

    Connections {
        target: ssoBrowser.item
        ignoreUnknownSignals: true
        function onCancelled() {
            const signInScreen = page.item as SignInScreen;
            if (signInScreen)
                signInScreen.singleSignOnCancelled();
            ssoBrowser.source = "";
        }
        function onReturned() { ssoBrowser.source = ""; }
    }
}
