import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Rararodar.Ui
import "../controls"
import "../dialogs"

// The form that creates or edits a snippet, over a dimming backdrop. Its fields are the snippets page
// model's properties; saving hands them to the logic, which closes the dialog on success or shows the error.
ModalFrame {
    id: backdrop
    objectName: "snippet_editor_backdrop"
    required property SnippetsPageProperties page
    readonly property bool window_alive: main_window !== null
    readonly property string heading: window_alive && page.snippet_editor_id !== "" ? "定型文の編集" : "新しい定型文"

    card_name: "snippet-form-dialog"
    keys_known_to_window: true
    card_label: heading
    card_x: (width - card_width) * 0.5
    card_y: (height - card_height) * 0.5
    card_width: Math.min(width - 32, 620)
    card_height: Math.min(height - 24, 680)
    first_focus: title_field
    onCancelled: cancel()

    function save(): void {
        if (!window_alive)
            return
        page.raise_save_snippet_requested(page.snippet_editor_id, page.snippet_editor_title, page.snippet_editor_group,
                                          page.snippet_editor_memo, page.snippet_editor_content,
                                          page.snippet_editor_keep_content)
    }
    function cancel(): void {
        if (window_alive)
            page.snippet_editor_visible = false
    }

    component FormLabel: Text {
        textFormat: Text.PlainText
        color: backdrop.foreground
        Layout.fillWidth: true
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    ColumnLayout {
        x: 22
        y: 22
        width: backdrop.card_width - 44
        height: backdrop.card_height - 44
        spacing: 10

        // The fields scroll inside the panel when it is too low for them, so the buttons below always show.
        ScrollView {
            id: form_view
            objectName: "snippet_editor_form_view"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 0
            contentWidth: availableWidth
            contentHeight: form.implicitHeight
            clip: true
            // The form never scrolls sideways; a horizontal bar, unseen, would still take the clicks
            // on the strip along the form's lower edge.
            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
            // The vertical bar is there only while the content runs past the view: unseen, it would take the clicks
            // on the strip along the right edge.
            ScrollBar.vertical.visible: ScrollBar.vertical.size < 1

            ColumnLayout {
                id: form
                objectName: "snippet_editor_form"
                width: form_view.availableWidth
                       - (form_view.ScrollBar.vertical.visible ? form_view.ScrollBar.vertical.width + 4 : 0)
                spacing: 10

                FormLabel {
                    objectName: "snippet_editor_heading"
                    text: backdrop.heading
                    font.pixelSize: 20
                    font.weight: 600
                }
                FormLabel { text: "タイトル" }
                AppTextField {
                    id: title_field
                    objectName: "snippet-title-input"
                    Layout.fillWidth: true
                    text: backdrop.window_alive ? backdrop.page.snippet_editor_title : ""
                    onTextEdited: if (backdrop.window_alive) backdrop.page.snippet_editor_title = text
                    Accessible.name: "Snippet title"
                }
                FormLabel { text: "グループ" }
                AppTextField {
                    objectName: "snippet-group-input"
                    Layout.fillWidth: true
                    text: backdrop.window_alive ? backdrop.page.snippet_editor_group : ""
                    onTextEdited: if (backdrop.window_alive) backdrop.page.snippet_editor_group = text
                    Accessible.name: "Snippet group"
                }
                FormLabel { text: "内容" }
                ScrollView {
                    contentWidth: availableWidth
                    Layout.fillWidth: true
                    Layout.preferredHeight: 92
                    Layout.minimumHeight: 92
                    Layout.maximumHeight: 92
                    // The text wraps, so it never scrolls sideways; a horizontal bar, unseen, would still take the clicks
                    // on the strip along the view's lower edge.
                    ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
                    // The vertical bar is there only while the content runs past the view: unseen, it would take the clicks
                    // on the strip along the right edge.
                    ScrollBar.vertical.visible: ScrollBar.vertical.size < 1
                    AppTextArea {
                        objectName: "snippet-content-input"
                        // Drawn like the single-line fields around it.
                        color: WindowPalette.of(Window.window).palette_editor_text
                        background: Rectangle {
                            color: WindowPalette.of(Window.window).palette_editor_field
                            border.width: 1
                            border.color: parent.activeFocus ? WindowPalette.of(Window.window).palette_editor_focus
                                                            : WindowPalette.of(Window.window).palette_editor_border
                        }
                        textFormat: TextEdit.PlainText
                        wrapMode: TextEdit.Wrap
                        // Tab and Shift+Tab move along the form like in the fields around; Ctrl+Tab types a tab.
                        Keys.onPressed: (event) => {
                            if (event.key !== Qt.Key_Tab && event.key !== Qt.Key_Backtab)
                                return
                            if (event.modifiers & Qt.ControlModifier)
                                insert(cursorPosition, "\t")
                            else
                                nextItemInFocusChain(event.key === Qt.Key_Tab && !(event.modifiers & Qt.ShiftModifier))
                                        .forceActiveFocus(Qt.TabFocusReason)
                            event.accepted = true
                        }
                        enabled: backdrop.window_alive && backdrop.main_window.snippet_editor_content_editable
                        text: backdrop.window_alive ? backdrop.page.snippet_editor_content : ""
                        onTextChanged: {
                            if (backdrop.window_alive && text !== backdrop.page.snippet_editor_content)
                                backdrop.page.snippet_editor_content = text
                        }
                        Accessible.name: "Snippet content"
                    }
                }
                Loader {
                    objectName: "snippet_placeholder_toolbar_slot"
                    active: backdrop.window_alive && backdrop.main_window.snippet_editor_content_editable
                    visible: active
                    Layout.fillWidth: true
                    sourceComponent: SnippetPlaceholderToolbar { page: backdrop.page }
                }
                FormLabel {
                    objectName: "snippet-form-format"
                    text: backdrop.window_alive
                          ? "形式: " + backdrop.main_window.snippet_editor_format_label
                            + (backdrop.page.snippet_editor_keep_content ? " (content preserved)" : "")
                          : ""
                }
                FormLabel { text: "メモ" }
                AppTextField {
                    objectName: "snippet-memo-input"
                    Layout.fillWidth: true
                    text: backdrop.window_alive ? backdrop.page.snippet_editor_memo : ""
                    onTextEdited: if (backdrop.window_alive) backdrop.page.snippet_editor_memo = text
                    Accessible.name: "Snippet memo"
                }
                Text {
                    objectName: "snippet-form-error"
                    Layout.fillWidth: true
                    text: backdrop.window_alive ? backdrop.page.snippet_editor_error : ""
                    textFormat: Text.PlainText
                    color: WindowPalette.of(Window.window).palette_error
                    elide: Text.ElideRight
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    Accessible.onNameChanged: AccessibleAnnouncer.name_changed(this)
                }
            }
        }
        FocusRevealer { flickable: form_view.contentItem as Flickable; content: form }
        RowLayout {
            objectName: "snippet_editor_buttons"
            Layout.fillWidth: true
            Layout.topMargin: 8
            Layout.bottomMargin: 8
            spacing: 8
            Item { Layout.fillWidth: true }
            AppButton {
                id: save_button
                objectName: "snippet-save"
                text: "保存"
                primary: true
                Layout.preferredWidth: 100
                Layout.maximumWidth: 100
                onClicked: backdrop.save()
            }
            AppButton {
                id: cancel_button
                objectName: "snippet-form-cancel"
                text: "キャンセル"
                Layout.preferredWidth: 100
                Layout.maximumWidth: 100
                Layout.rightMargin: 8
                onClicked: backdrop.cancel()
            }
        }
    }
}
