import QtQuick
import QtQuick.Layouts
import KorvaneTeam.Core
import KorvaneTeam.Portal

// What every portal section is given, and the way it brings an asked-for field into view.
ColumnLayout {
    id: section

    required property PortalViewModel portal
    required property EmployeeSession session
    required property PortalFrameModel frame
    required property BreakState breakState
    required property WindowContext context
    required property Flickable flick

    // Fields this section can focus, by the name the search uses.
    property var focusTargets: ({})

    spacing: 16

    function reveal(item) {
        const at = item.mapToItem(flick.contentItem, 0, 0);
        const target = at.y - (flick.height - item.height) / 2;
        flick.contentY = Math.max(0, Math.min(target, flick.contentHeight - flick.height));
        item.forceActiveFocus();
    }

    Connections {
        target: section.frame
        function onFocusRequested(field: string) {
            const item = section.focusTargets[field];
            if (item)
                section.reveal(item);
        }
    }
}
