import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Rararodar.Ui
import "../controls/Icons.js" as Icons
import "../controls"
import ".."

// The home (transform) page: the clipboard preview card beside or above the transformation list. A
// passive view of its own model; the only property it writes itself is transformation_scroll_index, back
// to -1 once the requested row is in view. The window gives the palette, the translation, the page area's
// width, the splitter shares and the lines the page shares with others (history notice, capability line,
// smart actions).
HomePageBase {
    id: home
    objectName: "home_page"

    readonly property real content_column_width: actions_scroll.width - 16

    Item {
        objectName: "home-preview-pane"
        x: 0
        y: 0
        width: home.preview_pane_width
        height: home.preview_pane_height
        Accessible.role: Accessible.Grouping

        Item {
            objectName: "home-scroll"
            anchors.fill: parent
            Accessible.role: Accessible.Grouping

            Rectangle {
                id: card
                objectName: "clipboard-preview-card"
                anchors.fill: parent
                color: WindowPalette.of(Window.window).palette_surface
                border.color: home.muted_foreground
                border.width: 1
                radius: 4
                // A card too low for its rows cuts them off rather than drawing them over the splitter and the
                // actions beside or below it.
                clip: true
                Accessible.role: Accessible.Grouping
                Accessible.name: "Clipboard preview"

                ColumnLayout {
                    objectName: "card_column"
                    x: 0
                    y: 10
                    width: card.width
                    height: card.height - 20
                    spacing: 4

                    Item {
                        objectName: "card_header_row"
                        Layout.fillWidth: true
                        Layout.leftMargin: 10
                        Layout.rightMargin: 10
                        Layout.minimumHeight: 30
                        Layout.maximumHeight: 30
                        Layout.preferredHeight: 30

                        AppIcon {
                            objectName: "clipboard-detected-icon"
                            x: 8
                            y: 8
                            size: 20
                            path: Icons.format_icon(home.selected_clipboard_format)
                            stroke_color: home.foreground
                            Accessible.role: Accessible.Graphic
                        }
                        Text {
                            objectName: "clipboard-detected-heading"
                            x: 36
                            y: 8
                            width: Math.max(0, parent.width - 44)
                            height: 12
                            text: home.selected_clipboard_format === "image" ? "画像が検出されました"
                                  : home.selected_clipboard_format === "files" ? "ファイルが検出されました"
                                  : home.selected_clipboard_format === "html" ? "HTMLが検出されました"
                                  : "テキストが検出されました"
                            textFormat: Text.PlainText
                            color: home.foreground
                            font.weight: 600
                            verticalAlignment: Text.AlignVCenter
                            elide: Text.ElideRight
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                    }

                    Loader {
                        objectName: "clipboard_format_bar_slot"
                        active: home.available_format_count > 1
                        visible: active
                        Layout.fillWidth: true
                        Layout.leftMargin: 10
                        Layout.rightMargin: 10
                        Layout.preferredHeight: 50
                        Layout.minimumHeight: 50
                        Layout.maximumHeight: 50
                        sourceComponent: ClipboardFormatBar { page: home }
                    }

                    Loader {
                        objectName: "preview_mode_bar_slot"
                        active: home.selected_clipboard_format === "html"
                                || (home.selected_clipboard_format === "text" && home.rich_preview_available)
                        visible: active
                        Layout.fillWidth: true
                        Layout.leftMargin: 10
                        Layout.rightMargin: 10
                        Layout.preferredHeight: item ? (item as Item).implicitHeight : 0
                        Layout.minimumHeight: item ? (item as Item).implicitHeight : 0
                        Layout.maximumHeight: item ? (item as Item).implicitHeight : 0
                        sourceComponent: PreviewModeBar { page: home }
                    }

                    Loader {
                        objectName: "clipboard_text_preview_slot"
                        active: home.selected_clipboard_format !== "image"
                        visible: active
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Layout.leftMargin: 10
                        Layout.rightMargin: 10
                        // The preview scrolls its content, so it is the row that gives way in a low card: the rows
                        // around it (the bars, the summary field, the swatch) keep their heights and stay in the card.
                        Layout.minimumHeight: 0
                        Layout.preferredHeight: 0
                        sourceComponent: ClipboardTextPreview { page: home }
                    }

                    Loader {
                        objectName: "clipboard_image_summary_slot"
                        active: home.selected_clipboard_format === "image"
                        visible: active
                        Layout.fillWidth: true
                        Layout.leftMargin: 10
                        Layout.rightMargin: 10
                        Layout.minimumHeight: 32
                        Layout.maximumHeight: 32
                        Layout.preferredHeight: 32
                        sourceComponent: ClipboardImageSummaryField { page: home }
                    }

                    Loader {
                        objectName: "clipboard_image_preview_slot"
                        active: home.selected_clipboard_format === "image"
                        visible: active
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Layout.leftMargin: 10
                        Layout.rightMargin: 10
                        // Gives way in a low card, as the text preview does.
                        Layout.minimumHeight: 0
                        Layout.preferredHeight: 0
                        sourceComponent: ClipboardImagePreview { page: home }
                    }

                    AppTextField {
                        id: detail_field
                        objectName: "clipboard-detail"
                        Layout.fillWidth: true
                        Layout.leftMargin: 10
                        Layout.rightMargin: 10
                        Layout.minimumHeight: 32
                        Layout.maximumHeight: 32
                        Layout.preferredHeight: 32
                        text: home.clipboard_detail_text
                        color: home.foreground
                        background: TextFieldBox { control: detail_field; shows_value_only: true }
                        readOnly: true
                        placeholderText: ""
                        Accessible.role: Accessible.EditableText
                        Accessible.name: home.clipboard_detail_text
                        Accessible.readOnly: true
                    }

                    Loader {
                        objectName: "color_swatch_slot"
                        active: home.color_detected
                        visible: active
                        Layout.fillWidth: true
                        Layout.leftMargin: 10
                        Layout.rightMargin: 10
                        Layout.minimumHeight: 28
                        Layout.maximumHeight: 28
                        Layout.preferredHeight: 28
                        sourceComponent: ColorSwatch { page_model: home.page }
                    }
                }
            }
        }
    }

    Loader {
        objectName: "home_side_by_side_splitter_slot"
        active: home.wide_layout
        sourceComponent: HomeSideBySideSplitter { page: home }
    }
    Loader {
        objectName: "home_stacked_splitter_slot"
        active: !home.wide_layout
        sourceComponent: HomeStackedSplitter { page: home }
    }

    Item {
        objectName: "home-actions-pane"
        x: home.actions_pane_x
        y: home.actions_pane_y
        width: home.actions_pane_width
        height: home.actions_pane_height
        Accessible.role: Accessible.Grouping

        // The standard scroll view's frame over a Flickable that the wheel and the scroll bars move, not
        // dragging; the content is as wide as the view and at least as tall as the column needs.
        Flickable {
            id: actions_scroll
            objectName: "home-actions-scroll"
            anchors.fill: parent
            clip: true
            interactive: false
            contentWidth: width
            contentHeight: Math.max(height, actions_column.minimum_height)
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: OverflowScrollBar { policy: ScrollBar.AsNeeded }
            Accessible.role: Accessible.Grouping
            Accessible.name: "Actions"
            WheelHandler {
                target: null
                onWheel: (event) => {
                    const limit = Math.max(0, actions_scroll.contentHeight - actions_scroll.height)
                    actions_scroll.contentY = Math.max(0, Math.min(limit, actions_scroll.contentY - event.angleDelta.y / 120 * 40))
                }
            }

            ColumnLayout {
                id: actions_column
                objectName: "actions_column"
                readonly property real minimum_height: 8 + title.implicitHeight + 6
                                                      + (startup_notice.visible ? startup_notice.implicitHeight + 6 : 0)
                                                      + (smart_actions_slot.active ? smart_actions_slot.implicitHeight : 0)
                                                      + 6 + 156 + 6 + 20 + 8
                x: 8
                y: 8
                width: actions_scroll.width - 16
                height: Math.max(actions_scroll.height, minimum_height) - 16
                spacing: 6

                Text {
                    id: title
                    objectName: "transform-picker-label"
                    Layout.fillWidth: true
                    text: "操作メニュー"
                    textFormat: Text.PlainText
                    font.weight: 600
                    color: home.foreground
                    Accessible.role: Accessible.StaticText
                    Accessible.name: "操作メニュー"
                }

                Text {
                    id: startup_notice
                    objectName: "home-startup-notice"
                    visible: text !== ""
                    Layout.fillWidth: true
                    Layout.preferredHeight: visible ? implicitHeight : 0
                    text: home.startup_notice_text
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: home.accent
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }

                ColumnLayout {
                    objectName: "smart_actions_slot"
                    Layout.fillWidth: true
                    Layout.preferredHeight: smart_actions_slot.active ? smart_actions_slot.implicitHeight : 0
                    Layout.minimumHeight: Layout.preferredHeight
                    Layout.maximumHeight: Layout.preferredHeight
                    spacing: 4
                    Loader {
                        id: smart_actions_slot
                        objectName: "smart_actions_state_slot"
                        active: home.smart_actions_running || home.localize(home.smart_actions_status_text) !== ""
                        visible: active
                        Layout.fillWidth: true
                        Layout.preferredHeight: implicitHeight
                        sourceComponent: SmartActionsState { page: home }
                    }
                }

                ListView {
                    id: transformation_list
                    objectName: "transformation-list"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.minimumHeight: 156
                    Layout.preferredHeight: 0
                    clip: true
                    orientation: ListView.Vertical
                    boundsBehavior: Flickable.StopAtBounds
                    interactive: false
                    // Rows are built as they scroll into view, so a show builds only those it draws.
                    cacheBuffer: 0
                    model: home.connected ? home.page.transformation_choices : null
                    Accessible.role: Accessible.List
                    Accessible.name: "Transformations"
                    ScrollBar.vertical: OverflowScrollBar { policy: ScrollBar.AsNeeded }
                    WheelHandler {
                        target: null
                        onWheel: (event) => {
                            const limit = Math.max(0, transformation_list.contentHeight - transformation_list.height)
                            transformation_list.contentY = Math.max(0, Math.min(limit,
                                    transformation_list.contentY - event.angleDelta.y / 120 * 56))
                        }
                    }
                    delegate: TransformationChoiceRow {
                        required property int index
                        page: home
                        row_index: index
                    }
                }

                NoticeText {
                    objectName: "home-history-notice"
                    Layout.fillWidth: true
                    Layout.preferredHeight: height
                    text: home.history_notice_text
                }

                Text {
                    objectName: "capability-state"
                    Layout.fillWidth: true
                    Layout.minimumHeight: 20
                    Layout.maximumHeight: 20
                    Layout.preferredHeight: 20
                    text: home.localize(home.capability_status_text)
                    textFormat: Text.PlainText
                    color: home.foreground
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    verticalAlignment: Text.AlignVCenter
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }
    }

    // A page built again after a hide shows the list where it was, with the selected row in view.
    KeptScrollPosition {
        flickable: actions_scroll
        key: "home-actions"
    }
    KeptScrollPosition {
        flickable: transformation_list
        key: "home-list"
        onRestored: {
            if (home.connected && home.page.transformation_selected_index >= 0)
                home.page.transformation_scroll_index = home.page.transformation_selected_index
        }
    }

    // Brings the row the keyboard selected into view on a later turn of the event loop.
    Timer {
        objectName: "list_scroll_timer"
        interval: 1
        running: home.transformation_scroll_index >= 0
        onTriggered: {
            const offset = transformation_list.contentY - transformation_list.originY
            const wanted = HomeGeometry.list_offset_showing(home.transformation_scroll_index, offset,
                                                            transformation_list.height)
            transformation_list.contentY = transformation_list.originY + wanted
            if (home.connected)
                home.page.transformation_scroll_index = -1
        }
    }
}
