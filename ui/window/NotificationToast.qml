import QtQuick
import Rararodar.Ui
import "../controls"
import ".."

// The status message repeated as a notice at the window's bottom right. It only shows: when it appears
// and goes is decided by the window (status text and page reactions, the 6 s timer).
Rectangle {
    id: toast
    required property MainWindow main_window
    readonly property bool dark: main_window.ui_palette.palette_dark
    readonly property rect frame_rect: NavigationRules.toast_frame(
        main_window.width, main_window.height, Math.max(message.implicitHeight, close_button.implicitHeight))

    objectName: "notification_toast"
    x: frame_rect.x
    y: frame_rect.y
    width: frame_rect.width
    height: frame_rect.height
    color: main_window.ui_palette.palette_surface
    border.width: 1
    border.color: main_window.ui_palette.palette_border
    radius: 6

    Text {
        id: message
        objectName: "notification_message"
        x: 12
        y: 12
        width: toast.width - 12 - 8 - 32 - 12
        height: toast.height - 24
        text: toast.main_window.localize_text(toast.main_window.status_text)
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignTop
        color: toast.main_window.ui_palette.palette_text
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    AppButton {
        id: close_button
        objectName: "notification-close"
        x: toast.width - 12 - 32
        y: 12
        width: 32
        height: toast.height - 24
        text: "×"
        accessible_label: "通知を閉じる"
        onClicked: toast.main_window.notification_visible = false
    }
}
