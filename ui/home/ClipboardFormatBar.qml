import QtQuick
import QtQuick.Layouts
import Rararodar.Ui
import "../controls/Icons.js" as Icons
import "../controls"

// One chip per format the clipboard item carries, in the order image, text, HTML, files. A chip asks
// the logic to show its format; it is highlighted once the logic shows it.
Item {
    id: bar
    property HomePageBase page: null
    readonly property HomePageProperties page_model: page ? page.page : null
    readonly property bool connected: page_model !== null
    readonly property string shown_format: connected ? page_model.preview_format : ""

    implicitHeight: 50

    component FormatChip: AppButton {
        required property string format_value
        colorize_icon: true
        icon_size: 20
        primary: bar.shown_format === format_value
        Layout.preferredHeight: 34
        Layout.minimumHeight: 34
        Layout.maximumHeight: 34
        Layout.preferredWidth: implicitWidth
        Layout.fillWidth: true
        onClicked: if (bar.connected) bar.page_model.raise_clipboard_format_selected(format_value)
    }
    component ImageFormatChip: FormatChip {
        objectName: "clipboard-format-image"
        format_value: "image"
        text: "画像"
        icon: Icons.picture
    }
    component TextFormatChip: FormatChip {
        objectName: "clipboard-format-text"
        format_value: "text"
        text: "テキスト"
        icon: Icons.text
    }
    component HtmlFormatChip: FormatChip {
        objectName: "clipboard-format-html"
        format_value: "html"
        text: "HTML"
        icon: Icons.code
    }
    component FilesFormatChip: FormatChip {
        objectName: "clipboard-format-files"
        format_value: "files"
        text: "ファイル"
        icon: Icons.document
    }

    // Chips start at their preferred widths and share what is left equally.
    readonly property var chip_slots: [image_slot, text_slot, html_slot, files_slot]
    readonly property real chip_surplus: {
        let count = 0
        let used = 0
        for (const slot of chip_slots) {
            if (slot.item) {
                count += 1
                used += slot.item.implicitWidth
            }
        }
        return count === 0 ? 0 : Math.max(0, (width - 16 - used - 4 * (count - 1)) / count)
    }

    RowLayout {
        objectName: "format_chip_row"
        x: 8
        y: 8
        width: bar.width - 16
        height: 34
        spacing: 4
        Loader {
            id: image_slot
            active: bar.page ? bar.page.clipboard_has_image : false
            visible: active
            Layout.preferredWidth: item ? (item as AppButton).implicitWidth + bar.chip_surplus : 0
            Layout.minimumWidth: item ? (item as AppButton).minimum_width : 0
            Layout.preferredHeight: 34
            sourceComponent: ImageFormatChip {}
        }
        Loader {
            id: text_slot
            active: bar.page ? bar.page.clipboard_has_text : false
            visible: active
            Layout.preferredWidth: item ? (item as AppButton).implicitWidth + bar.chip_surplus : 0
            Layout.minimumWidth: item ? (item as AppButton).minimum_width : 0
            Layout.preferredHeight: 34
            sourceComponent: TextFormatChip {}
        }
        Loader {
            id: html_slot
            active: bar.page ? bar.page.clipboard_has_html : false
            visible: active
            Layout.preferredWidth: item ? (item as AppButton).implicitWidth + bar.chip_surplus : 0
            Layout.minimumWidth: item ? (item as AppButton).minimum_width : 0
            Layout.preferredHeight: 34
            sourceComponent: HtmlFormatChip {}
        }
        Loader {
            id: files_slot
            active: bar.page ? bar.page.clipboard_has_files : false
            visible: active
            Layout.preferredWidth: item ? (item as AppButton).implicitWidth + bar.chip_surplus : 0
            Layout.minimumWidth: item ? (item as AppButton).minimum_width : 0
            Layout.preferredHeight: 34
            sourceComponent: FilesFormatChip {}
        }
    }
}
