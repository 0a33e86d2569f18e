// The report's and the step lines' words, one row per text in the order of ReportText.
#include "sweep/report_texts.h"

#include <iterator>

#include "misc/tri_text.h"

namespace tq::sweep {
namespace {

// Indexed by ReportText's value, so each new enumerator needs a row at the same place. Columns are
// simplified Chinese, traditional Chinese and English, and PickFilled fills each "{}" in order.
// "settle" appears twice because ColumnSettle and LineSettle are separate entries.
constexpr TriText kTexts[] = {
    {"充电器测试", "充電器測試", "Charger test"},
    {"请求电压与实测电压", "請求電壓與實測電壓", "Requested and measured voltage"},
    {"固定电压档的稳定过程", "固定電壓檔的穩定過程", "Settling of the fixed objects"},
    {"PPS 与 AVS 跟随误差", "PPS 與 AVS 跟隨誤差", "PPS and AVS tracking error"},
    {"虚线：各档的容差带（足够窄时才落在图内）。", "虛線：各檔的容差帶（足夠窄時才落在圖內）。",
     "Dashed: each object's tolerance band, where it is narrow enough to fall inside the plot."},
    {"测试步骤", "測試步驟", "Steps"},
    {"电源的供电能力", "電源的供電能力", "The source's offer"},
    {"线缆", "線纜", "The cable"},
    {"步", "步", "step"},
    {"档位", "檔位", "object"},
    {"请求 V", "請求 V", "requested V"},
    {"应答", "應答", "answer"},
    {"到 PS_RDY ms", "到 PS_RDY ms", "to PS_RDY ms"},
    {"稳定", "穩定", "settle"},
    {"容差带", "容差帶", "band"},
    {"平均 V", "平均 V", "mean V"},
    {"误差 mV", "誤差 mV", "error mV"},
    {"纹波 mVpp", "紋波 mVpp", "ripple mVpp"},
    {"表头 V", "錶頭 V", "meter V"},
    {"协议检查", "協議檢查", "checker"},
    {"结论", "結論", "verdict"},
    {"无问题", "無問題", "clean"},
    {"序号", "序號", "position"},
    {"范围 V", "範圍 V", "range V"},
    {"电流 / 功率", "電流 / 功率", "current / power"},
    {"没有收到电源能力。", "沒有收到電源能力。", "No offer was received."},
    {"电源支持 EPR", "電源支援 EPR", "The source is EPR capable"},
    {"电源不提供 EPR", "電源不提供 EPR", "The source offers no EPR"},
    {"；上表为其 EPR 供电能力（进入 EPR 模式后）。", "；上表為其 EPR 供電能力（進入 EPR 模式後）。",
     "; the offer above is its EPR offer (after EPR mode entry)."},
    {"没有 e-Marker 应答（无标记的线缆最多通过 3 A）。", "沒有 e-Marker 應答（無標記的線纜最多通過 3 A）。",
     "No e-Marker answered (an unmarked cable carries at most 3 A)."},
    {"请求电压 (V)", "請求電壓 (V)", "requested voltage (V)"},
    {"实测电压 (V)", "實測電壓 (V)", "measured voltage (V)"},
    {"距 PS_RDY 的时间 (ms)", "距 PS_RDY 的時間 (ms)", "time from PS_RDY (ms)"},
    {"VBUS (V)", "VBUS (V)", "VBUS (V)"},
    {"实测 − 请求 (mV)", "實測 − 請求 (mV)", "measured − requested (mV)"},
    {"第 {} 步", "第 {} 步", "step {}"},
    {"{} 容差", "{} 容差", "{} tolerance"},
    {"已运行 {}/{} 步；PS_RDY 后记录 {} ms；{}；测试结束时{}。",
     "已執行 {}/{} 步；PS_RDY 後記錄 {} ms；{}；測試結束時{}。",
     "{} of {} steps ran; settle window {} ms after PS_RDY; {}; the sweep ended {}."},
    {"可编程范围步进 {} mV", "可程式範圍步進 {} mV", "programmable ranges in steps of {} mV"},
    {"每个可编程范围取 8 点", "每個可程式範圍取 8 點", "8 points across each programmable range"},
    {"已回到 5 V 并断开", "已回到 5 V 並斷開", "at 5 V and detached"},
    {"未能联系到仪器", "未能聯繫到儀器", "without reaching the instrument"},
    {"步骤 {}/{}", "步驟 {}/{}", "step {}/{}"},
    {"稳定", "穩定", "settle"},
    {"平均", "平均", "mean"},
    {"误差", "誤差", "error"},
    {"纹波", "紋波", "ripple"},
    {"报告：{}", "報告：{}", "report: {}"},
    {"停止中：回到 5 V 后断开", "停止中：回到 5 V 後斷開", "stopping: 5 V, then the sink detaches"},
};
// Compares the row count with LineStopping + 1, so LineStopping must stay the last enumerator. A
// missing or extra row fails the build, but rows that are present and out of order do not.
static_assert(std::size(kTexts) == static_cast<size_t>(ReportText::LineStopping) + 1,
              "one row per ReportText");

}  // namespace

// The enum value is the row index; args fill the row's "{}" markers one after another in the
// chosen language.
std::string ReportWords(ReportText id, std::initializer_list<std::string_view> args, int language) {
    return PickFilled(kTexts[static_cast<size_t>(id)], args, language);
}

// Language 0 gives zh-Hans and 1 gives zh-Hant; any other number, including out-of-range ones,
// gives en.
std::string_view ReportHtmlLang(int language) {
    return language == 0 ? "zh-Hans" : language == 1 ? "zh-Hant" : "en";
}

}  // namespace tq::sweep
