import QtQuick
import Rararodar.Ui

// The host API reference page: constant texts and boxes in one column, the same in both schemes. Its
// width comes from the dialog; its height is that of its wrapped texts.
Rectangle {
    id: page
    objectName: "host_api_reference_root"
    color: "#F6F2EA"
    implicitHeight: column.implicitHeight

    readonly property var text_styles: ({
        title: { size: 32, weight: 700, color: "#1F1F1F" },
        lead: { size: 16, weight: 400, color: "#6B6258" },
        heading: { size: 21.6, weight: 700, color: "#1F1F1F" },
        card_heading: { size: 16, weight: 700, color: "#1F1F1F" },
        bullet: { size: 16, weight: 400, color: "#1F1F1F" },
        signature: { size: 16, weight: 700, color: "#0F766E" },
        description: { size: 16, weight: 400, color: "#1F1F1F" },
        code: { size: 15.2, color: "#F9FAFB" }  // no weight of its own
    })
    readonly property var box_styles: ({
        first_steps: { fill: "#D7F0EB", border: "#9FD4CA", radius: 12, padding: 16, spacing: 10 },
        api: { fill: "#FFFDF8", border: "#D8CFC0", radius: 12, padding: 16, spacing: 10 },
        code: { fill: "#1F2937", border: "#374151", radius: 10, padding: 14, spacing: 8 }
    })

    component ReferenceText: Text {
        required property var block
        readonly property var style: page.text_styles[block.kind]
        objectName: block.id
        text: block.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: style.size
        font.weight: style.weight !== undefined ? style.weight : Qt.application.font.weight
        color: style.color
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    component ReferenceBox: Rectangle {
        id: box
        required property var block
        default property alias content: inner.data
        readonly property var style: page.box_styles[block.box]
        color: style.fill
        border.color: style.border
        border.width: 1
        radius: style.radius
        implicitHeight: inner.implicitHeight
        Column {
            id: inner
            width: parent.width
            padding: box.style.padding
            spacing: box.style.spacing
        }
    }

    Column {
        id: column
        width: page.width
        padding: 20
        spacing: 14
        Repeater {
            model: HostApiReferenceContent.blocks()
            Loader {
                id: outer
                required property var modelData
                width: column.width - 40
                sourceComponent: modelData.box === "" ? column_text : column_box
                Component {
                    id: column_text
                    ReferenceText { block: outer.modelData; width: outer.width }
                }
                Component {
                    id: column_box
                    ReferenceBox {
                        id: card
                        block: outer.modelData
                        width: outer.width
                        Repeater {
                            model: card.block.children
                            Loader {
                                id: middle
                                required property var modelData
                                width: card.width - 2 * card.style.padding
                                sourceComponent: modelData.box === "" ? card_text : code_box
                                Component {
                                    id: card_text
                                    ReferenceText { block: middle.modelData; width: middle.width }
                                }
                                Component {
                                    id: code_box
                                    ReferenceBox {
                                        id: code
                                        block: middle.modelData
                                        width: middle.width
                                        ReferenceText {
                                            block: code.block.children[0]
                                            width: code.width - 2 * code.style.padding
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
