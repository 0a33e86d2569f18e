#pragma once
// The power chart's texts in the program's three languages. The tab and its controls take them
// again from the text table of the build's language (keys in app/text_tables/); the ones drawn on
// the chart come only from here.
#include <string>

namespace tq {

enum class PowerText : int {
    TabTitle,
    Pause,
    Resume,  // the pause button's label while the chart is held
    Autoscale,
    WindowLabel,
    Menu,
    SaveCsv,
    SaveCsvTitle,
    SaveFailed,
    CaptureGone,
    NoReadings,
    VbusAxis,
    CurrentAxis,
    PowerAxis,
};

std::string PowerChartText(PowerText text);
// The time window's item in the window box: "10 秒" ... "10 分钟".
std::string ChartWindowText(int index);

}  // namespace tq
