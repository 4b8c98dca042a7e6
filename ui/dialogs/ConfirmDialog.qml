import QtQuick
import Rararodar.Ui
import "../controls"

// The shared body of the two delete confirmations on the modal frame: the title, the message, the line
// naming the item, and cancel / accept buttons. The cancel button takes the focus when the dialog appears.
ModalFrame {
    id: dialog
    property real max_width: 430
    property string frame_id: ""
    property string frame_label: ""
    property string message_text: ""
    property string message_id: ""
    property string subject_text: ""   // the item that goes, one line; empty when there is none
    property string cancel_id: ""
    property string accept_text: ""
    property string accept_id: ""

    signal accept_chosen()
    signal cancel_chosen()

    // The frame grows by the item line so the fixed layout keeps its room.
    readonly property real frame_height: 170 + (subject_text !== "" ? subject.implicitHeight + 4 : 0)
    readonly property rect frame_rect: NavigationRules.confirm_frame(main_window.width, main_window.height,
                                                                     max_width, frame_height)
    readonly property var content_layout: BoxLayout.solve([
        { minimum: title.implicitHeight, preferred: title.implicitHeight },
        { minimum: message_cell.implicitHeight, preferred: message_cell.implicitHeight },
        { minimum: cancel_button.implicitHeight + 16, preferred: cancel_button.implicitHeight + 16 }
    ], frame_height, 22, 16)

    card_name: frame_id
    keys_known_to_window: true
    card_label: frame_label
    card_x: frame_rect.x
    card_y: frame_rect.y
    card_width: frame_rect.width
    card_height: frame_height
    first_focus: cancel_button
    onCancelled: cancel_chosen()

    Text {
        id: title
        x: 22
        y: dialog.content_layout[0]
        width: dialog.card_width - 44
        height: dialog.content_layout[1]
        text: "確認"
        textFormat: Text.PlainText
        font.pixelSize: 20
        font.weight: 600
        color: dialog.foreground
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Column {
        id: message_cell
        x: 22
        y: dialog.content_layout[2]
        width: dialog.card_width - 44
        height: dialog.content_layout[3]
        spacing: 4
        Text {
            objectName: dialog.message_id
            width: parent.width
            text: dialog.message_text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: dialog.foreground
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            id: subject
            objectName: "confirm_dialog_subject"
            visible: dialog.subject_text !== ""
            width: parent.width
            text: dialog.subject_text
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.bold: true
            color: dialog.foreground
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
    Item {
        objectName: "confirm_dialog_buttons"
        x: 22
        y: dialog.content_layout[4]
        width: dialog.card_width - 44
        height: dialog.content_layout[5]
        AppButton {
            id: cancel_button
            objectName: dialog.cancel_id
            x: parent.width - 8 - 100 - 8 - 100
            y: 8
            width: 100
            height: parent.height - 16
            text: "キャンセル"
            onClicked: dialog.cancel_chosen()
        }
        AppButton {
            id: accept_button
            objectName: dialog.accept_id
            x: parent.width - 8 - 100
            y: 8
            width: 100
            height: parent.height - 16
            text: dialog.accept_text
            primary: true
            onClicked: dialog.accept_chosen()
        }
    }
}
