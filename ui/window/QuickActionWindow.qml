import QtQuick
import QtQuick.Window
import Rararodar.Ui
import "../controls"

// The small card shown next to the pointer after a copy elsewhere. It only displays and reports: the
// logic writes its content, then sizes, places, shows and hides it. The flags keep the window manager
// from ever giving it the focus, so the program the user types in keeps it.
Window {
    id: root
    objectName: "quick_action_window"
    title: "Rararodar Quick Action"
    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint | Qt.WindowDoesNotAcceptFocus
    color: "transparent"
    width: 180
    height: 72
    visible: false

    required property UiPalette ui_palette
    readonly property QuickActionWindowProperties interface_object: QuickActionWindowProperties {}

    property string quick_action_kind_text: "TEXT"
    property string quick_action_preview_text: "クリップボードのプレビュー"
    property bool quick_action_has_image: false
    property var quick_action_preview_image
    property string content_font_family: "Cascadia Mono"

    readonly property bool dark: ui_palette.palette_color_scheme === 1

    // Bound to the window, whatever size the settings give it, so no part of the window is left
    // transparent yet taking clicks, and nothing is clipped.
    Rectangle {
        id: card
        objectName: "quick-action-widget"
        anchors.fill: parent
        radius: 12
        color: root.ui_palette.palette_surface
        border.width: 1
        border.color: root.ui_palette.palette_frame
        Accessible.role: Accessible.Grouping
        Accessible.name: "Rararodar Quick Action, " + root.quick_action_kind_text + ", " + root.quick_action_preview_text

        Rectangle {
            id: preview_area
            x: 10
            y: 10
            width: Math.max(0, card.width - 20)
            height: Math.max(0, card.height - 20)
            radius: 8
            color: root.ui_palette.palette_window

            Loader {
                anchors.fill: parent
                sourceComponent: root.quick_action_has_image ? image_part : content_part
            }
        }

        Item {
            anchors.fill: parent
            opacity: 0.01
            AppButton {
                objectName: "quick-action-open"
                anchors.fill: parent
                text: "開く"
                accessible_label: "Open Rararodar Home"
                onClicked: root.interface_object.raise_open_main_window_requested()
            }
        }

        // Above everything: a left click anywhere opens the main window, a right release dismisses.
        MouseArea {
            objectName: "quick-action-pointer"
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            hoverEnabled: false
            onClicked: mouse => {
                if (mouse.button === Qt.LeftButton)
                    root.interface_object.raise_open_main_window_requested()
            }
            onReleased: mouse => {
                if (mouse.button === Qt.RightButton)
                    root.interface_object.raise_dismiss_requested()
            }
        }
    }

    Component {
        id: image_part
        Item {
            ImageView {
                objectName: "quick-action-image"
                image: root.quick_action_preview_image
                width: Math.max(0, implicitWidth)
                height: Math.max(0, implicitHeight)
                x: (parent.width - width) * 0.5
                y: (parent.height - height) * 0.5
                Accessible.role: Accessible.Graphic
            }
        }
    }

    Component {
        id: content_part
        Item {
            Column {
                x: 8
                y: 8
                width: parent.width - 16
                height: parent.height - 16
                spacing: 3
                Text {
                    id: kind_label
                    objectName: "quick-action-kind"
                    width: parent.width
                    text: root.quick_action_kind_text
                    textFormat: Text.PlainText
                    font.family: root.content_font_family
                    font.pixelSize: 10
                    font.weight: Font.Bold
                    color: root.ui_palette.palette_accent
                    wrapMode: Text.NoWrap
                    Accessible.role: Accessible.StaticText
                    Accessible.name: root.quick_action_kind_text
                }
                Text {
                    objectName: "quick-action-preview"
                    width: parent.width
                    height: Math.max(0, parent.height - kind_label.height - parent.spacing)
                    text: root.quick_action_preview_text
                    textFormat: Text.PlainText
                    font.family: root.content_font_family
                    color: root.ui_palette.palette_text
                    wrapMode: Text.WordWrap
                    elide: Text.ElideRight
                    Accessible.role: Accessible.StaticText
                    Accessible.name: root.quick_action_preview_text
                }
            }
        }
    }
}
