import QtQuick

// The wizard's status line; it exists only while there is something to say.
Text {
    objectName: "settings-ai-setup-state"
    required property AiSetupWizardWindowBase wizard
    text: wizard.ai_setup_state_text
    textFormat: Text.PlainText
    wrapMode: Text.Wrap
    color: wizard.theme_text_color
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
