import QtQuick
import QtQuick.Layouts
import Rararodar.Ui
import "../controls"
import "../settings"
import ".."

// The macro part of the settings page's AI and macro card: the migration note and the macro table, then
// the advanced macro block with its mode switch, the approvals, the legacy command policies and the allowed
// network destinations. It keeps no data: the lists and policies are the macro page model's, the editor's
// fields the macro editor's model, the rest the main window's.
Column {
    id: section
    objectName: "settings_macro_section"
    required property SettingsPageBase page
    required property MacroPageProperties macro_page
    required property MacroEditorPageProperties macro_editor_page
    readonly property MainWindow main_window: page.main_window
    readonly property bool advanced_enabled: main_window.settings_page.saved_advanced_mode_enabled
    readonly property real block_text_width: Math.max(width - 24, 0)

    spacing: 12

    // The add button of the title row: a blank editor.
    function new_macro(): void {
        disarm_revoke_all()
        const w = macro_editor_page
        w.macro_editor_definition_id = ""
        w.macro_editor_name = ""
        w.macro_editor_description = ""
        w.macro_editor_script = ""
        w.macro_editor_accepts_text = true
        w.macro_editor_accepts_html = false
        w.macro_editor_accepts_image = false
        w.macro_editor_accepts_files = false
        w.macro_input_check_detail = "Low"
        w.macro_editor_enabled = true
        w.macro_review_confirmed = false
        w.macro_input_check_current = false
        w.macro_input_check_status = "入力チェックを実行してください。"
        w.macro_form_error = ""
        w.macro_editor_visible = true
    }

    // The armed "revoke all" lasts only until the next other action, so a later single click can never
    // revoke everything.
    function disarm_revoke_all(): void {
        if (main_window.approval_revoke_scope === "all")
            main_window.approval_revoke_scope = ""
    }

    function revoke_all_clicked(): void {
        const w = main_window
        if (w.approval_revoke_scope === "all") {
            macro_page.raise_revoke_all_approvals_requested()
            w.approval_revoke_scope = ""
        } else {
            w.approval_revoke_scope = "all"
            w.approval_revoke_definition_id = ""
        }
    }

    function ask_policy_delete(kind: string, index: int, name: string): void {
        disarm_revoke_all()
        main_window.policy_delete_kind = kind
        macro_page.policy_delete_index = index
        main_window.policy_delete_name = name
    }

    // A new destination asks before each request until the user ticks the option.
    function new_destination(): void {
        disarm_revoke_all()
        const w = main_window
        macro_page.network_policy_editor_index = -1
        w.network_policy_editor_name = ""
        w.network_policy_editor_url_pattern = ""
        w.network_policy_editor_methods = "GET"
        w.network_policy_editor_skip_confirmation = false
        macro_page.network_policy_error = ""
        macro_page.network_policy_editor_visible = true
    }

    Timer {
        objectName: "macro_revoke_all_disarm_timer"
        interval: 5000
        running: section.main_window.approval_revoke_scope === "all"
        onTriggered: section.disarm_revoke_all()
    }

    Text {
        objectName: "macro-migration-help"
        width: section.width
        text: "旧マクロは対応形式なら無効にした状態で引き継ぎます。未対応形式のみ実行不可です。外部操作を使う定義は初回実行時のみ承認します。"
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        font.pixelSize: 12
        color: section.page.foreground
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    MacroDefinitionTable {
        page: section.page
        macro_page: section.macro_page
        macro_editor_page: section.macro_editor_page
        width: section.width
    }

    Divider { width: section.width }

    Rectangle {
        objectName: "macro_advanced_block"
        width: section.width
        height: block.height + 24
        color: "transparent"
        border.width: 2
        border.color: section.main_window.ui_palette.palette_info
        radius: 6

        Column {
            id: block
            x: 12
            y: 12
            width: section.block_text_width
            spacing: 10

            BlockText {
                objectName: "macro-advanced-settings-title"
                text: "上級者モード: ユーザー権限・非隔離"
                font.weight: 600
                wrapMode: Text.NoWrap
            }
            RowLayout {
                width: block.width
                spacing: 8
                Text {
                    objectName: "macro_advanced_mode_label"
                    text: "設定: " + (section.advanced_enabled ? "有効" : "無効")
                    textFormat: Text.PlainText
                    color: section.page.foreground
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Item { Layout.fillWidth: true }
                AppButton {
                    objectName: "settings-advanced-macro-toggle"
                    text: section.advanced_enabled ? "無効化して全承認を失効" : "警告を確認して有効化"
                    primary: !section.advanced_enabled
                    enabled: section.page.controls_enabled
                    onClicked: {
                        section.disarm_revoke_all()
                        section.main_window.advanced_mode_toggle_requested()
                    }
                }
            }
            BlockText {
                objectName: "macro-safety-note"
                text: "外部コマンドを現在の利用者と同じ権限で実行します。sandboxではなく、ファイル、ネットワーク、資格情報、子processへ到達できます。PATH、関連付け、ショートカット、URLの解決先は承認後も変わり得ます。"
            }
            BlockText {
                text: "process.runAdvanced(...) は終了・出力・timeoutを扱います。process.openAdvanced(...) はデスクトップへの起動受付だけを返し、関連付け先の終了や停止を追跡しません。"
            }
            Flow {
                width: block.width
                spacing: 8
                AppButton {
                    objectName: "macro-approvals-refresh"
                    text: "承認一覧を更新"
                    enabled: section.page.controls_enabled
                    onClicked: {
                        section.disarm_revoke_all()
                        section.macro_page.raise_refresh_approvals_requested()
                    }
                }
                AppButton {
                    objectName: "macro-approvals-revoke-all"
                    text: section.main_window.approval_revoke_scope === "all" ? "全承認の取消を確定" : "すべての承認を取り消す"
                    enabled: section.page.controls_enabled && section.macro_page.approval_rows.count > 0
                    onClicked: section.revoke_all_clicked()
                }
                AppButton {
                    objectName: "macro-emergency-stop"
                    text: "実行中・待機中を緊急停止"
                    enabled: section.page.controls_enabled
                    onClicked: {
                        section.disarm_revoke_all()
                        section.macro_page.raise_emergency_stop_macros_requested()
                    }
                }
            }
            BlockText {
                objectName: "macro-approval-state"
                text: section.main_window.localize_text(section.macro_page.approvals_status_text)
                Accessible.onNameChanged: AccessibleAnnouncer.name_changed(this)
            }
            MacroApprovalList {
                page: section.page
                macro_page: section.macro_page
                width: block.width
            }

            Divider { width: block.width }
            BlockText {
                text: "コマンドポリシー（現在無効）"
                font.pointSize: 7.035  // 9.38 px at 96 dpi
                font.weight: 700
                wrapMode: Text.NoWrap
            }
            BlockText {
                text: "既存ポリシーは過去互換のため保持されますが、安全モードにも上級者モードにも使用されません。上級者モードではマクロ定義ごとの承認を使用します。"
                font.pixelSize: 12
            }
            AllowedCommandList {
                page: section.page
                macro_page: section.macro_page
                onDelete_asked: (index, name) => section.ask_policy_delete("command", index, name)
                width: block.width
            }

            Divider { width: block.width }
            RowLayout {
                width: block.width
                spacing: 8
                Text {
                    text: "許可済み通信先"
                    textFormat: Text.PlainText
                    font.pointSize: 7.035  // 9.38 px at 96 dpi
                    font.weight: 700
                    color: section.page.foreground
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Item { Layout.fillWidth: true }
                AppButton {
                    objectName: "network-policy-add"
                    text: "追加"
                    primary: true
                    enabled: section.page.controls_enabled
                    onClicked: section.new_destination()
                }
            }
            BlockText {
                text: "一致した Host と HTTP メソッドは、確認なしで特権マクロから通信できます。"
                font.pixelSize: 12
            }
            NetworkDestinationList {
                page: section.page
                macro_page: section.macro_page
                onEdit_started: section.disarm_revoke_all()
                onDelete_asked: (index, name) => section.ask_policy_delete("network", index, name)
                width: block.width
            }
        }
    }

    component Divider: Rectangle {
        height: 1
        color: section.main_window.ui_palette.palette_border
    }

    component BlockText: Text {
        width: block.width
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        color: section.page.foreground
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
