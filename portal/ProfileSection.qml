import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Ui
import KorvaneTeam.Portal

// "My profile" (name, job title, phone, photo) and "Change password".
PortalSection {
    id: section

    focusTargets: ({ name: nameField.input, currentPassword: currentField.input })

    function resetFields() {
        nameField.text = portal.displayName;
        jobField.text = portal.jobTitle;
        phoneField.text = portal.phone;
    }

    Component.onCompleted: resetFields()

    ProfileEditor {
        id: editor
        portal: section.portal
        context: section.context
        onPasswordFieldsCleared: {
            currentField.text = "";
            newField.text = "";
            confirmField.text = "";
        }
    }

    GridLayout {
        Layout.fillWidth: true
        columns: section.width > 900 ? 2 : 1
        columnSpacing: 16
        rowSpacing: 16

        Card {
            Layout.alignment: Qt.AlignTop
            title: qsTr("My profile")
            menuName: qsTr("Profile form options")
            menuActions: [
                Action {
                    text: qsTr("Reset changes")
                    onTriggered: {
                        section.resetFields();
                        editor.resetProfileResult();
                    }
                }
            ]

            RowLayout {
                spacing: 14
                Avatar {
                    size: 64
                    photo: section.portal.avatarUrl
                    initials: section.portal.initials
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    RowLayout {
                        Button {
                            objectName: "uploadPhoto"
                            enabled: editor.busy === ""
                            text: editor.busy === "photo" ? qsTr("Uploading…")
                                : section.portal.avatarUrl !== "" ? qsTr("Change photo") : qsTr("Upload photo")
                            onClicked: editor.choosePhoto()
                        }
                        Button {
                            visible: section.portal.avatarUrl !== "" && editor.busy === ""
                            flat: true
                            text: qsTr("Remove")
                            onClicked: editor.removePhoto()
                        }
                    }
                    Label {
                        objectName: "photoHint"
                        Layout.fillWidth: true
                        text: editor.photoError !== "" ? editor.photoError : qsTr("JPG or PNG — a square photo looks best.")
                        textFormat: Text.PlainText
                        color: editor.photoError !== "" ? Theme.danger : Theme.textMuted
                        wrapMode: Text.Wrap
                    }
                }
            }

            LabeledField {
                id: nameField
                objectName: "profileName"
                label: qsTr("Name")
                onEdited: editor.profileEdited()
            }
            LabeledField {
                id: jobField
                objectName: "profileJob"
                label: qsTr("Job title")
                onEdited: editor.profileEdited()
            }
            LabeledField {
                id: phoneField
                objectName: "profilePhone"
                label: qsTr("Phone")
                placeholder: qsTr("optional")
                onEdited: editor.profileEdited()
            }
            LabeledField {
                label: qsTr("Email")
                readOnly: true
                text: section.portal.email
            }
            Label {
                Layout.fillWidth: true
                visible: editor.profileError !== ""
                text: editor.profileError
                textFormat: Text.PlainText
                color: Theme.danger
                wrapMode: Text.Wrap
            }
            Button {
                objectName: "saveProfile"
                highlighted: true
                enabled: editor.busy === ""
                text: editor.busy === "profile" ? qsTr("Saving…") : editor.profileSaved ? qsTr("Saved ✓") : qsTr("Save Profile")
                onClicked: editor.saveProfile(nameField.text, jobField.text, phoneField.text)
            }
        }

        Card {
            Layout.alignment: Qt.AlignTop
            title: qsTr("Change password")
            menuName: qsTr("Password options")
            menuActions: [
                Action {
                    text: qsTr("Clear fields")
                    onTriggered: {
                        currentField.text = "";
                        newField.text = "";
                        confirmField.text = "";
                        editor.clearPasswordResult();
                    }
                }
            ]
            LabeledField {
                id: currentField
                objectName: "currentPassword"
                label: qsTr("Current password")
                placeholder: qsTr("Enter current password")
                password: true
                onEdited: editor.passwordEdited()
            }
            LabeledField {
                id: newField
                label: qsTr("New password")
                placeholder: qsTr("At least 12 characters")
                password: true
                onEdited: editor.passwordEdited()
            }
            LabeledField {
                id: confirmField
                label: qsTr("Confirm new password")
                placeholder: qsTr("Confirm new password")
                password: true
                onEdited: editor.passwordEdited()
            }
            Label {
                Layout.fillWidth: true
                visible: editor.passwordError !== ""
                text: editor.passwordError
                textFormat: Text.PlainText
                color: Theme.danger
                wrapMode: Text.Wrap
            }
            Button {
                objectName: "changePassword"
                highlighted: true
                enabled: editor.busy === ""
                text: editor.busy === "password" ? qsTr("Saving…")
                    : editor.passwordChanged ? qsTr("Password changed ✓") : qsTr("Change Password")
                onClicked: editor.changePassword(currentField.text, newField.text, confirmField.text)
            }
        }
    }
}
