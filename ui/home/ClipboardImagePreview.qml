import QtQuick
import Rararodar.Ui

// The clipboard image scaled to fit its box, or a message when no preview image could be made.
Rectangle {
    id: box
    property HomePageBase page: null
    readonly property HomePageProperties page_model: page ? page.page : null
    readonly property bool image_available: page_model ? page_model.preview_image_available : false

    objectName: "clipboard-image-preview"
    color: page ? page.control_background : WindowPalette.fallback.palette_control_fill
    border.width: 1
    border.color: page ? page.muted_foreground : WindowPalette.fallback.palette_subtle_border
    radius: 4
    Accessible.role: Accessible.Graphic
    Accessible.name: image_available ? "Clipboard image preview" : "Clipboard image preview unavailable"

    component ClipboardImage: Image {
        objectName: "clipboard_image"
        source: box.page_model ? box.page_model.preview_image_url : ""
        fillMode: Image.PreserveAspectFit
        smooth: true
        cache: false
        Accessible.role: Accessible.Graphic
    }
    component ClipboardImageState: Text {
        objectName: "clipboard_image_state"
        text: "画像を表示できません"
        textFormat: Text.PlainText
        color: box.page ? box.page.foreground : WindowPalette.fallback.palette_text
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    // Inside the 1 px border, so the image never covers it.
    Item {
        objectName: "clipboard_image_clip"
        x: 1
        y: 1
        width: box.width - 2
        height: box.height - 2
        clip: true
        Loader {
            anchors.fill: parent
            active: box.image_available
            sourceComponent: ClipboardImage {}
        }
        Loader {
            anchors.fill: parent
            active: !box.image_available
            sourceComponent: ClipboardImageState {}
        }
    }
}
