import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import Rararodar.Ui
import "../controls"

// The window through which a running macro asks the user something: one window per request, filled,
// shown and closed by the logic. It only shows the request, keeps the focus among its buttons and
// reports the answer: 0 OK, 1 cancel (also Esc and closing the frame), 2 stop the macro.
Window {
    id: root
    objectName: "macro_message_window"
    title: "Rararodar Macro Message"
    width: 560
    height: 360
    minimumWidth: 480
    minimumHeight: 300
    visible: false
    color: ui_palette.palette_inset

    required property UiPalette ui_palette
    property string macro_message_title: ""
    property string macro_message_text: ""
    property bool macro_message_ok_cancel: false
    property string content_font_family: "Cascadia Mono"
    signal macro_message_answered(int answer)
    // Raised when the window system asks to close the window; the logic answers cancel and closes it
    // at its next refresh, so the window itself stays shown.
    signal close_requested()

    function focus_default_button(): void {
        if (macro_message_ok_cancel)
            cancel_button.take_focus()
        else
            ok_button.take_focus()
    }
    function step_forward(): void {
        if (abort_button.focused && macro_message_ok_cancel)
            cancel_button.take_focus()
        else if (!cancel_button.focused && !abort_button.focused)
            abort_button.take_focus()
        else
            ok_button.take_focus()
    }
    function step_backward(): void {
        if (ok_button.focused && macro_message_ok_cancel)
            cancel_button.take_focus()
        else if (!cancel_button.focused && !ok_button.focused)
            ok_button.take_focus()
        else
            abort_button.take_focus()
    }

    onClosing: (close) => {
        close.accepted = false
        close_requested()
    }

    FocusScope {
        id: key_scope
        objectName: "macro_message_key_scope"
        anchors.fill: parent
        focus: true
        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_Escape) {
                root.macro_message_answered(1)
                event.accepted = true
            } else if (event.key === Qt.Key_Backtab || (event.key === Qt.Key_Tab && (event.modifiers & Qt.ShiftModifier))) {
                root.step_backward()
                event.accepted = true
            } else if (event.key === Qt.Key_Tab) {
                root.step_forward()
                event.accepted = true
            }
        }
        MouseArea {
            anchors.fill: parent
            onPressed: key_scope.forceActiveFocus()
        }

        ColumnLayout {
            x: 16
            y: 16
            width: parent.width - 32
            height: parent.height - 32
            spacing: 12

            Text {
                objectName: "macro-message-origin"
                text: "Rararodar マクロからのメッセージ"
                textFormat: Text.PlainText
                font.family: root.content_font_family
                color: root.ui_palette.palette_text
                Layout.fillWidth: true
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Text {
                objectName: "macro-message-title"
                text: root.macro_message_title
                textFormat: Text.PlainText
                font.family: root.content_font_family
                elide: Text.ElideNone
                clip: true
                font.pixelSize: 20
                font.weight: 600
                color: root.ui_palette.palette_text
                Layout.fillWidth: true
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            ScrollView {
                Layout.fillWidth: true
                Layout.fillHeight: true
                // The text wraps, so it never scrolls sideways; a horizontal bar, unseen, would still take the clicks
                // on the strip along the view's lower edge.
                ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
                // The vertical bar is there only while the content runs past the view: unseen, it would take the clicks
                // on the strip along the right edge.
                ScrollBar.vertical.visible: ScrollBar.vertical.size < 1
                AppTextArea {
                    id: body
                    objectName: "macro-message-body"
                    text: root.macro_message_text
                    font.family: root.content_font_family
                    color: root.ui_palette.palette_text
                    background: Rectangle {
                        color: "transparent"
                        border.width: 1
                        border.color: root.ui_palette.palette_border
                    }
                    readOnly: true
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.Wrap
                    selectByMouse: true
                    Keys.onPressed: (event) => {
                        // Esc and Tab belong to the window's key handling, not to the text.
                        if (event.key === Qt.Key_Escape || event.key === Qt.Key_Tab || event.key === Qt.Key_Backtab)
                            event.accepted = false
                    }
                    Accessible.role: Accessible.EditableText
                    Accessible.name: text
                    Accessible.readOnly: true
                    Accessible.onNameChanged: AccessibleAnnouncer.name_changed(this)
                }
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.margins: 8
                spacing: 8
                AppButton {
                    id: abort_button
                    objectName: "macro-message-abort"
                    text: "マクロを中止"
                    takes_tab: true
                    onTab_pressed: (backward) => backward ? root.step_backward() : root.step_forward()
                    onClicked: root.macro_message_answered(2)
                }
                Item { Layout.fillWidth: true }
                // Hidden by clipping, so the row keeps its layout in both button sets.
                Item {
                    implicitWidth: cancel_button.implicitWidth
                    implicitHeight: cancel_button.implicitHeight
                    Layout.minimumWidth: cancel_button.minimum_width
                    clip: true
                    AppButton {
                        id: cancel_button
                        objectName: "macro-message-cancel"
                        text: "キャンセル"
                        width: root.macro_message_ok_cancel ? parent.width : 0
                        height: parent.height
                        visible: root.macro_message_ok_cancel
                        primary: root.macro_message_ok_cancel
                        takes_tab: true
                        onTab_pressed: (backward) => backward ? root.step_backward() : root.step_forward()
                        onClicked: root.macro_message_answered(1)
                    }
                }
                AppButton {
                    id: ok_button
                    objectName: "macro-message-ok"
                    text: "OK"
                    primary: !root.macro_message_ok_cancel
                    takes_tab: true
                    onTab_pressed: (backward) => backward ? root.step_backward() : root.step_forward()
                    onClicked: root.macro_message_answered(0)
                }
            }
        }
    }
}
