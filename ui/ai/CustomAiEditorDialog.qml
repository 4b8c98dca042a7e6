import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Rararodar.Ui
import "../controls"

// Creates or edits one custom AI command over a dimming backdrop. Every value is a page model property
// (the edited command's id is the window's): the openers fill them, the fields write edits straight back, and Save hands them to the logic after
// checking only that a name and a prompt were given. The logic closes the dialog or fills the form error.
Item {
    id: dialog
    objectName: "custom_ai_editor_root"
    required property var main_window
    required property CustomAiPageProperties page

    readonly property bool dark: main_window.ui_palette.palette_color_scheme === 1
    readonly property color foreground: main_window.ui_palette.palette_text
    readonly property string title_text: main_window.custom_ai_editor_command_id === "" ? "新しいAIコマンド"
                                                                                         : "AIコマンドの編集"
    readonly property real card_width: Math.min(width - 32, 500)
    readonly property real card_height: Math.min(height - 16, 680)

    x: 0
    y: 0
    width: main_window.width
    height: main_window.height

    // The two field checks; the callback only runs when both texts have at least one character.
    function save() {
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

    function cancel() {
        const model = page
        model.custom_ai_editor_visible = false
        model.custom_ai_form_error = ""
        model.custom_ai_name_error = ""
        model.custom_ai_prompt_error = ""
    }

    function close() {
        page.custom_ai_editor_visible = false
    }

    Rectangle {
        objectName: "custom_ai_editor_backdrop"
        anchors.fill: parent
        color: "#66000000"
        // Takes every press beside the card; none of them closes the dialog or reaches the page below.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            hoverEnabled: true
            onWheel: (wheel) => wheel.accepted = true
        }
    }

    Rectangle {
        id: card
        objectName: "custom-ai-editor"
        x: (dialog.width - width) / 2
        y: (dialog.height - height) / 2
        width: dialog.card_width
        height: dialog.card_height
        color: dialog.dark ? "#2B2B2B" : "#FFFFFF"
        border.width: 1
        border.color: dialog.dark ? "#555555" : "#C8C8C8"
        radius: 8
        Accessible.role: Accessible.Grouping
        Accessible.name: dialog.title_text

        FocusScope {
            id: key_scope
            objectName: "custom_ai_editor_key_scope"
            anchors.fill: parent
            focus: true
            Keys.onPressed: (event) => {
                const key = KeyLayer.normalize(event.key, event.modifiers, event.text, event.isAutoRepeat)
                event.accepted = key.text === KeyLayer.escape
                if (event.accepted)
                    dialog.close()
            }

            // The focus chain moves on from a focused button before any parent sees the Tab, so two
            // stops at the chain's ends close it into a ring: the focus never leaves the dialog.
            Item {
                objectName: "custom_ai_editor_ring_start"
                activeFocusOnTab: true
                onActiveFocusChanged: if (activeFocus) cancel_button.take_focus()
            }

            ColumnLayout {
                x: 24
                y: 24
                width: card.width - 48
                height: card.height - 48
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

            Item {
                objectName: "custom_ai_editor_ring_end"
                activeFocusOnTab: true
                onActiveFocusChanged: if (activeFocus) close_button.take_focus()
            }
        }
    }

    FocusOnOpenTimer {
        objectName: "custom_ai_editor_focus_timer"
        target: form.name_field
    }
}
