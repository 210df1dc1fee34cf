import QtQuick
import KorvaneTeam.Workstations

VirtualMachinesSection {
    width: 1700
    height: 800
}
