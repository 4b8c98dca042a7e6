import QtQuick
import QtQuick.Layouts
import Rararodar.Ui
import "../controls"

// Asks before an allowed command or network destination is deleted. Everything it shows and changes lives
// in the main window: the kind ("network", anything else is a command), the row index and the name.
// "いいえ" takes the focus as soon as the dialog shows, so a quick Enter keeps the entry.
Item {
    id: dialog
    objectName: "policy_delete_dialog_root"
    required property var main_window
    required property MacroPageProperties page

    readonly property bool for_network: main_window.policy_delete_kind === "network"
    readonly property bool dark: main_window.ui_palette.palette_dark
    readonly property color foreground: main_window.ui_palette.palette_text
    readonly property var colors: SettingsGeometry.colors(dark)
    readonly property real card_width: Math.min(width - 32, 460)

    anchors.fill: parent

    function close() {
        main_window.policy_delete_kind = ""
        page.policy_delete_index = -1
    }

    function confirm() {
        if (for_network)
            page.raise_delete_network_policy_requested(page.policy_delete_index)
        else
            page.raise_delete_command_policy_requested(page.policy_delete_index)
        close()
    }

    function toggle_focus() {
        if (cancel_button.focused)
            confirm_button.take_focus()
        else
            cancel_button.take_focus()
    }

    Rectangle {
        objectName: "policy_delete_backdrop"
        anchors.fill: parent
        color: dialog.colors.dialog_backdrop
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            hoverEnabled: true
            onWheel: wheel => wheel.accepted = true
        }
    }

    Rectangle {
        id: card
        objectName: "policy-delete-dialog"
        width: dialog.card_width
        height: 190
        x: (dialog.width - width) / 2
        y: (dialog.height - height) / 2
        radius: 8
        color: dialog.colors.card_background
        border.width: 1
        border.color: dialog.colors.card_border
        Accessible.role: Accessible.Grouping
        Accessible.name: "削除の確認"

        FocusScope {
            anchors.fill: parent
            activeFocusOnTab: true
            Keys.onPressed: event => {
                if (event.key === Qt.Key_Escape) {
                    event.accepted = true
                    dialog.close()
                } else if (event.key === Qt.Key_Tab || event.key === Qt.Key_Backtab) {
                    event.accepted = true
                    dialog.toggle_focus()
                }
            }

            ColumnLayout {
                x: 20
                y: 20
                width: card.width - 40
                height: card.height - 40
                spacing: 20

                Text {
                    objectName: "policy_delete_title"
                    Layout.fillWidth: true
                    text: "削除の確認"
                    textFormat: Text.PlainText
                    font.pixelSize: 20
                    font.weight: 600
                    color: dialog.foreground
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Text {
                    objectName: "policy_delete_message"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    text: "許可済み" + (dialog.for_network ? "通信先" : "コマンド") + "「"
                          + dialog.main_window.policy_delete_name + "」を削除してもよろしいですか？"
                    textFormat: Text.PlainText
                    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                    elide: Text.ElideRight
                    color: dialog.foreground
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    Item { Layout.fillWidth: true }
                    AppButton {
                        id: confirm_button
                        objectName: "policy-delete-confirm"
                        text: "はい"
                        primary: true
                        takes_tab: true
                        onTab_pressed: dialog.toggle_focus()
                        onClicked: dialog.confirm()
                    }
                    AppButton {
                        id: cancel_button
                        objectName: "policy-delete-cancel"
                        text: "いいえ"
                        takes_tab: true
                        onTab_pressed: dialog.toggle_focus()
                        onClicked: dialog.close()
                    }
                }
            }
        }
    }

    Timer {
        interval: 1
        running: true
        onTriggered: cancel_button.take_focus()
    }
}
