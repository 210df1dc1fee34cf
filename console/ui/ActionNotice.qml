import QtQuick
import KorvaneTeam.Ui

// The notice line of a screen whose actions run through an ActionRunner: it shows the runner's latest
// notice, and dismissing it clears the runner's.
NoticeLine {
    id: actionNotice

    required property ActionRunner runner

    function follow() {
        if (actionNotice.runner.noticeText !== "")
            actionNotice.show(actionNotice.runner.noticeText, actionNotice.runner.noticeTone);
        else
            actionNotice.clear();
    }

    Component.onCompleted: follow()
    onDismissed: actionNotice.runner.clearNotice()

    Connections {
        target: actionNotice.runner
        function onNoticeChanged() { actionNotice.follow(); }
    }
}
