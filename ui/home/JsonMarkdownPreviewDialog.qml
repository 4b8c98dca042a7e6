import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Rararodar.Ui
import "../controls"
import "../dialogs"

// The previewed text at full size on the modal frame: the JSON tree above, the Markdown blocks below, each
// only while it has rows. The mode (title and ids) follows the JSON rows alone. The card covers the page area
// less 40 on every side; Escape closes it like "閉じる".
ModalFrame {
    id: dialog
    readonly property HomePageProperties home: main_window.home_page
    readonly property int json_row_count: home && home.json_tree_rows ? home.json_tree_rows.count : 0
    readonly property int markdown_block_count: home && home.markdown_blocks ? home.markdown_blocks.count : 0
    readonly property bool json_mode: json_row_count > 0

    card_name: json_mode ? "clipboard-json-tree-dialog" : "clipboard-markdown-dialog"
    card_label: json_mode ? "JSON tree preview" : "Markdown preview"
    card_x: (main_window.compact_navigation ? 0 : 100) + 40
    card_y: 24 + 40
    card_width: main_window.page_area_width - 80
    card_height: main_window.height - 24 - 80
    card_radius: 6
    // Drawn over the page as a card, without dimming it; it still keeps the pointer and the keys.
    backdrop_shown: false
    card_border: main_window.ui_palette.palette_subtle_border
    first_focus: close_button
    onCancelled: close()

    function close(): void {
        home.json_markdown_preview_visible = false
    }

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
        x: 14
        y: 14
        width: dialog.card_width - 28
        height: dialog.card_height - 28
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
                color: dialog.foreground
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignLeft | Qt.AlignTop
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            AppButton {
                id: close_button
                objectName: dialog.json_mode ? "clipboard-json-tree-close" : "clipboard-markdown-close"
                text: "閉じる"
                onClicked: dialog.close()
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
