import QtQuick

// A bar filled with the colour found in the clipboard text, drawn as given.
Rectangle {
    property var page: null
    readonly property var main_window: page ? page.main_window : null

    objectName: "clipboard-color-swatch"
    color: main_window ? main_window.preview_color : "transparent"
    border.width: 1
    border.color: page ? page.muted_foreground : "#73000000"
    radius: 4
    Accessible.role: Accessible.Graphic
    Accessible.name: "Color swatch " + (main_window ? main_window.preview_text : "")
}
