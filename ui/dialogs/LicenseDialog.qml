import QtQuick
import QtQuick.Controls
import "../controls"
import "../controls/ScrollKeys.js" as ScrollKeys

// The licence notices on the modal frame: a read-only text and a close button. Tab goes between the two;
// with the text focused the arrows, Page Up and Down, Home and End scroll it; Escape closes.
ModalFrame {
    id: dialog
    objectName: "license_dialog"
    card_name: "license_dialog_card"
    card_label: "ライセンス情報"
    card_width: Math.min(width - 80, 720)
    card_height: Math.max(height - 80, 120)
    first_focus: close_button
    onCancelled: close()

    function close(): void {
        main_window.license_dialog_visible = false
    }

    Text {
        id: title
        x: 16
        y: 16
        text: "ライセンス情報"
        textFormat: Text.PlainText
        font.pixelSize: 18
        font.weight: Font.DemiBold
        color: dialog.foreground
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    ScrollView {
        id: scroll
        x: 16
        y: title.y + title.height + 12
        width: dialog.card_width - 32
        height: close_button.y - y - 12
        // The text wraps, so it never scrolls sideways; a horizontal bar, unseen, would still take the clicks
        // on the strip along the view's lower edge.
        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
        // The vertical bar is there only while the content runs past the view: unseen, it would take the clicks
        // on the strip along the right edge.
        ScrollBar.vertical.visible: ScrollBar.vertical.size < 1
        AppTextArea {
            id: license_text
            objectName: "license-text"
            readOnly: true
            wrapMode: TextEdit.Wrap
            // The program's own notices, written as Markdown: shown rendered, tables and headings included.
            textFormat: TextEdit.MarkdownText
            text: dialog.main_window.license_text
            color: dialog.foreground
            background: null
            Accessible.name: "ライセンス情報"
            // A text area keeps Tab for itself; here it moves on like everywhere else in the dialog.
            Keys.onPressed: (event) => {
                if (event.key === Qt.Key_Tab || event.key === Qt.Key_Backtab) {
                    const forward = event.key === Qt.Key_Tab && !(event.modifiers & Qt.ShiftModifier)
                    nextItemInFocusChain(forward).forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
                    event.accepted = true
                } else if (ScrollKeys.scroll_by_key(scroll.contentItem, event.key)) {
                    event.accepted = true
                }
            }
        }
    }
    // The text's focus ring: a read-only text shows no cursor.
    Rectangle {
        objectName: "license_text_focus_ring"
        visible: license_text.activeFocus
        x: scroll.x - 2
        y: scroll.y - 2
        width: scroll.width + 4
        height: scroll.height + 4
        radius: 4
        color: "transparent"
        border.width: 2
        border.color: dialog.main_window.ui_palette.palette_accent
    }
    AppButton {
        id: close_button
        objectName: "license-close"
        x: dialog.card_width - width - 16
        y: dialog.card_height - height - 16
        text: "閉じる"
        onClicked: dialog.close()
    }
}
