import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Rararodar.Ui
import "../controls"
import "../controls/ScrollKeys.js" as ScrollKeys
import "../dialogs"

// The host API reference over the macro editor. A click outside the card, "×", "閉じる" and Esc all
// close it the same way: the flag goes false and the editor is asked to take the focus back.
ModalFrame {
    id: dialog
    property MacroEditorPageProperties page: null
    readonly property bool window_alive: main_window !== null && page !== null

    card_name: "macro-host-api-dialog"
    card_label: "Host API リファレンス"
    card_width: Math.min(width - 32, 960)
    card_height: height - 32
    card_y: 16
    first_focus: footer_close
    onCancelled: close_requested()
    onBackdrop_pressed: close_requested()

    function close_requested(): void {
        if (!window_alive)
            return
        page.host_api_dialog_visible = false
        page.host_api_button_focus_request = true
    }

    ColumnLayout {
        x: 16
        y: 16
        width: dialog.card_width - 32
        height: dialog.card_height - 32
        spacing: 12
        // The keys the buttons leave scroll the reference.
        Keys.onPressed: (event) => event.accepted = ScrollKeys.scroll_by_key(scroll, event.key)

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Text {
                text: "Host API リファレンス"
                textFormat: Text.PlainText
                font.pixelSize: 20
                font.weight: 600
                color: dialog.foreground
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Item { Layout.fillWidth: true }
            AppButton {
                id: header_close
                objectName: "macro-host-api-header-close"
                text: "×"
                accessible_label: "閉じる"
                onClicked: dialog.close_requested()
            }
        }
        Text {
            Layout.fillWidth: true
            text: "JavaScript マクロで使える host API の一覧です。アプリ同梱のリファレンスを表示しています。"
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: dialog.foreground
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        // The reference scrolls by the wheel, the scroll bar and the keys (arrows, Page Up and Down,
        // Home and End), not by dragging the text.
        Flickable {
            id: scroll
            objectName: "macro-host-api-scroll"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 50
            clip: true
            interactive: false
            boundsBehavior: Flickable.StopAtBounds
            contentWidth: width
            contentHeight: reference.implicitHeight
            // Always drawn while there is more to see: a bar that shows only while it moves tells
            // nothing of how long the reference is.
            ScrollBar.vertical: ScrollBar {
                objectName: "macro_host_api_scroll_bar"
                policy: scroll.contentHeight > scroll.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
            }
            Accessible.role: Accessible.Grouping

            WheelHandler {
                target: null
                onWheel: (event) => ScrollKeys.scroll_to(scroll, scroll.contentY - event.angleDelta.y / 120 * 60)
            }

            HostApiReferencePage {
                id: reference
                width: scroll.width
                height: implicitHeight
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Item { Layout.fillWidth: true }
            AppButton {
                id: footer_close
                objectName: "macro-host-api-close"
                text: "閉じる"
                onClicked: dialog.close_requested()
            }
        }
    }
}
