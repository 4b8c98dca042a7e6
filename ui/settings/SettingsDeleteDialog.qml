import QtQuick
import QtQuick.Layouts
import Rararodar.Ui
import "../controls"

// Asks before a custom AI command or a macro is deleted. The custom AI id wins when both are set.
// "いいえ" takes the focus as soon as the dialog shows, so a quick Enter keeps the item.
Item {
    id: dialog
    objectName: "settings_delete_dialog_root"
    required property var main_window

    readonly property bool for_command: main_window.custom_ai_page.custom_ai_delete_target_id !== ""
    readonly property bool dark: main_window.ui_palette.palette_dark
    readonly property color foreground: main_window.ui_palette.palette_text
    readonly property var colors: SettingsGeometry.colors(dark)
    readonly property real card_width: Math.min(width - 32, 440)

    anchors.fill: parent

    function confirm() {
        if (for_command) {
            main_window.custom_ai_page.raise_delete_custom_ai_command_requested(
                main_window.custom_ai_page.custom_ai_delete_target_id)
            main_window.settings_focus_target = "custom-ai-add"
        } else {
            main_window.delete_macro_requested(main_window.macro_delete_target_id)
            main_window.settings_focus_target = "macro-add"
        }
        main_window.custom_ai_page.custom_ai_delete_target_id = ""
        main_window.macro_delete_target_id = ""
    }

    function toggle_focus() {
        if (cancel_button.focused)
            confirm_button.take_focus()
        else
            cancel_button.take_focus()
    }

    Rectangle {
        objectName: "settings_delete_backdrop"
        anchors.fill: parent
        color: dialog.colors.dialog_backdrop
        // Takes every click outside the card; none of them closes the dialog.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            hoverEnabled: true
            onWheel: wheel => wheel.accepted = true
        }
    }

    Rectangle {
        id: card
        objectName: "settings-delete-dialog"
        width: dialog.card_width
        height: content.implicitHeight + 40
        x: (dialog.width - width) / 2
        y: (dialog.height - height) / 2
        radius: 8
        color: dialog.colors.card_background
        border.width: 1
        border.color: dialog.colors.card_border
        Accessible.role: Accessible.Grouping
        Accessible.name: "削除の確認"

        FocusScope {
            id: key_scope
            anchors.fill: parent
            activeFocusOnTab: true
            Keys.onPressed: event => {
                if (event.key === Qt.Key_Escape) {
                    event.accepted = true
                    dialog.main_window.cancel_settings_delete()
                } else if (event.key === Qt.Key_Tab || event.key === Qt.Key_Backtab) {
                    event.accepted = true
                    dialog.toggle_focus()
                }
            }

            ColumnLayout {
                id: content
                x: 20
                y: 20
                width: card.width - 40
                spacing: 20

                Text {
                    objectName: "settings_delete_title"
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
                    objectName: "settings_delete_message"
                    Layout.fillWidth: true
                    text: (dialog.for_command ? "コマンド" : "マクロ") + "「" + dialog.main_window.settings_delete_name
                          + "」を削除してもよろしいですか？"
                    textFormat: Text.PlainText
                    wrapMode: Text.WordWrap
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
                        objectName: "settings-delete-confirm"
                        text: "はい"
                        primary: true
                        takes_tab: true
                        onTab_pressed: dialog.toggle_focus()
                        onClicked: dialog.confirm()
                    }
                    AppButton {
                        id: cancel_button
                        objectName: "settings-delete-cancel"
                        text: "いいえ"
                        takes_tab: true
                        onTab_pressed: dialog.toggle_focus()
                        onClicked: dialog.main_window.cancel_settings_delete()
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
