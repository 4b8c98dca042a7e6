import QtQuick
import QtQuick.Layouts
import Rararodar.Ui
import "../controls"
import "../dialogs"

// Asks before content leaves for an outside AI provider: why, to whom (the binding line) and what (the
// payload line). Confirm records the consent through the logic and then resumes the action that asked;
// Cancel and Escape drop it. The dialog keeps nothing: all it shows and resumes are its model's values.
ModalFrame {
    id: dialog
    objectName: "ai_consent_dialog_root"
    required property AiConsentDialogProperties page

    card_name: "ai-consent-dialog"
    keys_known_to_window: true
    card_label: "AI送信の確認"
    card_width: Math.min(width - 32, 680)
    card_height: Math.min(height - 32, 360)
    first_focus: cancel_button
    onCancelled: cancel()

    function explanation(purpose: string): string {
        if (purpose === "smart-actions-recommendation")
            return "有効化後に取得するクリップボードのテキスト本文をAIへ送信し、おすすめの変換を選定します。送信先と目的を確認してください。"
        if (purpose === "macro-authoring")
            return "入力したマクロ作成の指示と生成用プロンプトを外部AIへ送信します。クリップボードの内容は送りません。送信先と目的を確認してください。"
        if (purpose === "macro-ai-prompt")
            return "このマクロはスクリプトが作ったプロンプトを外部AIへ送信します。プロンプトにはクリップボードの内容が含まれることがあります。送信先と目的を確認してください。"
        return "この変換はクリップボードの内容を外部AIへ送信します。送信先と目的を確認してください。"
    }

    // Each value is read after the confirm handler has returned: it decides whether consent now holds.
    function confirm(): void {
        const window = main_window
        page.raise_confirm_ai_consent_requested(page.ai_consent_purpose)
        page.ai_consent_dialog_visible = false
        const purpose = page.ai_consent_purpose
        if (purpose === "macro-authoring" && page.ai_consent_granted && window.macro_editor_page.macro_editor_visible
                && page.ai_consent_pending_argument !== "")
            window.macro_editor_page.raise_generate_macro_with_ai_requested(page.ai_consent_pending_argument)
        if (purpose !== "smart-actions-recommendation" && page.ai_consent_granted
                && page.ai_consent_pending_transformation_id !== "")
            window.home_page.raise_run_transformation_requested(page.ai_consent_pending_transformation_id,
                                                                page.ai_consent_pending_argument,
                                                                page.ai_consent_pending_paste)
        page.ai_consent_pending_transformation_id = ""
        page.ai_consent_pending_argument = ""
    }

    function cancel(): void {
        page.ai_consent_dialog_visible = false
        page.raise_ai_consent_dismissed()
        page.ai_consent_pending_transformation_id = ""
        page.ai_consent_pending_argument = ""
    }

    component InfoText: Text {
        Layout.fillWidth: true
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        color: dialog.foreground
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    ColumnLayout {
        x: 22
        y: 22
        width: dialog.card_width - 44
        height: dialog.card_height - 44
        spacing: 14

        InfoText {
            objectName: "ai_consent_title"
            text: "AI送信の確認"
            wrapMode: Text.NoWrap
            font.pixelSize: 20
            font.weight: 600
        }
        InfoText {
            objectName: "ai_consent_explanation"
            text: dialog.explanation(dialog.page.ai_consent_purpose)
        }
        InfoText {
            objectName: "ai-consent-binding-summary"
            text: dialog.page.ai_consent_binding_summary
        }
        InfoText {
            objectName: "ai-consent-payload-metadata"
            text: dialog.page.ai_consent_payload_text
        }
        Item { Layout.fillHeight: true; Layout.fillWidth: true; Layout.minimumHeight: 0 }
        RowLayout {
            objectName: "ai_consent_buttons"
            Layout.fillWidth: true
            Layout.margins: 8
            spacing: 8
            Item { Layout.fillWidth: true }
            AppButton {
                id: cancel_button
                objectName: "ai-consent-cancel"
                text: "キャンセル"
                Layout.preferredWidth: 120
                Layout.maximumWidth: 120
                Layout.minimumWidth: 120
                onClicked: dialog.cancel()
            }
            AppButton {
                objectName: "ai-consent-confirm"
                text: "同意して続行"
                primary: true
                Layout.preferredWidth: 150
                Layout.maximumWidth: 150
                Layout.minimumWidth: 150
                onClicked: dialog.confirm()
            }
        }
    }
}
