import QtQuick
import QtCharts
import Toou2D 1.0

// A themed panel with an area chart between two line series (upper and lower edge) over
// sampleCount samples and values -1 to 1, a zero line and evenly spaced split lines.
Rectangle {
    id: root

    property alias leftLineSeries: upperSeries
    property alias rightLineSeries: lowerSeries
    property int sampleCount: 2000
    property int spliteCount: 20
    property alias groupName: binder.groupName

    TThemeBinder {
        id: binder
        className: "CRectangle"
        groupName: "chart_view_bg"
        state: root.enabled ? root.state : "disable"

        property alias color: root.color
        property alias radius: root.radius
        property alias areaSeriesColor: area.color
        property alias areaSeriesBorderColor: area.borderColor

        Component.onCompleted: initialize()
    }
    onGroupNameChanged: binder.initialize()

    Rectangle {
        x: 0; y: 0; width: 12; height: 12; radius: 4
        color: root.color
    }
    Rectangle {
        x: 0; y: root.height - 12; width: 12; height: 12; radius: 4
        color: root.color
    }

    CRectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 12
        groupName: "chart_view_top_rect_bg"
    }

    ChartView {
        id: chart
        anchors.fill: parent
        anchors.topMargin: 20
        anchors.bottomMargin: 20
        dropShadowEnabled: false
        backgroundRoundness: 4
        backgroundColor: "transparent"
        plotAreaColor: "transparent"
        plotArea: Qt.rect(0, 0, width, height)
        margins { left: 0; right: 0; top: 0; bottom: 0 }
        legend.visible: false
        antialiasing: true
        animationOptions: ChartView.NoAnimation

        ValueAxis {
            id: axisX
            min: 0
            max: root.sampleCount
            visible: false
            gridVisible: false
            minorGridVisible: false
            labelsVisible: false
            lineVisible: false
        }
        ValueAxis {
            id: axisY
            min: -1
            max: 1
            visible: false
            gridVisible: false
            minorGridVisible: false
            labelsVisible: false
            lineVisible: false
            gridLineColor: "#404060"
        }
        AreaSeries {
            id: area
            axisX: axisX
            axisY: axisY
            borderWidth: 0
            upperSeries: LineSeries { id: upperSeries }
            lowerSeries: LineSeries { id: lowerSeries }
        }
    }

    Repeater {
        model: Math.max(0, root.spliteCount - 1)
        delegate: CRectangle {
            required property int index
            x: (index + 1) * ((root.width - 1) / root.spliteCount)
            width: 1
            height: root.height
            groupName: "chart_view_splite_line"
        }
    }

    Rectangle {
        y: root.height / 2
        width: root.width
        height: 1
        color: area.color
    }
}
