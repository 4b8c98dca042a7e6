import QtQuick
import QtQuick.Controls
import "../controls"

// The licence notices over the window: a read-only text with a close button; Escape closes it too.
Rectangle {
    id: backdrop
    objectName: "license_dialog"
    required property var main_window
    readonly property bool dark: main_window.ui_palette.palette_dark
    anchors.fill: parent
    color: "#66000000"

    function close() {
        main_window.license_dialog_visible = false
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onWheel: wheel => wheel.accepted = true
    }
    Rectangle {
        objectName: "license_dialog_card"
        anchors.centerIn: parent
        width: Math.min(parent.width - 80, 720)
        height: Math.max(parent.height - 80, 120)
        radius: 8
        color: backdrop.dark ? "#2B2B2B" : "#FFFFFF"
        border.color: backdrop.dark ? "#555555" : "#C8C8C8"

        Text {
            id: title
            x: 16
            y: 16
            text: "ライセンス情報"
            font.pixelSize: 18
            font.weight: Font.DemiBold
            color: backdrop.main_window.ui_palette.palette_text
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        ScrollView {
            x: 16
            y: title.y + title.height + 12
            width: parent.width - 32
            height: close_button.y - y - 12
            // The text wraps, so it never scrolls sideways; a horizontal bar, unseen, would still take the clicks
            // on the strip along the view's lower edge.
            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
            // The vertical bar is there only while the content runs past the view: unseen, it would take the clicks
            // on the strip along the right edge.
            ScrollBar.vertical.visible: ScrollBar.vertical.size < 1
            AppTextArea {
                objectName: "license-text"
                readOnly: true
                wrapMode: TextEdit.Wrap
                // The program's own notices, written as Markdown: shown rendered, tables and headings included.
                textFormat: TextEdit.MarkdownText
                text: backdrop.main_window.license_text
                color: backdrop.main_window.ui_palette.palette_text
                background: null
                Accessible.name: "ライセンス情報"
                Keys.onEscapePressed: backdrop.close()
            }
        }
        AppButton {
            id: close_button
            objectName: "license-close"
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 16
            text: "閉じる"
            onClicked: backdrop.close()
            Keys.onEscapePressed: backdrop.close()
        }
    }
    Component.onCompleted: close_button.take_focus()
}
