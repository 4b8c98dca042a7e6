import QtQuick
import QtQuick.Shapes

// One stroked icon from Icons.js, scaled from its 24 x 24 view box to `size`.
Item {
    id: icon
    property string path: ""
    property real size: 24
    property color stroke_color: "#000000"
    property real stroke_width: 1.6
    property bool filled: false              // the path is a filled outline, drawn without a stroke

    width: size
    height: size
    visible: path !== ""
    Accessible.role: Accessible.Graphic

    // The software scene graph draws a shape whole when the clip around it leaves nothing of it (a row
    // out of a list's view, a page behind the keyboard help); drawn through a layer it is clipped like an
    // image. The layer's own item stays inside this one, out of the way of the caller's layouts.
    Shape {
        anchors.fill: parent
        layer.enabled: true

        ShapePath {
            strokeColor: icon.filled ? "transparent" : icon.stroke_color
            strokeWidth: icon.filled ? 0 : icon.stroke_width
            fillColor: icon.filled ? icon.stroke_color : "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            scale: Qt.size(icon.size / 24, icon.size / 24)
            PathSvg { path: icon.path }
        }
    }
}
