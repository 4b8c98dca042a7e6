import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import Rararodar.Ui
import "../controls"

// The AI setup wizard: a window of its own over the main window, which the logic disables while it is
// open. It shows one step at a time and reports through `wizard_logic`; before the logic installs its
// handlers a report does nothing.
AiSetupWizardWindowBase {
    id: wizard_window
    objectName: "ai_setup_wizard_window"
    title: "AI セットアップウィザード"
    visible: false
    width: 600
    height: Math.min(520, fitting_height)
    minimumWidth: 440
    minimumHeight: Math.min(400, fitting_height)
    color: ui_palette.palette_surface

    readonly property real content_width: width - 48
    // The height the screen leaves for the window below the window manager's title bar, in logical pixels: a
    // screen scaled up may be lower than the wizard, whose pages then scroll above the buttons.
    readonly property real fitting_height: Screen.desktopAvailableHeight > 0
                                           ? Math.max(200, Screen.desktopAvailableHeight - 40) : 520

    font.family: content_font_family

    function ai_setup_focus_cancel_requested(): void { cancel_button.take_focus() }
    // The keys are lost when they are on no control: on the window, its scope, the page's slot (the control that
    // had them went with its page) or a slot emptied under them (戻る, which goes with the first page).
    function keys_lost(): bool {
        const held = activeFocusItem
        const slot = held as Loader
        return !held || held === key_scope || held === contentItem || held === page_slot
               || (slot !== null && !slot.item)
    }
    function focus_new_step(): void {
        const step = page_slot.item as Item
        if (!step || !keys_lost())
            return
        const first = step.nextItemInFocusChain(true)
        for (let at = first; at; at = at.parent) {
            if (at === step) {
                first.forceActiveFocus(Qt.TabFocusReason)
                return
            }
        }
    }

    // The title bar's close button cancels; the cancel path hides the window, which is never destroyed here.
    onClosing: close => {
        close.accepted = false
        ai_setup_cancel_requested()
    }

    FocusScope {
        id: key_scope
        objectName: "ai_setup_focus_scope"
        anchors.fill: parent
        focus: true
        Keys.onPressed: event => {
            if (event.text === "\u001b" || event.key === Qt.Key_Escape) {
                event.accepted = true
                wizard_window.ai_setup_cancel_requested()
            }
        }

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 24
            spacing: 20

            Text {
                objectName: "ai_setup_heading"
                Layout.preferredWidth: wizard_window.content_width
                text: "AI セットアップウィザード"
                font.pixelSize: 20
                font.weight: 600
                color: wizard_window.theme_text_color
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            ScrollView {
                id: scroll
                objectName: "ai_setup_scroll"
                Layout.preferredWidth: wizard_window.content_width
                Layout.fillHeight: true
                Layout.minimumHeight: 50
                // The pages never scroll sideways; a horizontal bar, unseen, would still take the clicks on the strip
                // along the view's lower edge.
                ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
                // The vertical bar is there only while the page runs past the view (unseen, it would take the clicks on
                // the strip along the right edge), and then it stays drawn: a page cut at the view's lower edge with no
                // bar beside it, as the style's bar is until it is used, reads as a wizard drawn wrong.
                ScrollBar.vertical: ScrollBar {
                    objectName: "ai_setup_scroll_bar"
                    parent: scroll
                    x: scroll.mirrored ? 0 : scroll.width - width
                    y: scroll.topPadding
                    height: scroll.availableHeight
                    visible: size < 1
                    policy: size < 1 ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
                }
                contentWidth: availableWidth

                ColumnLayout {
                    id: content_column
                    objectName: "ai_setup_content"
                    width: scroll.availableWidth
                    spacing: 15

                    Loader {
                        id: page_slot
                        objectName: "ai_setup_page_slot"
                        Layout.topMargin: 8
                        Layout.leftMargin: 8
                        Layout.rightMargin: 8
                        Layout.fillWidth: true
                        Layout.preferredHeight: item ? (item as Item).implicitHeight : 0
                        sourceComponent: wizard_window.ai_setup_step === 0 ? type_step
                                       : wizard_window.ai_setup_step === 1 ? ollama_step
                                       : wizard_window.ai_setup_step === 2 ? cloud_step : null
                        // The button that turned the page went with the page it was on: the new page's first
                        // control takes the keys, not the unnamed scope they fell back to.
                        onLoaded: Qt.callLater(wizard_window.focus_new_step) // qmllint disable type
                    }
                    Loader {
                        objectName: "ai_setup_state_slot"
                        Layout.leftMargin: 8
                        Layout.rightMargin: 8
                        Layout.fillWidth: true
                        Layout.bottomMargin: 8
                        Layout.preferredHeight: item ? (item as Item).implicitHeight : 0
                        active: wizard_window.ai_setup_state_text !== ""
                        visible: active
                        sourceComponent: AiSetupStateLine { wizard: wizard_window }
                    }
                }
            }

            FocusRevealer { flickable: scroll.contentItem as Flickable; content: content_column }

            RowLayout {
                id: button_row
                objectName: "ai_setup_button_row"
                Layout.preferredWidth: wizard_window.content_width
                Layout.margins: 0
                spacing: 8

                Loader {
                    Layout.topMargin: 8
                    Layout.bottomMargin: 8
                    Layout.leftMargin: 8
                    active: wizard_window.ai_setup_step > 0
                    visible: active
                    Layout.preferredWidth: item ? (item as Item).implicitWidth : 0
                    sourceComponent: AiSetupBackButton { wizard: wizard_window }
                }
                Item { Layout.fillWidth: true }
                AppButton {
                    id: cancel_button
                    objectName: "settings-ai-setup-cancel"
                    Layout.topMargin: 8
                    Layout.bottomMargin: 8
                    Layout.rightMargin: wizard_window.ai_setup_step > 0 ? 0 : 8
                    text: "キャンセル"
                    onClicked: wizard_window.ai_setup_cancel_requested()
                }
                Loader {
                    Layout.topMargin: 8
                    Layout.bottomMargin: 8
                    Layout.rightMargin: 8
                    active: wizard_window.ai_setup_step > 0
                    visible: active
                    Layout.preferredWidth: item ? (item as Item).implicitWidth : 0
                    sourceComponent: AiSetupFinishButton { wizard: wizard_window }
                }
            }
        }
    }

    Component { id: type_step; AiSetupTypeStep { wizard: wizard_window } }
    Component { id: ollama_step; AiSetupOllamaStep { wizard: wizard_window } }
    Component { id: cloud_step; AiSetupCloudStep { wizard: wizard_window } }
}
