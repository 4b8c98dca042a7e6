import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Rararodar.Ui
import "../controls"
import "../dialogs"

// Creates or edits one custom AI command over a dimming backdrop. Every value is a page model property
// (the edited command's id is the window's): the openers fill them, the fields write edits straight back, and Save hands them to the logic after
// checking only that a name and a prompt were given. The logic closes the dialog or fills the form error.
ModalFrame {
    id: dialog
    objectName: "custom_ai_editor_root"
    required property CustomAiPageProperties page

    readonly property string title_text: main_window.custom_ai_editor_command_id === "" ? "新しいAIコマンド"
                                                                                         : "AIコマンドの編集"
    card_name: "custom-ai-editor"
    card_label: title_text
    card_width: Math.min(width - 32, 500)
    card_height: Math.min(height - 16, 680)
    first_focus: form.name_field
    onCancelled: close()

    // The two field checks; the callback only runs when both texts have at least one character.
    function save(): void {
        const model = page
        model.custom_ai_name_error = model.custom_ai_editor_name === "" ? "コマンド名を入力してください。" : ""
        model.custom_ai_prompt_error = model.custom_ai_editor_prompt === "" ? "プロンプトを入力してください。" : ""
        if (model.custom_ai_name_error !== "" || model.custom_ai_prompt_error !== "")
            return
        model.raise_save_custom_ai_command_requested(main_window.custom_ai_editor_command_id,
                                                     model.custom_ai_editor_name, model.custom_ai_editor_description,
                                                     model.custom_ai_editor_prompt, model.custom_ai_editor_icon,
                                                     model.custom_ai_editor_input_type,
                                                     model.custom_ai_editor_output_type, model.custom_ai_editor_enabled)
    }

    function cancel(): void {
        const model = page
        model.custom_ai_editor_visible = false
        model.custom_ai_form_error = ""
        model.custom_ai_name_error = ""
        model.custom_ai_prompt_error = ""
    }

    function close(): void {
        page.custom_ai_editor_visible = false
    }

    ColumnLayout {
        x: 24
        y: 24
        width: dialog.card_width - 48
        height: dialog.card_height - 48
        spacing: 12

        RowLayout {
            objectName: "custom_ai_editor_header"
            Layout.fillWidth: true
            spacing: 8
            Text {
                objectName: "custom_ai_editor_title"
                text: dialog.title_text
                textFormat: Text.PlainText
                font.pixelSize: 24
                font.weight: 600
                color: dialog.foreground
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Item { Layout.fillWidth: true; Layout.minimumWidth: 0 }
            AppButton {
                id: close_button
                objectName: "custom-editor-close"
                text: "×"
                accessible_label: "閉じる"
                onClicked: dialog.close()
            }
        }

        ScrollView {
            id: scroll
            objectName: "custom-editor-scroll"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 50
            Layout.minimumWidth: 50
            contentWidth: availableWidth
            contentHeight: form.implicitHeight
            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
            // The vertical bar is there only while the content runs past the view: unseen, it would take the clicks
            // on the strip along the right edge.
            ScrollBar.vertical.visible: ScrollBar.vertical.size < 1
            Accessible.role: Accessible.Grouping

            CustomAiEditorForm {
                id: form
                width: scroll.availableWidth
                height: implicitHeight
                page: dialog.page
                foreground: dialog.foreground
            }
        }

        RowLayout {
            objectName: "custom_ai_editor_footer"
            Layout.fillWidth: true
            spacing: 8
            Item { Layout.fillWidth: true }
            AppButton {
                objectName: "custom-ai-save"
                text: "保存"
                primary: true
                Layout.fillHeight: true
                onClicked: dialog.save()
            }
            AppButton {
                id: cancel_button
                objectName: "custom-ai-cancel"
                text: "キャンセル"
                Layout.fillHeight: true
                onClicked: dialog.cancel()
            }
        }
    }
}
