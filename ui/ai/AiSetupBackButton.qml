import QtQuick
import Rararodar.Ui
import "../controls"

// Back to the type choice; the entered values stay, the status line goes.
AppButton {
    objectName: "settings-ai-setup-back"
    required property AiSetupWizardWindowBase wizard
    text: "戻る"
    onClicked: {
        const w = wizard
        w.ai_setup_step = 0
        w.ai_setup_state_text = ""
    }
}
