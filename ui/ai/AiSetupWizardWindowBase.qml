import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Rararodar.Ui

// What the wizard's steps see of their window: the entered values, the step and the reports to the logic.
// The steps name this type, not AiSetupWizardWindow, which builds them and so cannot be named by them.
ApplicationWindow {
    required property UiPalette ui_palette
    required property AiSetupWizardLogic wizard_logic

    property int ai_setup_step: 0
    property string ai_setup_api_key: ""
    property int ai_setup_gemini_backend_index: 0
    property bool ai_setup_checking_ollama: false
    property string ai_setup_ollama_endpoint: "http://127.0.0.1:11434"
    property string ai_setup_ollama_model: ""
    property var ai_setup_ollama_model_ids: []
    property var ai_setup_ollama_model_labels: []
    property int ai_setup_cloud_provider_index: 0
    property int ai_setup_check_serial: 0
    property string content_font_family: "Cascadia Mono"
    property string ai_setup_state_text: ""

    readonly property color theme_text_color: ui_palette.palette_text

    function ai_setup_cancel_requested(): void { wizard_logic.raise_cancel() }
    function ai_setup_check_ollama_requested(): void { wizard_logic.raise_check_ollama() }
    function ai_setup_finish_requested(): void { wizard_logic.raise_finish() }
    function ai_setup_key_help_requested(page_key: string): void { wizard_logic.raise_key_help(page_key) }
}
