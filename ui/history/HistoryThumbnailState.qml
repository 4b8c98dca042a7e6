import QtQuick

// The thumbnail slot of an image row without a picture yet, or without one at all. Any state other
// than "pending" reads as "no image".
Item {
    id: slot
    required property var history_row
    readonly property bool pending: history_row.thumbnail_state === "pending"

    objectName: "history-thumbnail-state-" + history_row.listed_id
    width: 26
    height: 26
    Accessible.role: Accessible.StaticText
    Accessible.name: pending ? "履歴画像を読込中" : "履歴画像を表示できません"

    // Centred on the square and allowed past its sides: at 10 px the longer text still ends before the
    // preview starts.
    Text {
        objectName: "history-thumbnail-state-text-" + slot.history_row.listed_id
        anchors.centerIn: parent
        text: slot.pending ? "読込中" : "画像なし"
        textFormat: Text.PlainText
        font.pixelSize: 10
        color: slot.history_row.content_color
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
