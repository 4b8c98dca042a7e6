import QtQuick
import QtQuick.Controls
import "../controls"
import ".."

// The about page: the program's name and version, the way to the licence notices, and the notices
// themselves while they are requested.
Item {
    id: about
    objectName: "about_page"
    required property MainWindow main_window
    readonly property real layout_minimum_height: 0
    readonly property real layout_stretch: 1
    readonly property color foreground: main_window.ui_palette.palette_text

    Column {
        id: heading
        x: 0
        y: 8
        width: parent.width
        spacing: 8
        Text {
            text: "Rararodar"
            font.pixelSize: 22
            font.weight: Font.DemiBold
            color: about.foreground
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            objectName: "about-version"
            text: about.main_window.version_text
            color: about.foreground
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        AppButton {
            objectName: "about-licenses"
            text: "ライセンス情報を表示"
            enabled: !about.main_window.modal_overlay_open
            onClicked: about.main_window.show_license_requested()
        }
    }

    Loader {
        objectName: "about_license_view_slot"
        x: 0
        y: heading.y + heading.height + 12
        width: parent.width
        height: Math.max(parent.height - y, 0)
        active: about.main_window.license_dialog_visible
        sourceComponent: ScrollView {
            objectName: "about-license-text"
            // The text wraps, so it never scrolls sideways; a horizontal bar, unseen, would still take the clicks
            // on the strip along the view's lower edge.
            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
            // The vertical bar is there only while the content runs past the view: unseen, it would take the clicks
            // on the strip along the right edge.
            ScrollBar.vertical.visible: ScrollBar.vertical.size < 1
            AppTextArea {
                objectName: "about-license-body"
                readOnly: true
                wrapMode: TextEdit.Wrap
                // The program's own notices, written as Markdown: shown rendered.
                textFormat: TextEdit.MarkdownText
                text: about.main_window.license_text
                color: about.foreground
                background: null
                Accessible.name: "ライセンス情報"
            }
        }
    }
}
