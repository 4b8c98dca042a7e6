import QtQuick
import QtQuick.Shapes

// One stroked icon from Icons.js, scaled from its 24 x 24 view box to `size`.
Shape {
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
