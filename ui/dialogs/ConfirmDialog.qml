import QtQuick
import Rararodar.Ui
import "../controls"

// The shared body of the two delete confirmations: a dimmed backdrop that swallows the pointer, a
// centred frame with the title, the message, the line naming the item, and cancel / accept buttons.
// The cancel button takes the focus when the dialog appears; Tab toggles between the two buttons.
Item {
    id: dialog
    required property var main_window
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

    // Tab and Shift+Tab both move to the other button; the focus never leaves the dialog.
    function toggle_focus() {
        if (cancel_button.focused)
            accept_button.take_focus()
        else
            cancel_button.take_focus()
    }

    readonly property bool dark: main_window.ui_palette.palette_dark
    readonly property color foreground: main_window.ui_palette.palette_text
    // The frame grows by the item line so the fixed layout keeps its room.
    readonly property real frame_height: 170 + (subject_text !== "" ? subject.implicitHeight + 4 : 0)
    readonly property rect frame_rect: NavigationRules.confirm_frame(main_window.width, main_window.height,
                                                                     max_width, frame_height)
    readonly property var content_layout: BoxLayout.solve([
        { minimum: title.implicitHeight, preferred: title.implicitHeight },
        { minimum: message_cell.implicitHeight, preferred: message_cell.implicitHeight },
        { minimum: cancel_button.implicitHeight + 16, preferred: cancel_button.implicitHeight + 16 }
    ], frame_height, 22, 16)

    x: 0
    y: 0
    width: main_window.width
    height: main_window.height

    Rectangle {
        objectName: "dialog_backdrop"
        anchors.fill: parent
        color: "#66000000"
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            hoverEnabled: true
            onWheel: (wheel) => wheel.accepted = true
        }
    }

    Rectangle {
        id: frame
        objectName: dialog.frame_id
        x: dialog.frame_rect.x
        y: dialog.frame_rect.y
        width: dialog.frame_rect.width
        height: dialog.frame_height
        color: dialog.dark ? "#2B2B2B" : "#FFFFFF"
        border.width: 1
        border.color: dialog.dark ? "#555555" : "#C8C8C8"
        radius: 8
        Accessible.role: Accessible.Grouping
        Accessible.name: dialog.frame_label

        FocusScope {
            id: scope
            objectName: "confirm_dialog_scope"
            anchors.fill: parent
            focus: true
            activeFocusOnTab: true
            Keys.onPressed: (event) => {
                const key = KeyLayer.normalize(event.key, event.modifiers, event.text, event.isAutoRepeat)
                if (key.text === KeyLayer.escape) {
                    dialog.cancel_chosen()
                } else if (event.key === Qt.Key_Tab || event.key === Qt.Key_Backtab) {
                    dialog.toggle_focus()
                } else {
                    event.accepted = false
                    return
                }
                event.accepted = true
            }

            Text {
                id: title
                x: 22
                y: dialog.content_layout[0]
                width: frame.width - 44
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
                width: frame.width - 44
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
                width: frame.width - 44
                height: dialog.content_layout[5]
                AppButton {
                    id: cancel_button
                    objectName: dialog.cancel_id
                    x: parent.width - 8 - 100 - 8 - 100
                    y: 8
                    width: 100
                    height: parent.height - 16
                    text: "キャンセル"
                    takes_tab: true
                    onTab_pressed: dialog.toggle_focus()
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
                    takes_tab: true
                    onTab_pressed: dialog.toggle_focus()
                    onClicked: dialog.accept_chosen()
                }
            }
        }
    }

    Timer {
        objectName: "confirm_dialog_focus_timer"
        interval: 1
        running: true
        onTriggered: cancel_button.take_focus()
    }
}
