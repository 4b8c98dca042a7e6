import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Rararodar.Ui
import "../controls"

// Asks for the value of a snippet's input placeholder; OK repeats the waiting copy with it.
Rectangle {
    id: backdrop
    objectName: "snippet_input_backdrop"
    required property SnippetsPageProperties page
    property var main_window: null
    readonly property bool window_alive: main_window !== null
    readonly property bool dark: window_alive && main_window.ui_palette.palette_color_scheme === 1
    readonly property color foreground: window_alive ? main_window.ui_palette.palette_text : "#E6000000"
    readonly property real panel_width: Math.min(width - 32, 420)

    color: "#66000000"

    function cancel() {
        if (!window_alive)
            return
        page.snippet_input_dialog_visible = false
        page.snippet_input_snippet_id = ""
        page.snippet_input_value = ""
    }
    function accept() {
        if (!window_alive)
            return
        page.snippet_input_dialog_visible = false
        page.snippet_input_submitted = true
        page.raise_copy_snippet_requested(page.snippet_input_snippet_id, page.snippet_input_paste)
    }

    MouseArea {
        objectName: "snippet_input_click_catcher"
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onWheel: (wheel) => wheel.accepted = true
    }

    Rectangle {
        id: panel
        objectName: "snippet-input-dialog"
        x: (backdrop.width - backdrop.panel_width) * 0.5
        y: (backdrop.height - 210) * 0.5
        width: backdrop.panel_width
        height: 210
        color: backdrop.dark ? "#2B2B2B" : "#FFFFFF"
        border.width: 1
        border.color: backdrop.dark ? "#555555" : "#C8C8C8"
        radius: 8
        Accessible.role: Accessible.Grouping
        Accessible.name: "スニペット入力"

        FocusScope {
            objectName: "snippet_input_key_scope"
            anchors.fill: parent
            focus: true
            // Return from the value field (which lets it through) confirms as OK does; were it let on, the
            // page behind would take it for its own Return on the selected snippet.
            Keys.onPressed: (event) => {
                const key = KeyLayer.normalize(event.key, event.modifiers, event.text, event.isAutoRepeat)
                if (key.text === "\u001b") {
                    backdrop.cancel()
                    event.accepted = true
                } else if (key.text === KeyLayer.enter) {
                    backdrop.accept()
                    event.accepted = true
                }
            }

            ColumnLayout {
                x: 22
                y: 22
                width: panel.width - 44
                height: 210 - 44
                spacing: 12
                Text {
                    text: "スニペット入力"
                    textFormat: Text.PlainText
                    font.pixelSize: 20
                    font.weight: 600
                    color: backdrop.foreground
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Text {
                    objectName: "snippet-input-label"
                    text: backdrop.window_alive ? backdrop.page.snippet_input_prompt : ""
                    textFormat: Text.PlainText
                    color: backdrop.foreground
                    Layout.fillWidth: true
                    elide: Text.ElideRight
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                AppTextField {
                    id: value_field
                    objectName: "snippet-input-value"
                    Layout.fillWidth: true
                    Layout.minimumHeight: 32
                    text: backdrop.window_alive ? backdrop.page.snippet_input_value : ""
                    onTextEdited: if (backdrop.window_alive) backdrop.page.snippet_input_value = text
                    Accessible.name: backdrop.window_alive ? backdrop.page.snippet_input_prompt : ""
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    Item { Layout.fillWidth: true }
                    AppButton {
                        objectName: "snippet-input-accept"
                        text: "OK"
                        primary: true
                        Layout.preferredWidth: 100
                        Layout.maximumWidth: 100
                        onClicked: backdrop.accept()
                    }
                    AppButton {
                        objectName: "snippet-input-cancel"
                        text: "キャンセル"
                        Layout.preferredWidth: 100
                        Layout.maximumWidth: 100
                        Layout.rightMargin: 8
                        onClicked: backdrop.cancel()
                    }
                }
            }
        }
    }

    FocusOnOpenTimer { target: value_field }
}
