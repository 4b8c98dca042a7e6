import QtQuick
import QtQuick.Layouts
import Rararodar.Ui
import "../controls"

// The first-run approval of one macro definition: the definition's id, its capabilities and the hash of
// the exact definition that asked. "この定義を承認" hands the id to the logic, which grants the definition
// only while its hash is still the one shown; "キャンセル" and Esc close without approving.
Item {
    id: dialog
    property var main_window: null
    property MacroApprovalDialogProperties page: null
    readonly property bool window_alive: main_window !== null && page !== null
    readonly property bool dark: window_alive && main_window.ui_palette.palette_color_scheme === 1
    readonly property color foreground: window_alive ? main_window.ui_palette.palette_text : "#E6000000"
    readonly property real panel_width: Math.min(width - 32, 680)
    readonly property real panel_height: Math.min(height - 32, 340)

    function cancel() {
        if (!window_alive)
            return
        page.macro_approval_dialog_visible = false
        page.macro_approval_definition_id = ""
    }
    function approve() {
        if (window_alive)
            page.raise_approve_macro_definition_requested(page.macro_approval_definition_id)
    }
    // The dialog is modal: Tab and Shift+Tab go between its two buttons and never to the window behind.
    function toggle_focus() {
        if (cancel_button.focused)
            approve_button.take_focus()
        else
            cancel_button.take_focus()
    }

    Rectangle {
        anchors.fill: parent
        color: "#66000000"
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            onWheel: (wheel) => wheel.accepted = true
        }
    }

    component Line: Text {
        textFormat: Text.PlainText
        color: dialog.foreground
        Layout.fillWidth: true
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    Rectangle {
        id: panel
        objectName: "macro-definition-approval-dialog"
        x: (dialog.width - dialog.panel_width) / 2
        y: (dialog.height - dialog.panel_height) / 2
        width: dialog.panel_width
        height: dialog.panel_height
        radius: 8
        border.width: 1
        color: dialog.dark ? "#2B2B2B" : "#FFFFFF"
        border.color: dialog.dark ? "#555555" : "#C8C8C8"
        Accessible.role: Accessible.Grouping
        Accessible.name: "マクロの初回承認"

        FocusScope {
            id: key_scope
            objectName: "macro_approval_key_scope"
            anchors.fill: parent
            activeFocusOnTab: true
            Keys.onPressed: (event) => {
                if (event.key === Qt.Key_Escape) {
                    dialog.cancel()
                    event.accepted = true
                } else if (event.key === Qt.Key_Tab || event.key === Qt.Key_Backtab) {
                    dialog.toggle_focus()
                    event.accepted = true
                }
            }
            TapHandler { onTapped: key_scope.forceActiveFocus() }

            ColumnLayout {
                x: 22
                y: 22
                width: panel.width - 44
                height: panel.height - 44
                spacing: 14

                Line {
                    text: "マクロの初回承認"
                    font.pixelSize: 20
                    font.weight: 600
                }
                Line {
                    objectName: "macro_approval_explanation"
                    text: "このマクロは外部プロセスまたはネットワークを利用します。現在の定義を承認すると、定義の変更・承認取消・上級者モード無効化まで再確認せず実行します。実行時の権限検査は毎回行います。"
                    wrapMode: Text.Wrap
                }
                Line {
                    objectName: "macro-definition-approval-id"
                    text: "定義 ID: " + (dialog.window_alive ? dialog.page.macro_approval_definition_id : "")
                    elide: Text.ElideRight
                }
                Line {
                    objectName: "macro-definition-approval-capabilities"
                    text: "capability: " + (dialog.window_alive ? dialog.page.macro_approval_capabilities : "")
                    elide: Text.ElideRight
                }
                Line {
                    objectName: "macro-definition-approval-hash"
                    text: "定義ハッシュ: " + (dialog.window_alive ? dialog.page.macro_approval_definition_hash : "")
                    elide: Text.ElideMiddle
                }
                Item { Layout.fillHeight: true }
                RowLayout {
                    Layout.fillWidth: true
                    Layout.margins: 8
                    spacing: 8
                    Item { Layout.fillWidth: true }
                    AppButton {
                        id: cancel_button
                        objectName: "macro-definition-approval-cancel"
                        text: "キャンセル"
                        takes_tab: true
                        onTab_pressed: dialog.toggle_focus()
                        Layout.minimumWidth: 120
                        Layout.maximumWidth: 120
                        onClicked: dialog.cancel()
                    }
                    AppButton {
                        id: approve_button
                        objectName: "macro-definition-approval-confirm"
                        text: "この定義を承認"
                        takes_tab: true
                        onTab_pressed: dialog.toggle_focus()
                        primary: true
                        Layout.minimumWidth: 180
                        Layout.maximumWidth: 180
                        onClicked: dialog.approve()
                    }
                }
            }
        }
    }

    // The keys are the dialog's from the start; a stray Return cancels rather than approves.
    FocusOnOpenTimer { target: cancel_button }
}
