import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Rararodar.Ui
import "../controls"

// The host API reference over the macro editor. A click outside the card, "×", "閉じる" and Esc all
// close it the same way: the flag goes false and the editor is asked to take the focus back.
Item {
    id: dialog
    property var main_window: null
    property MacroEditorPageProperties page: null
    readonly property bool window_alive: main_window !== null && page !== null
    readonly property bool dark: window_alive && main_window.ui_palette.palette_color_scheme === 1
    readonly property color foreground: window_alive ? main_window.ui_palette.palette_text : "#E6000000"
    readonly property real card_width: Math.min(width - 32, 960)
    readonly property real card_height: height - 32

    function close_requested() {
        if (!window_alive)
            return
        page.host_api_dialog_visible = false
        page.host_api_button_focus_request = true
    }
    // Tab and Shift+Tab alternate between the two close buttons.
    function toggle_focus() {
        if (footer_close.focused)
            header_close.take_focus()
        else
            footer_close.take_focus()
    }

    Rectangle {
        anchors.fill: parent
        color: "#66000000"
    }
    MouseArea {
        objectName: "macro_host_api_backdrop"
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        onClicked: dialog.close_requested()
        onWheel: (wheel) => wheel.accepted = true
    }

    Rectangle {
        id: card
        objectName: "macro-host-api-dialog"
        x: (dialog.width - dialog.card_width) / 2
        y: 16
        width: dialog.card_width
        height: dialog.card_height
        radius: 8
        border.width: 1
        color: dialog.dark ? "#2B2B2B" : "#FFFFFF"
        border.color: dialog.dark ? "#555555" : "#C8C8C8"
        Accessible.role: Accessible.Grouping
        Accessible.name: "Host API リファレンス"

        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            onPressed: key_scope.forceActiveFocus()
        }

        FocusScope {
            id: key_scope
            objectName: "macro_host_api_key_scope"
            anchors.fill: parent
            focus: true
            activeFocusOnTab: true
            Keys.onPressed: (event) => {
                if (event.key === Qt.Key_Escape) {
                    dialog.close_requested()
                    event.accepted = true
                } else if (event.key === Qt.Key_Tab || event.key === Qt.Key_Backtab) {
                    dialog.toggle_focus()
                    event.accepted = true
                } else if (scroll.scroll_by_key(event.key)) {
                    event.accepted = true
                }
            }

            ColumnLayout {
                x: 16
                y: 16
                width: card.width - 32
                height: card.height - 32
                spacing: 12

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
                        takes_tab: true
                        onTab_pressed: dialog.toggle_focus()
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

                    function scroll_to(y) {
                        contentY = Math.max(0, Math.min(Math.max(0, contentHeight - height), y))
                    }
                    // Whether `key` scrolled the reference.
                    function scroll_by_key(key) {
                        switch (key) {
                        case Qt.Key_Up: scroll_to(contentY - 40); return true
                        case Qt.Key_Down: scroll_to(contentY + 40); return true
                        case Qt.Key_PageUp: scroll_to(contentY - height * 0.9); return true
                        case Qt.Key_PageDown: scroll_to(contentY + height * 0.9); return true
                        case Qt.Key_Home: scroll_to(0); return true
                        case Qt.Key_End: scroll_to(contentHeight); return true
                        }
                        return false
                    }
                    WheelHandler {
                        target: null
                        onWheel: (event) => scroll.scroll_to(scroll.contentY - event.angleDelta.y / 120 * 60)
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
                        takes_tab: true
                        onTab_pressed: dialog.toggle_focus()
                        onClicked: dialog.close_requested()
                    }
                }
            }
        }
    }

    FocusOnOpenTimer { target: footer_close }
}
