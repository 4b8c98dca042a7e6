import QtQuick
import QtQuick.Controls
import "../controls"
import Rararodar.Ui
import ".."

// The shown clipboard text, HTML source or file list: read-only, word-wrapped, scrollable.
ScrollView {
    id: preview
    property HomePageBase page: null
    readonly property MainWindow main_window: page ? page.main_window : null
    readonly property string preview_text: page && page.page ? page.page.preview_text : ""

    objectName: "clipboard-preview-scroll"
    ScrollBar.vertical.policy: ScrollBar.AsNeeded
    // The text wraps, so it never scrolls sideways; a horizontal bar, unseen, would still take the clicks
    // on the strip along the view's lower edge.
    ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
    // The vertical bar is there only while the content runs past the view: unseen, it would take the clicks
    // on the strip along the right edge.
    ScrollBar.vertical.visible: ScrollBar.vertical.size < 1

    AppTextArea {
        objectName: "clipboard-preview"
        text: preview.preview_text
        textFormat: TextEdit.PlainText
        color: WindowPalette.of(Window.window).palette_text
        readOnly: true
        wrapMode: TextEdit.Wrap
        selectByMouse: true
        placeholderText: ""
        Accessible.role: Accessible.EditableText
        Accessible.name: preview.preview_text
        Accessible.readOnly: true
    }
}
