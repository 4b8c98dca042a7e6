import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Rararodar.Ui
import "../controls"

// How Gemini is reached; shown only while Gemini is the chosen provider.
Item {
    id: choice
    objectName: "ai_setup_backend_choice"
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
            text: "接続先:"
            color: choice.wizard.theme_text_color
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        AppComboBox {
            id: backend_box
            objectName: "settings-ai-setup-backend"
            Layout.fillWidth: true
            Layout.minimumWidth: 160
            Layout.minimumHeight: 32
            model: ["Gemini Developer API", "Vertex AI"]
            currentIndex: choice.wizard.ai_setup_gemini_backend_index
            Accessible.name: "接続先"
            onActivated: index => choice.wizard.ai_setup_gemini_backend_index = index
        }
        Binding {
            target: backend_box
            property: "currentIndex"
            value: choice.wizard.ai_setup_gemini_backend_index
        }
    }
}
