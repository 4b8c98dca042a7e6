import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Rararodar.Ui
import "../controls"

// The previewed text at full size: the JSON tree above, the Markdown blocks below, each only while it has
// rows. The mode (title and ids) follows the JSON rows alone.
Rectangle {
    id: dialog
    readonly property var main_window: Window.window
    readonly property bool connected: main_window !== null && main_window !== undefined
    // The rows are the home page's; the dialog reaches them through the window.
    readonly property HomePageProperties home: connected ? main_window.home_page : null
    readonly property int json_row_count: home && home.json_tree_rows ? home.json_tree_rows.count : 0
    readonly property int markdown_block_count: home && home.markdown_blocks ? home.markdown_blocks.count : 0
    readonly property bool json_mode: json_row_count > 0
    readonly property bool dark: connected && main_window.ui_palette ? main_window.ui_palette.palette_dark : false

    objectName: json_mode ? "clipboard-json-tree-dialog" : "clipboard-markdown-dialog"
    color: dark ? "#2B2B2B" : "#FFFFFF"
    border.width: 1
    border.color: dark ? "#14FFFFFF" : "#73000000"
    radius: 6
    Accessible.role: Accessible.Grouping
    Accessible.name: json_mode ? "JSON tree preview" : "Markdown preview"

    component JsonTreeList: ListView {
        objectName: "clipboard-json-tree"
        Accessible.role: Accessible.List
        Accessible.name: "JSON values"
        clip: true
        interactive: false
        boundsBehavior: Flickable.StopAtBounds
        model: dialog.home ? dialog.home.json_tree_rows : null
        delegate: Component { JsonTreeRow { width: ListView.view.width } }
        ScrollBar.vertical: OverflowScrollBar {}
        WheelHandler { onWheel: (event) => parent.flick(0, event.angleDelta.y * 8) }
    }
    component MarkdownBlockList: ListView {
        objectName: "clipboard-markdown-blocks"
        Accessible.role: Accessible.List
        Accessible.name: "Markdown blocks"
        clip: true
        interactive: false
        boundsBehavior: Flickable.StopAtBounds
        model: dialog.home ? dialog.home.markdown_blocks : null
        delegate: Component { MarkdownBlockRow { width: ListView.view.width } }
        ScrollBar.vertical: OverflowScrollBar {}
        WheelHandler { onWheel: (event) => parent.flick(0, event.angleDelta.y * 8) }
    }

    ColumnLayout {
        objectName: "preview_content_column"
        anchors.fill: parent
        anchors.margins: 14
        spacing: 8

        RowLayout {
            objectName: "preview_header"
            Layout.fillWidth: true
            Layout.margins: 8
            spacing: 8
            Text {
                objectName: "preview_title"
                text: dialog.json_mode ? "JSONプレビュー" : "Markdownプレビュー"
                textFormat: Text.PlainText
                font.pixelSize: 20
                font.weight: 600
                color: dialog.dark ? "#FFFFFF" : "#E6000000"
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignLeft | Qt.AlignTop
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            AppButton {
                objectName: dialog.json_mode ? "clipboard-json-tree-close" : "clipboard-markdown-close"
                text: "閉じる"
                onClicked: if (dialog.home) dialog.home.json_markdown_preview_visible = false
            }
        }
        Loader {
            objectName: "json_body_slot"
            active: dialog.json_row_count > 0
            visible: active
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 50
            sourceComponent: JsonTreeList {}
        }
        Loader {
            objectName: "markdown_body_slot"
            active: dialog.markdown_block_count > 0
            visible: active
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 50
            sourceComponent: MarkdownBlockList {}
        }
    }
}
