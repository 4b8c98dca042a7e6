import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Rararodar.Ui
import "../controls"
import ".."

// The inline preview of one snippet below the list: its title, a chip per stored format, the body of the
// chosen format and a close button. It writes only snippet_preview_format and snippet_preview_visible.
Rectangle {
    id: card
    objectName: "snippet-preview-dialog"
    required property SnippetsPageProperties page
    property MainWindow main_window: null
    readonly property bool window_alive: main_window !== null
    readonly property bool dark: window_alive && main_window.ui_palette.palette_dark
    readonly property color foreground: (window_alive ? main_window.ui_palette : WindowPalette.fallback).palette_text
    readonly property string format: window_alive ? page.snippet_preview_format : ""
    readonly property string title: window_alive ? page.snippet_preview_title : ""

    // Tall enough for the title, the chips, the 190 px body and the close button.
    implicitHeight: Math.max(320, 20 + preview_title.implicitHeight + 8 + chip_row.implicitHeight + 16 + 8 + 190 + 8
                                  + close_button.implicitHeight)
    color: (window_alive ? main_window.ui_palette : WindowPalette.fallback).palette_surface
    border.width: 1
    border.color: (window_alive ? main_window.ui_palette : WindowPalette.fallback).palette_subtle_border
    radius: 4

    Accessible.role: Accessible.Grouping
    Accessible.name: "Snippet preview " + title

    function close(): void {
        if (window_alive)
            page.snippet_preview_visible = false
    }

    component FormatChip: AppButton {
        property string format_value: ""
        compact: true
        primary: card.format === format_value
        onClicked: if (card.window_alive) card.page.snippet_preview_format = format_value
    }

    component TextBody: ScrollView {
        id: body_view
        property string body_id: ""
        property string body_text: ""
        contentWidth: availableWidth
        // The text wraps, so it never scrolls sideways; a horizontal bar, unseen, would still take the clicks
        // on the strip along the view's lower edge.
        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
        // The vertical bar is there only while the content runs past the view: unseen, it would take the clicks
        // on the strip along the right edge.
        ScrollBar.vertical.visible: ScrollBar.vertical.size < 1
        Layout.fillWidth: true
        Layout.preferredHeight: 190
        Layout.minimumHeight: 190
        Layout.maximumHeight: 190
        AppTextArea {
            objectName: body_view.body_id
            text: body_view.body_text
            readOnly: true
            selectByMouse: true
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.Wrap
            color: card.foreground
            background: Rectangle {
                color: (card.window_alive ? card.main_window.ui_palette : WindowPalette.fallback).palette_window
                border.width: 1
                border.color: (card.window_alive ? card.main_window.ui_palette : WindowPalette.fallback).palette_border
                radius: 4
            }
            Accessible.role: Accessible.EditableText
            Accessible.readOnly: true
        }
    }

    FocusScope {
        objectName: "preview_key_scope"
        anchors.fill: parent
        activeFocusOnTab: true
        Keys.onPressed: (event) => {
            if (event.text === "\u001b" || event.key === Qt.Key_Escape) {
                card.close()
                event.accepted = true
            }
        }

        ColumnLayout {
            id: card_layout
            anchors.fill: parent
            anchors.margins: 10
            spacing: 8

            Text {
                id: preview_title
                objectName: "preview_title"
                text: card.title
                textFormat: Text.PlainText
                font.pixelSize: 18
                font.weight: 600
                color: card.foreground
                Layout.fillWidth: true
                clip: true
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            RowLayout {
                id: chip_row
                objectName: "format_chip_row"
                Layout.fillWidth: true
                Layout.topMargin: 8
                Layout.bottomMargin: 8
                Layout.leftMargin: 8
                spacing: 6
                FormatChip {
                    objectName: "snippet-preview-format-image"
                    visible: card.window_alive && card.page.snippet_preview_has_image
                    text: "画像"
                    format_value: "Image"
                }
                FormatChip {
                    objectName: "snippet-preview-format-text"
                    visible: card.window_alive && card.page.snippet_preview_has_text
                    text: "テキスト"
                    format_value: "Text"
                }
                FormatChip {
                    objectName: "snippet-preview-format-html"
                    visible: card.window_alive && card.page.snippet_preview_has_html
                    text: "HTML"
                    format_value: "HTML"
                }
                FormatChip {
                    objectName: "snippet-preview-format-files"
                    visible: card.window_alive && card.page.snippet_preview_has_files
                    text: "ファイル"
                    format_value: "Files"
                }
                Item { Layout.fillWidth: true; Layout.preferredHeight: 26 }
            }

            Rectangle {
                objectName: "snippet-preview-image"
                visible: card.format === "Image"
                Layout.fillWidth: true
                Layout.preferredHeight: 190
                Layout.minimumHeight: 190
                Layout.maximumHeight: 190
                color: (card.window_alive ? card.main_window.ui_palette : WindowPalette.fallback).palette_window
                readonly property string state_text: card.window_alive ? card.page.snippet_preview_image_state : ""
                Accessible.role: Accessible.Graphic
                Accessible.name: state_text

                ImageView {
                    objectName: "snippet_preview_image_view"
                    visible: card.window_alive && card.page.snippet_preview_has_image
                             && parent.state_text === "Image preview"
                    image: card.window_alive ? card.page.snippet_preview_image : null
                    width: implicitWidth
                    height: implicitHeight
                    x: (parent.width - width) / 2
                    y: (190 - height) / 2
                    Accessible.role: Accessible.Graphic
                }
                Text {
                    objectName: "snippet_preview_image_state"
                    visible: parent.state_text !== "Image preview"
                    text: parent.state_text
                    textFormat: Text.PlainText
                    color: card.foreground
                    x: (parent.width - width) / 2
                    y: (190 - height) / 2
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }

            Loader {
                objectName: "text_body"
                active: card.format === "Text"
                visible: active
                Layout.fillWidth: true
                Layout.preferredHeight: 190
                Layout.minimumHeight: 190
                Layout.maximumHeight: 190
                sourceComponent: TextBody {
                    body_id: "snippet-preview-text"
                    body_text: card.window_alive ? card.page.snippet_preview_text : ""
                }
            }
            Loader {
                objectName: "html_body"
                active: card.format === "HTML"
                visible: active
                Layout.fillWidth: true
                Layout.preferredHeight: 190
                Layout.minimumHeight: 190
                Layout.maximumHeight: 190
                sourceComponent: TextBody {
                    body_id: "snippet-preview-html"
                    body_text: card.window_alive ? card.page.snippet_preview_html : ""
                }
            }
            Loader {
                objectName: "files_body"
                active: card.format === "Files"
                visible: active
                Layout.fillWidth: true
                Layout.preferredHeight: 190
                Layout.minimumHeight: 190
                Layout.maximumHeight: 190
                sourceComponent: TextBody {
                    body_id: "snippet-preview-files"
                    body_text: card.window_alive ? card.page.snippet_preview_files : ""
                }
            }

            Item { Layout.fillHeight: true; Layout.preferredHeight: 0; Layout.minimumHeight: 0 }

            AppButton {
                id: close_button
                objectName: "snippet-preview-close"
                text: "閉じる"
                Layout.fillWidth: true
                onClicked: card.close()
            }
        }
    }
}
