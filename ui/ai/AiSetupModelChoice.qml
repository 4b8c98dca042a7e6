import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Rararodar.Ui
import "../controls"

// The models a check found; a pick stores the id behind the entry, never its label.
Item {
    id: choice
    objectName: "ai_setup_model_choice"
    required property AiSetupWizardWindowBase wizard
    implicitHeight: column.implicitHeight + 16

    ColumnLayout {
        id: column
        x: 8
        y: 8
        width: choice.width - 16
        spacing: 8

        Text {
            Layout.fillWidth: true
            text: "使用するモデルを選択してください:"
            color: choice.wizard.theme_text_color
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        AppComboBox {
            objectName: "settings-ai-setup-model"
            Layout.fillWidth: true
            model: choice.wizard.ai_setup_ollama_model_labels
            currentIndex: 0
            Accessible.name: "使用するモデル"
            onActivated: index => {
                const ids = choice.wizard.ai_setup_ollama_model_ids
                choice.wizard.ai_setup_ollama_model = index >= 0 && index < ids.length ? ids[index] : ""
            }
        }
    }
}
