import QtQuick
import QtQuick.Layouts
import Rararodar.Ui
import ".."

// One Markdown block as one line of styled runs, with the glyph of its kind in front.
Rectangle {
    id: row
    required property string kind
    required property var runs
    required property int index

    readonly property MainWindow main_window: Window.window as MainWindow
    readonly property var palette_record: main_window && main_window.ui_palette ? main_window.ui_palette : null
    readonly property bool dark: palette_record.palette_dark
    readonly property color accent: palette_record.palette_accent
    readonly property color foreground: palette_record.palette_text
    readonly property color background: palette_record.palette_inset
    readonly property string content_font: main_window && main_window.content_font_family !== undefined
                                           ? main_window.content_font_family : ""
    readonly property bool heading: kind === "heading1" || kind === "heading2"
    readonly property int run_font_size: kind === "heading1" ? 24 : kind === "heading2" ? 20 : 14
    readonly property real left_padding: kind === "quote" ? 12 : 4
    readonly property int run_count: runs ? runs.length : 0

    objectName: "clipboard-markdown-block-" + index
    height: kind === "heading1" ? 42 : kind === "heading2" ? 36 : kind === "code-block" ? 34 : 30
    color: kind === "code-block" ? background : "transparent"
    radius: kind === "code-block" ? 4 : 0
    implicitWidth: cells.implicitWidth + left_padding + 8
    Accessible.role: Accessible.ListItem
    Accessible.name: run_count > 0 ? runs.map(styled => styled.text).join("") : "Blank line"

    component MarkdownPrefix: Text {
        textFormat: Text.PlainText
        font.pixelSize: 16
        color: row.accent
        Layout.alignment: Qt.AlignLeft | Qt.AlignTop
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    component MarkdownBulletPrefix: MarkdownPrefix { text: "• " }
    component MarkdownBullet2Prefix: MarkdownPrefix { text: "    ◦ " }
    component MarkdownBullet3Prefix: MarkdownPrefix { text: "        ▪ " }
    component MarkdownTableRowPrefix: MarkdownPrefix { text: "│ " }
    component MarkdownPromptPrefix: MarkdownPrefix { text: "❯ " }

    component MarkdownStyledRun: Text {
        objectName: "markdown_run"
        required property var modelData
        readonly property string style: modelData.style
        text: modelData.text
        textFormat: Text.PlainText
        wrapMode: Text.NoWrap
        font.family: row.content_font
        font.pixelSize: row.run_font_size
        font.weight: row.heading || style === "bold" ? 700 : 400
        font.italic: style === "italic"
        color: style === "link" ? row.accent : row.foreground
        Layout.alignment: Qt.AlignLeft | Qt.AlignTop
        Layout.preferredHeight: row.height - 16
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    RowLayout {
        id: cells
        x: row.left_padding
        y: 8
        height: row.height - 16
        spacing: 0
        Loader {
            objectName: "markdown_prefix"
            active: row.kind === "bullet" || row.kind === "bullet-2" || row.kind === "bullet-3"
                    || row.kind === "table-row" || row.kind === "quote"
            visible: active
            sourceComponent: row.kind === "bullet" ? bullet : row.kind === "bullet-2" ? bullet_2
                           : row.kind === "bullet-3" ? bullet_3 : row.kind === "table-row" ? table_row : prompt
            Layout.alignment: Qt.AlignLeft | Qt.AlignTop
        }
        Repeater {
            model: row.runs
            delegate: Component { MarkdownStyledRun {} }
        }
    }
    Component { id: bullet; MarkdownBulletPrefix {} }
    Component { id: bullet_2; MarkdownBullet2Prefix {} }
    Component { id: bullet_3; MarkdownBullet3Prefix {} }
    Component { id: table_row; MarkdownTableRowPrefix {} }
    Component { id: prompt; MarkdownPromptPrefix {} }
}
