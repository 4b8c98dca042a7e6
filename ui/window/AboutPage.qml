import QtQuick
import "../controls"
import ".."

// The about page: the program's name and version and the way to the licence notices. The notices are the
// licence dialog's alone: a copy drawn on the page behind it would be a second one for a screen reader.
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

}
