import QtQuick
import Rararodar.Ui
import "../controls"
import ".."

// The operation section's quick action widget settings and automatic paste. Switching the widget off
// locks its options but keeps their values.
Column {
    id: section
    required property SettingsPageBase settings_page
    required property SettingsPageProperties page
    readonly property MainWindow window: settings_page.main_window
    readonly property bool options_enabled: settings_page.controls_enabled && page.widget_enabled
    width: parent ? parent.width : 0
    spacing: 12

    function report(): void {
        window.settings_changed("general")
    }

    SettingsText { settings_page: section.settings_page; text: "操作" }
    SettingsSwitch {
        id: widget_enabled
        objectName: "settings-widget-enabled"
        settings_page: section.settings_page
        text: "クイックアクション・ウィジェット (Floating Widget)"
        onToggled: section.report()
    }
    SettingsLink {
        control: widget_enabled; control_property: "checked"
        holder: section.page; holder_property: "widget_enabled"
    }
    AppButton {
        id: widget_help_toggle
        objectName: "settings-widget-help-toggle"
        text: checked ? "ウィジェットの説明を閉じる" : "ウィジェットの説明"
        checkable: true
        subtle: true
        align_start: true
    }
    SettingsLink {
        control: widget_help_toggle; control_property: "checked"
        holder: section.page; holder_property: "widget_help_visible"
    }
    Loader {
        id: widget_help_slot
        objectName: "settings_widget_help_slot"
        // Only the width is set: the loader takes the wrapped text's height, and setting both would loop.
        width: parent.width
        visible: item !== null
        active: section.page.widget_help_visible
        sourceComponent: SettingsHelpText {
            objectName: "settings-widget-help"
            dark: section.settings_page.dark
            text: "指定した種類のクリップボード内容が入ったとき、マウスカーソル付近に小さな操作パネルを表示します。"
        }
    }
    Repeater {
        model: [
            { id: "settings-widget-text", text: "テキストで表示", property: "widget_for_text" },
            { id: "settings-widget-image", text: "画像で表示", property: "widget_for_image" },
            { id: "settings-widget-files", text: "ファイルパスで表示", property: "widget_for_files" }
        ]
        delegate: SettingsCheckBox {
            id: kind_box
            required property var modelData
            objectName: modelData.id
            settings_page: section.settings_page
            enabled: section.options_enabled
            text: modelData.text
            onToggled: section.report()
            SettingsLink {
                control: kind_box; control_property: "checked"
                holder: section.page; holder_property: kind_box.modelData.property
            }
        }
    }
    Row {
        objectName: "settings_widget_size_row"
        width: parent.width
        spacing: 8
        readonly property real field_width: Math.max((width - width_label.width - height_label.width - 3 * spacing) / 2, 40)
        SettingsText { id: width_label; settings_page: section.settings_page; width: implicitWidth; height: 32; verticalAlignment: Text.AlignVCenter; text: "幅 (px)" }
        SettingsTextField {
            objectName: "settings-widget-width"
            settings_page: section.settings_page; page: section.page; holder_property: "widget_width_text"; numeric: true; label: "幅 (px)"
            width: parent.field_width
            enabled: section.options_enabled
        }
        SettingsText { id: height_label; settings_page: section.settings_page; width: implicitWidth; height: 32; verticalAlignment: Text.AlignVCenter; text: "高さ (px)" }
        SettingsTextField {
            objectName: "settings-widget-height"
            settings_page: section.settings_page; page: section.page; holder_property: "widget_height_text"; numeric: true; label: "高さ (px)"
            width: parent.field_width
            enabled: section.options_enabled
        }
    }
    SettingsText { settings_page: section.settings_page; text: "表示時間 (秒)" }
    SettingsTextField {
        objectName: "settings-widget-duration"
        settings_page: section.settings_page; page: section.page; holder_property: "widget_duration_text"; numeric: true; label: "表示時間 (秒)"
        enabled: section.options_enabled
    }
    // Not linked: the switch shows "On" exactly, and a toggle writes "On" or "Off" back.
    SettingsSwitch {
        objectName: "settings-edit-auto-paste"
        settings_page: section.settings_page
        text: "自動貼り付け"
        checked: section.page.auto_paste_mode === "On"
        onToggled: {
            section.page.auto_paste_mode = checked ? "On" : "Off"
            checked = Qt.binding(() => section.page.auto_paste_mode === "On")
            section.report()
        }
    }
    SettingsHelpText {
        width: parent.width
        dark: section.settings_page.dark
        text: "変換・履歴選択後にアクティブなウィンドウへ貼り付けます。"
    }
}
