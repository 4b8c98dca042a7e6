import QtQuick
import QtQuick.Layouts
import Rararodar.Ui
import "../controls"

// The other ways to look at the shown content: a browser preview of HTML, the rich preview of text and
// the JSON and Markdown preview dialog. Each button exists only while it applies.
Item {
    id: bar
    property HomePageBase page: null
    readonly property HomePageProperties page_model: page ? page.page : null
    readonly property bool connected: page_model !== null
    readonly property string shown_format: connected ? page_model.preview_format : ""
    readonly property bool rich_available: connected && page_model.rich_preview_available
    readonly property bool rich_enabled: connected && page_model.rich_preview_enabled
    readonly property int json_row_count: connected && page_model.json_tree_rows ? page_model.json_tree_rows.count : 0
    readonly property int markdown_block_count: connected && page_model.markdown_blocks ? page_model.markdown_blocks.count : 0

    implicitHeight: buttons.implicitHeight + 16

    component HtmlRichPreviewButton: AppButton {
        objectName: "clipboard-html-rich-preview"
        text: "リッチプレビュー"
        onClicked: if (bar.connected) bar.page_model.raise_run_transformation_requested("html.browser.preview", "", true)
    }
    component TextRichPreviewToggle: AppButton {
        objectName: "clipboard-text-rich-toggle"
        text: bar.rich_enabled ? "テキスト" : "プレビュー"
        primary: bar.rich_enabled
        onClicked: if (bar.connected) bar.page_model.raise_rich_preview_toggled(!bar.rich_enabled)
    }
    component JsonTreeOpenButton: AppButton {
        objectName: "clipboard-json-tree-open"
        text: "JSONツリー"
        onClicked: if (bar.connected) bar.page_model.json_markdown_preview_visible = true
    }
    component MarkdownDetailOpenButton: AppButton {
        objectName: "clipboard-markdown-open"
        text: "Markdown詳細"
        onClicked: if (bar.connected) bar.page_model.json_markdown_preview_visible = true
    }

    ColumnLayout {
        id: buttons
        objectName: "preview_mode_buttons"
        x: 8
        y: 8
        width: bar.width - 16
        spacing: 4
        Loader {
            active: bar.shown_format === "html"
            visible: active
            Layout.fillWidth: true
            Layout.preferredHeight: item ? (item as AppButton).minimum_height : 0
            sourceComponent: HtmlRichPreviewButton {}
        }
        Loader {
            active: bar.shown_format === "text" && bar.rich_available
            visible: active
            Layout.fillWidth: true
            Layout.preferredHeight: item ? (item as AppButton).minimum_height : 0
            sourceComponent: TextRichPreviewToggle {}
        }
        Loader {
            active: bar.shown_format === "text" && bar.rich_enabled && bar.json_row_count > 0
            visible: active
            Layout.fillWidth: true
            Layout.preferredHeight: item ? (item as AppButton).minimum_height : 0
            sourceComponent: JsonTreeOpenButton {}
        }
        Loader {
            active: bar.shown_format === "text" && bar.rich_enabled && bar.markdown_block_count > 0
            visible: active
            Layout.fillWidth: true
            Layout.preferredHeight: item ? (item as AppButton).minimum_height : 0
            sourceComponent: MarkdownDetailOpenButton {}
        }
    }
}
