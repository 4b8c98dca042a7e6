import QtQuick
import Rararodar.Ui

// A bar filled with the colour found in the clipboard text, drawn as given.
Rectangle {
    property HomePageProperties page_model: null

    objectName: "clipboard-color-swatch"
    color: page_model ? page_model.preview_color : "transparent"
    border.width: 1
    border.color: WindowPalette.of(Window.window).palette_subtle_border
    radius: 4
    Accessible.role: Accessible.Graphic
    Accessible.name: "Color swatch " + (page_model ? page_model.preview_text : "")
}
