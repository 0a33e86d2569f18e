/*
 * Gives each power-chart text in its simplified Chinese, traditional Chinese and English form
 * through PickText, and names the chart's time windows from kChartWindowsMs in seconds or minutes.
 */
#include "link/power_texts.h"

#include <array>

#include "link/power_chart.h"
#include "misc/text.h"

namespace tq {

std::string PowerChartText(PowerText text) {
    switch (text) {
        case PowerText::TabTitle:
            return PickText("功率曲线", "功率曲線", "Power");
        case PowerText::Pause:
            return PickText("暂停", "暫停", "Pause");
        case PowerText::Resume:
            return PickText("继续", "繼續", "Resume");
        case PowerText::Autoscale:
            return PickText("自动缩放", "自動縮放", "Autoscale");
        case PowerText::WindowLabel:
            return PickText("时间窗口", "時間窗口", "Window");
        case PowerText::Menu:
            return PickText("菜单", "菜單", "Menu");
        case PowerText::SaveCsv:
            return PickText("保存读数为CSV...", "保存讀數為CSV...", "Save readings as CSV...");
        case PowerText::SaveCsvTitle:
            return PickText("保存读数", "保存讀數", "Save readings");
        case PowerText::SaveFailed:
            return PickText("保存失败", "保存失敗", "The readings could not be saved");
        case PowerText::CaptureGone:
            return PickText("该波形已不在波形栏中", "該波形已不在波形欄中",
                            "That capture is no longer in a band");
        case PowerText::NoReadings:
            return PickText("没有读数", "沒有讀數", "No readings");
        case PowerText::VbusAxis:
            // The same text in every language, so PickText is not needed.
            return "VBUS (V)";
        case PowerText::CurrentAxis:
            return PickText("电流 (A)", "電流 (A)", "Current (A)");
        case PowerText::PowerAxis:
            return PickText("功率 (W)", "功率 (W)", "Power (W)");
    }
    // Reached only for a value outside the enum: an empty text.
    return {};
}

std::string ChartWindowText(int index) {
    // An index outside the windows gives an empty text.
    if (index < 0 || index >= static_cast<int>(kChartWindowsMs.size())) return {};
    const int64_t seconds = kChartWindowsMs[static_cast<size_t>(index)] / 1000;
    // Windows under a minute are named in seconds, the rest in whole minutes: 10000 ms gives "10
    // s", 120000 ms gives "2 min".
    if (seconds < 60) return std::to_string(seconds) + PickText(" 秒", " 秒", " s");
    return std::to_string(seconds / 60) + PickText(" 分钟", " 分鐘", " min");
}

}  // namespace tq
