import QtQuick
import Rararodar.Ui
import "../controls"

// Enabled only when the current step has what finishing needs; blanks count as content.
AppButton {
    objectName: "settings-ai-setup-finish"
    required property AiSetupWizardWindowBase wizard
    text: "設定を完了する"
    primary: true
    enabled: wizard.ai_setup_step === 1
             ? !wizard.ai_setup_checking_ollama && wizard.ai_setup_ollama_model_labels.length > 0
               && wizard.ai_setup_ollama_model !== ""
             : wizard.ai_setup_api_key !== ""
    onClicked: if (enabled) wizard.ai_setup_finish_requested()
}
