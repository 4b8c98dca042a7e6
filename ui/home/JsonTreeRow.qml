import QtQuick
import Rararodar.Ui
import "../controls"
import ".."

// One line of the JSON tree: indentation by depth, the toggle (or a spacer of its width), the coloured text.
// What it shows follows from its record alone; a toggle only asks the logic to rebuild the rows.
Item {
    id: row
    required property string path
    required property string text
    required property string kind
    required property int depth
    required property bool expandable
    required property bool expanded

    readonly property MainWindow main_window: Window.window as MainWindow
    readonly property var palette_record: main_window && main_window.ui_palette ? main_window.ui_palette : null
    readonly property bool dark: palette_record.palette_dark
    readonly property color accent: palette_record.palette_accent
    readonly property color foreground: palette_record.palette_text
    readonly property string content_font: main_window && main_window.content_font_family !== undefined
                                           ? main_window.content_font_family : ""
    readonly property real indent_width: depth * 16
    readonly property color text_color: kind === "key" ? accent
                                      : kind === "string" ? palette_record.palette_syntax_string
                                      : kind === "number" ? palette_record.palette_syntax_number
                                      : kind === "bool" || kind === "null" ? palette_record.palette_syntax_keyword
                                      : foreground

    objectName: "clipboard-json-row-" + path
    height: 28
    implicitWidth: row_text.x + row_text.implicitWidth + 8
    Accessible.role: Accessible.ListItem
    Accessible.name: text + (expandable ? (expanded ? ", expanded" : ", collapsed") : "")

    component JsonNodeToggle: AppButton {
        objectName: "clipboard-json-toggle-" + row.path
        compact: true
        text: row.expanded ? "▼" : "▶"
        accessible_label: (row.expanded ? "Collapse " : "Expand ") + row.text
        onClicked: if (row.main_window && row.main_window.home_page) row.main_window.home_page.raise_json_node_toggled(row.path)
    }
    component JsonToggleSpacer: Item {}

    Item {
        objectName: "json_indentation"
        x: 8
        y: 8
        width: row.indent_width
        height: 12
    }
    Loader {
        objectName: row.expandable ? "json_toggle_slot" : "json_spacer_slot"
        x: 16 + row.indent_width
        y: 8
        width: 28
        height: 12
        sourceComponent: row.expandable ? toggle_component : spacer_component
    }
    Component { id: toggle_component; JsonNodeToggle { width: 28; height: 12 } }
    Component { id: spacer_component; JsonToggleSpacer { width: 28; height: 12 } }
    Text {
        id: row_text
        objectName: "json_row_text"
        x: 52 + row.indent_width
        y: 8
        height: 12
        text: row.text
        textFormat: Text.PlainText
        wrapMode: Text.NoWrap
        font.family: row.content_font
        color: row.text_color
        Accessible.role: Accessible.StaticText
        Accessible.name: row.text
    }
}
