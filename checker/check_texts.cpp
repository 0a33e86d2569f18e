/*
 * Holds every checker text in Simplified Chinese, Traditional Chinese and English, one table row
 * per TCheckText, along with the number formatters the findings use. CheckText picks a row's
 * pattern for the language through CheckTextPattern. It then has QuoteLimits replace the named
 * limit marks such as "{tTransmit}" with their figures, and FillPattern fill the remaining plain
 * "{}" marks in order from the arguments. The long number forms keep a fixed count of decimals
 * through FormatMilli. The short forms pass through ShortMilli, which drops trailing zeros and a
 * bare point. Times arrive as ticks of 0.1 µs and are scaled by FormatScaled.
 */
#include "checker/check_texts.h"

#include <array>

#include "checker/limit_quotes.h"
#include "misc/number_text.h"
#include "misc/tri_text.h"

namespace tq {
namespace {

// One text in the three scripts, in the order of the language numbers 0, 1 and 2 that
// CheckTextPattern switches on.
struct Entry {
    std::string_view Simplified;
    std::string_view Traditional;
    std::string_view English;
};

// One row per TCheckText, in its order.
constexpr std::array<Entry, static_cast<size_t>(TCheckText::Count_)> kTexts = {{
    {"没有PD消息", "沒有PD消息", "no PD messages"},
    {"未见到合约", "未見到合約", "no contract seen"},
    {"未见到合约：电源最高{}", "未見到合約：電源最高{}", "no contract seen: the source offers {}"},
    {"当前合约{}：{}", "當前合約{}：{}", "{} in force: {}"},
    {"已是电源的最高档", "已是電源的最高檔", "the most the source offers"},
    {"电源最高{}", "電源最高{}", "source offers {}"},
    {"受电端最多要{}", "受電端最多要{}", "the sink asks for at most {}"},
    {"线缆额定{}", "線纜額定{}", "the cable is rated {}"},
    {"受限于线缆", "受限於線纜", "so the cable limits it"},
    {"受限于受电端的需求", "受限於受電端的需求", "so the sink's needs limit it"},
    {"受电端要的更多（Capability Mismatch）", "受電端要的更多（Capability Mismatch）",
     "the sink wants more (Capability Mismatch)"},
    {"受电端选了较低的一档", "受電端選了較低的一檔", "the sink chose less"},
    {"，", "，", ", "},

    {"CRC错误：收到{}，应为{}；{}", "CRC錯誤：收到{}，應為{}；{}",
     "CRC mismatch: received {}, computed {}; {}"},
    {"对方仍回了GoodCRC", "對方仍回了GoodCRC", "a GoodCRC followed it anyway"},
    {"对方没有回GoodCRC", "對方沒有回GoodCRC", "no GoodCRC followed"},
    {"{}没有收到GoodCRC（共发送{}次）", "{}沒有收到GoodCRC（共發送{}次）",
     "{} got no GoodCRC after {} tries"},
    {"{}没有收到GoodCRC：受电端尚未应答（接入时属正常）", "{}沒有收到GoodCRC：受電端尚未應答（接入時屬正常）",
     "{} got no GoodCRC: the sink is not answering yet (normal at attach)"},
    {"GoodCRC在消息后{} µs才开始（tTransmit最长{tTransmit}）",
     "GoodCRC在消息後{} µs才開始（tTransmit最長{tTransmit}）",
     "GoodCRC starts {} µs after the message (tTransmit {tTransmit} max)"},
    {"GoodCRC在消息后{} µs才开始，发送方的tReceive（{tReceive}）已过",
     "GoodCRC在消息後{} µs才開始，發送方的tReceive（{tReceive}）已過",
     "GoodCRC starts {} µs after the message, past the sender's tReceive ({tReceive})"},
    {"第{}次发送才收到GoodCRC", "第{}次發送才收到GoodCRC", "acknowledged only on try {}"},
    {"共发送{}次，超过1+nRetryCount（{}）", "共發送{}次，超過1+nRetryCount（{}）",
     "sent {} times, more than 1 + nRetryCount ({})"},
    {"MessageID {}与上一条已确认的消息相同却不是重发：接收方会当作重复丢弃",
     "MessageID {}與上一條已確認的消息相同卻不是重發：接收方會當作重複丟棄",
     "MessageID {} repeats the last acknowledged one without being a retry: the receiver drops it"},
    {"MessageID为{}，应为{}", "MessageID為{}，應為{}", "MessageID {}, expected {}"},
    {"{}发出的MessageID {}的消息没有录到（对方的GoodCRC表明它已送达）",
     "{}發出的MessageID {}的消息沒有錄到（對方的GoodCRC表明它已送達）",
     "a message from {} with MessageID {} was not captured"},
    {"一段传输在前导码之后无法读出：冲突或信号受损", "一段傳輸在前導碼之後無法讀出：衝突或信號受損",
     "a transmission cannot be read after its preamble: a collision or a damaged signal"},
    {"解码在此中止（{}），之后的消息没有列出", "解碼在此中止（{}），之後的消息沒有列出",
     "decoding stopped here ({}); the messages after it are not listed"},

    {"{}在{}之后{} ms才到（tReceiverResponse最长{tReceiverResponse}）",
     "{}在{}之後{} ms才到（tReceiverResponse最長{tReceiverResponse}）",
     "{} answered {} after {} ms (tReceiverResponse {tReceiverResponse} max)"},
    {"{}在{}之后{} ms才到，超过tSenderResponse（{tSenderResponse}）",
     "{}在{}之後{} ms才到，超過tSenderResponse（{tSenderResponse}）",
     "{} answered {} after {} ms, past tSenderResponse ({tSenderResponse})"},
    {"{}之后{} ms内没有{}（tSenderResponse {tSenderResponse}）",
     "{}之後{} ms內沒有{}（tSenderResponse {tSenderResponse}）",
     "{} unanswered for {} ms: no {} (tSenderResponse {tSenderResponse})"},
    {"PS RDY在Accept之后{} ms才到，超过tPSTransition（{tPSTransition}）",
     "PS RDY在Accept之後{} ms才到，超過tPSTransition（{tPSTransition}）",
     "PS RDY came {} ms after Accept, past tPSTransition ({tPSTransition})"},
    {"Accept之后{} ms内没有PS RDY（tPSTransition {tPSTransition}）",
     "Accept之後{} ms內沒有PS RDY（tPSTransition {tPSTransition}）",
     "no PS RDY within {} ms after Accept (tPSTransition {tPSTransition})"},
    {"PS RDY在Accept之后仅{} ms，早于tSrcTransition（{tSrcTransition}）",
     "PS RDY在Accept之後僅{} ms，早於tSrcTransition（{tSrcTransition}）",
     "PS RDY only {} ms after Accept, before tSrcTransition ({tSrcTransition})"},
    {"硬复位（自上次合约以来第{}次）", "硬復位（自上次合約以來第{}次）",
     "Hard Reset ({} since the last contract)"},
    {"连续{}次硬复位，超过nHardResetCount（{nHardResetCount}）：协商陷入循环",
     "連續{}次硬復位，超過nHardResetCount（{nHardResetCount}）：協商陷入循環",
     "{} Hard Resets in a row, more than nHardResetCount ({nHardResetCount}): the negotiation loops"},
    {"Source Capabilities连续{}次无人应答，超过nCapsCount（{nCapsCount}）",
     "Source Capabilities連續{}次無人應答，超過nCapsCount（{nCapsCount}）",
     "Source Capabilities sent {} times without an answer, more than nCapsCount ({nCapsCount})"},
    {"PPS合约下{} ms没有Request，超过tPPSRequest（{tPPSRequest}）",
     "PPS合約下{} ms沒有Request，超過tPPSRequest（{tPPSRequest}）",
     "no Request for {} ms in a PPS contract, past tPPSRequest ({tPPSRequest})"},

    {"请求第{}档，而Source Capabilities只有{}档", "請求第{}檔，而Source Capabilities只有{}檔",
     "requests object {}, but the Source Capabilities hold {}"},
    {"工作电流{}超过第{}档的{}", "工作電流{}超過第{}檔的{}", "operating current {} above object {}'s {}"},
    {"最大工作电流{}超过第{}档的{}，却没有置Capability Mismatch",
     "最大工作電流{}超過第{}檔的{}，卻沒有置Capability Mismatch",
     "maximum operating current {} above object {}'s {} without Capability Mismatch"},
    {"工作功率{}超过第{}档的{}", "工作功率{}超過第{}檔的{}", "operating power {} above object {}'s {}"},
    {"PPS电压{}超出第{}档的{}–{}", "PPS電壓{}超出第{}檔的{}–{}", "PPS voltage {} outside object {}'s {}–{}"},
    {"PPS电流{}超过第{}档的{}", "PPS電流{}超過第{}檔的{}", "PPS current {} above object {}'s {}"},
    {"受电端置了Capability Mismatch：需要的超过电源所提供的",
     "受電端置了Capability Mismatch：需要的超過電源所提供的",
     "the sink sets Capability Mismatch: it needs more than the source offers"},
    {"电源接受了一个违反第{}档的请求", "電源接受了一個違反第{}檔的請求",
     "the source accepted a request that breaks object {}"},
    {"AVS电压{}超出第{}档的{}–{}", "AVS電壓{}超出第{}檔的{}–{}", "AVS voltage {} outside object {}'s {}–{}"},
    {"AVS电流{}在{}时超过第{}档的{}", "AVS電流{}在{}時超過第{}檔的{}",
     "AVS current {} at {} above object {}'s {}"},

    {"没有SPR显式合约就进入了EPR模式", "沒有SPR顯式合約就進入了EPR模式",
     "EPR Mode entered without an explicit SPR contract"},
    {"电源的Source Capabilities没有置EPR Mode Capable，却进入了EPR模式",
     "電源的Source Capabilities沒有置EPR Mode Capable，卻進入了EPR模式",
     "EPR Mode entered, but the source's capabilities do not set EPR Mode Capable"},
    {"进入EPR模式前没有录到线缆的Discover Identity", "進入EPR模式前沒有錄到線纜的Discover Identity",
     "EPR Mode entered without a captured Discover Identity of the cable"},
    {"线缆不支持EPR（额定{}，EPR需要{EprCableVoltage}且置EPR Capable），却进入了EPR模式",
     "線纜不支援EPR（額定{}，EPR需要{EprCableVoltage}且置EPR Capable），卻進入了EPR模式",
     "EPR Mode entered over a cable that is not EPR capable (rated {}; EPR needs {EprCableVoltage} and EPR "
     "Capable)"},
    {"EPR模式下{} ms没有消息（受电端应发EPR_KeepAlive），超过tSinkEPRKeepAlive（{tSinkEPRKeepAlive}）",
     "EPR模式下{} ms沒有消息（受電端應發EPR_KeepAlive），超過tSinkEPRKeepAlive（{tSinkEPRKeepAlive}）",
     "no message for {} ms in EPR Mode (the sink owes an EPR_KeepAlive), past tSinkEPRKeepAlive "
     "({tSinkEPRKeepAlive})"},
    {"Data_Reset没有得到Accept就发出了Data_Reset_Complete",
     "Data_Reset沒有得到Accept就發出了Data_Reset_Complete",
     "Data_Reset_Complete without an Accept of the Data_Reset"},
    {"Source_Capabilities_Extended给出的PDP为{}，而供电能力最高达{}",
     "Source_Capabilities_Extended給出的PDP為{}，而供電能力最高達{}",
     "Source_Capabilities_Extended gives a PDP of {}, but the offers reach {}"},

    {"发出PS RDY时VBUS为{}，不在{}之内", "發出PS RDY時VBUS為{}，不在{}之內",
     "VBUS {} when PS RDY was sent, outside {}"},
    {"VBUS用了{} ms才稳定到{}，超过tSrcSettle（{tSrcSettle}）",
     "VBUS用了{} ms才穩定到{}，超過tSrcSettle（{tSrcSettle}）",
     "VBUS took {} ms to settle at {}, past tSrcSettle ({tSrcSettle})"},
    {"VBUS稳定在{}，不在{}之内", "VBUS穩定在{}，不在{}之內", "VBUS steady at {}, outside {}"},
    {"VBUS过冲到{}，超过vSrcValid上限{}", "VBUS過衝到{}，超過vSrcValid上限{}",
     "VBUS overshoots to {}, above vSrcValid's {}"},
    {"VBUS跌到{}，低于vSafe5V（{vSafe5V}）", "VBUS跌到{}，低於vSafe5V（{vSafe5V}）",
     "VBUS droops to {}, below vSafe5V ({vSafe5V})"},

    {"合约电流{}超过线缆额定的{}", "合約電流{}超過線纜額定的{}",
     "contract current {} above the cable's rating of {}"},
    {"合约电压{}超过线缆额定的{}", "合約電壓{}超過線纜額定的{}",
     "contract voltage {} above the cable's rating of {}"},

    {"{}的GoodCRC没有录到，但它已送达（之后的{}证明了这一点）",
     "{}的GoodCRC沒有錄到，但它已送達（之後的{}證明了這一點）",
     "{}: its GoodCRC was lost by the capture, but it arrived (proved by {} after it)"},
    {"{}的GoodCRC没有录到，但它已送达（发送方随后的GoodCRC {}表明对方已回答）",
     "{}的GoodCRC沒有錄到，但它已送達（發送方隨後的GoodCRC {}表明對方已回答）",
     "{}: its GoodCRC was lost by the capture, but it arrived (proved by the sender's GoodCRC {} for its "
     "peer's answer)"},
    {"对方的Accept（MessageID {}）没有录到：此GoodCRC和随后的PS RDY表明它已发出",
     "對方的Accept（MessageID {}）沒有錄到：此GoodCRC和隨後的PS RDY表明它已發出",
     "the Accept (MessageID {}) was lost by the capture (proved by this GoodCRC and the PS RDY after it)"},
    {"没有线缆插头应答Discover Identity：线缆没有e-Marker，按{UnmarkedCableCurrent}计",
     "沒有線纜插頭應答Discover Identity：線纜沒有e-Marker，按{UnmarkedCableCurrent}計",
     "no cable plug answered Discover Identity: no e-Marker, the cable counts as {UnmarkedCableCurrent}"},
    {"Discover Identity在上一次尝试后{} ms就再次发送，短于tDiscoverIdentity（{} ms）",
     "Discover Identity在上一次嘗試後{} ms就再次發送，短於tDiscoverIdentity（{} ms）",
     "Discover Identity sent again {} ms after the last attempt, before tDiscoverIdentity ({} ms)"},
    {"会话重新开始：{}", "會話重新開始：{}", "the session restarts: {}"},
    {"{}从MessageID 0重新计数", "{}從MessageID 0重新計數", "{} counts from MessageID 0 again"},
    {"SOP上的下一条消息也从0开始", "SOP上的下一條消息也從0開始",
     "the next message on SOP starts at 0 as well"},
    {"PD协议版本与之前不同", "PD協議版本與之前不同", "another PD revision in the header than before"},
    {"电源重新发出Source Capabilities", "電源重新發出Source Capabilities", "the source offers anew"},
    {"未见到合约：电源{}次提供最高{}，受电端没有应答", "未見到合約：電源{}次提供最高{}，受電端沒有應答",
     "no contract seen: the source offered {} times up to {}, and no sink answered"},
    {"没有有效合约：电源接受了第{}档的请求，但Source Capabilities只有{}档",
     "沒有有效合約：電源接受了第{}檔的請求，但Source Capabilities只有{}檔",
     "no valid contract: the source accepted a request for object {}, but offers only {}"},
    {"当前没有合约：最后的合约{}{}", "當前沒有合約：最後的合約{}{}",
     "no contract in force: the last one, {}, {}"},
    {"被硬复位结束", "被硬復位結束", "ended with a Hard Reset"},
    {"随会话重新开始而结束", "隨會話重新開始而結束", "ended when the session restarted"},
    {"之后的请求尚未生效", "之後的請求尚未生效", "and the request after it did not come into force"},
    {"受电端没有置EPR Mode Capable", "受電端沒有置EPR Mode Capable", "the sink is not EPR capable"},
    {"线缆不支持EPR（额定{}）", "線纜不支援EPR（額定{}）", "the cable is not EPR capable (rated {})"},

    {"{}在{}之前发送", "{}在{}之前發送", "{} sent before {}"},
    {"Enter Mode的对象位置为{}，而Discover Modes只给出{}个模式",
     "Enter Mode的物件位置為{}，而Discover Modes只給出{}個模式",
     "Enter Mode names object position {}, but Discover Modes gave {} mode(s)"},
    {"{}由UFP发起：只有DFP可以发起此命令", "{}由UFP發起：只有DFP可以發起此命令",
     "{} started by the UFP: only the DFP may start it"},
    {"{}的回复在{} ms后才到，超过tVDMReceiverResponse（{tVDMReceiverResponse}）",
     "{}的回覆在{} ms後才到，超過tVDMReceiverResponse（{tVDMReceiverResponse}）",
     "{} answered after {} ms, past tVDMReceiverResponse ({tVDMReceiverResponse})"},
    {"{}的回复在{} ms后才到，发起方的tVDMSenderResponse（{tVDMSenderResponse}）已过",
     "{}的回覆在{} ms後才到，發起方的tVDMSenderResponse（{tVDMSenderResponse}）已過",
     "{} answered after {} ms, when the initiator's tVDMSenderResponse ({tVDMSenderResponse}) had run out"},
    {"{}没有回复（tVDMSenderResponse {tVDMSenderResponse}）",
     "{}沒有回覆（tVDMSenderResponse {tVDMSenderResponse}）",
     "{} got no answer (tVDMSenderResponse {tVDMSenderResponse})"},
    {"Enter Mode的回复在{} ms后才到，超过tVDMEnterMode（{tVDMEnterMode}）",
     "Enter Mode的回覆在{} ms後才到，超過tVDMEnterMode（{tVDMEnterMode}）",
     "Enter Mode answered after {} ms, past tVDMEnterMode ({tVDMEnterMode})"},
    {"Exit Mode的回复在{} ms后才到，超过tVDMExitMode（{tVDMExitMode}）",
     "Exit Mode的回覆在{} ms後才到，超過tVDMExitMode（{tVDMExitMode}）",
     "Exit Mode answered after {} ms, past tVDMExitMode ({tVDMExitMode})"},
    {"BUSY之后{} ms就重发{}，早于tVDMBusy（{tVDMBusy}）", "BUSY之後{} ms就重發{}，早於tVDMBusy（{tVDMBusy}）",
     "{} ms after a BUSY, {} was sent again, before tVDMBusy ({tVDMBusy})"},
    {"Enter Mode被NAK后仍发送{}", "Enter Mode被NAK後仍發送{}", "{} sent although Enter Mode was NAKed"},
    {"DP Configure选择引脚分配{}，对方的DisplayPort Capabilities只提供{}",
     "DP Configure選擇接腳分配{}，對方的DisplayPort Capabilities只提供{}",
     "DP Configure selects pin assignment {}, but the other side's DisplayPort Capabilities offer only {}"},
    {"无源USB 2.0线缆无法承载DisplayPort引脚分配{}", "無源USB 2.0線纜無法承載DisplayPort接腳分配{}",
     "a passive USB 2.0 cable cannot carry DisplayPort pin assignment {}"},
    {"线缆速度（{}）低于USB4所需", "線纜速度（{}）低於USB4所需",
     "the cable's speed ({}) is below what USB4 needs"},

    {"显示/数据：{}", "顯示/資料：{}", "Display/data: {}"},
    {"DisplayPort 已进入：引脚分配{}（{}），HPD 高", "DisplayPort 已進入：接腳分配{}（{}），HPD 高",
     "DisplayPort entered: pin assignment {} ({}), HPD high"},
    {"Thunderbolt 3 已进入", "Thunderbolt 3 已進入", "Thunderbolt 3 entered"},
    {"USB4 已进入，速率 {} Gbit/s", "USB4 已進入，速率 {} Gbit/s", "USB4 entered at {} Gbit/s"},
    {"没有 DisplayPort：Discover SVIDs 中没有 SVID 0xFF01",
     "沒有 DisplayPort：Discover SVIDs 中沒有 SVID 0xFF01",
     "no DisplayPort: SVID 0xFF01 is not in Discover SVIDs"},
    {"DisplayPort 未进入：Enter Mode 被 NAK", "DisplayPort 未進入：Enter Mode 被 NAK",
     "DisplayPort not entered: Enter Mode NAKed"},
    {"Thunderbolt 3 未进入：Enter Mode 被 NAK", "Thunderbolt 3 未進入：Enter Mode 被 NAK",
     "Thunderbolt 3 not entered: Enter Mode NAKed"},
    {"DisplayPort 配置了对方未提供的引脚分配{}（对方提供{}）",
     "DisplayPort 配置了對方未提供的接腳分配{}（對方提供{}）",
     "DisplayPort configured on pin assignment {}, which the other side does not offer (it offers {})"},
    {"DisplayPort 已进入，但 DP Configure（引脚分配{}）被 NAK",
     "DisplayPort 已進入，但 DP Configure（接腳分配{}）被 NAK",
     "DisplayPort entered, but DP Configure (pin assignment {}) was NAKed"},
    {"DisplayPort 已进入，但 UFP 的 DP Status 从未报告已连接（没有显示器，或其链路失败）",
     "DisplayPort 已進入，但 UFP 的 DP Status 從未報告已連接（沒有顯示器，或其鏈路失敗）",
     "DisplayPort entered, but the UFP's DP Status never reports connected (no monitor, or its link failed)"},
    {"DisplayPort 已进入：引脚分配{}，但 HPD 一直为低（没有显示器，或其链路失败）",
     "DisplayPort 已進入：接腳分配{}，但 HPD 一直為低（沒有顯示器，或其鏈路失敗）",
     "DisplayPort entered on pin assignment {}, but HPD stays low (no monitor, or its link failed)"},
    {"DisplayPort 已由 Exit Mode 结束", "DisplayPort 已由 Exit Mode 結束", "DisplayPort ended by Exit Mode"},
    {"DisplayPort 已由 Hard Reset 结束", "DisplayPort 已由 Hard Reset 結束",
     "DisplayPort ended by a Hard Reset"},
    {"线缆无法承载 DisplayPort：引脚分配{}需要高速线对，而这是无源 USB 2.0 线缆",
     "線纜無法承載 DisplayPort：接腳分配{}需要高速線對，而這是無源 USB 2.0 線纜",
     "the cable cannot carry DisplayPort: pin assignment {} needs SuperSpeed pairs, and this is a passive "
     "USB 2.0 cable"},
    {"USB4 未能进入：线缆速度（{}）低于 USB4 所需", "USB4 未能進入：線纜速度（{}）低於 USB4 所需",
     "USB4 not reached: the cable's speed ({}) is below USB4's"},
    {"USB4 未进入：Enter_USB 被拒绝", "USB4 未進入：Enter_USB 被拒絕",
     "USB4 not entered: Enter_USB rejected"},
    {"没有进入交替模式：发现止于{}", "沒有進入交替模式：探索止於{}",
     "no alternate mode entered: discovery stopped after {}"},
    {"4通道DP", "4通道DP", "4-lane DP"},
    {"2通道DP + USB 3", "2通道DP + USB 3", "2-lane DP + USB 3"},

    {"检查", "檢查", "Checks"},
    {"规则", "規則", "Rule"},
    {"说明", "說明", "Finding"},
}};

// value/1000 with at most `decimals` decimals, trailing zeros dropped: 20000 -> "20", 3250 -> "3.25".
std::string ShortMilli(int64_t milli, int decimals) {
    // FormatMilli gives the value with `decimals` fixed decimals. The trimming below only touches
    // what follows the point, as in "3.250" becoming "3.25".
    std::string text = FormatMilli(milli, decimals);
    // A text without a point is returned as is, because the loop below would otherwise strip the
    // zeros of the whole part and turn "20" into "2".
    if (text.find('.') == std::string::npos) return text;
    while (text.back() == '0') text.pop_back();
    // A point left bare after all its fraction digits were zeros goes too, so "20." becomes "20".
    // A text like "3.25" has no trailing zero and keeps its point.
    if (text.back() == '.') text.pop_back();
    return text;
}

}  // namespace

// The table is indexed by the enum's value with no bounds check. The id must therefore be a real
// text below Count_, and a row added to kTexts out of the enum's order shifts every later text
// onto the wrong id.
std::string_view CheckTextPattern(TCheckText id, int language) {
    const Entry& e = kTexts[static_cast<size_t>(id)];
    // The language numbers map to the Entry fields in declaration order: 0 Simplified, 1
    // Traditional, 2 English.
    switch (language) {
        case 0:
            return e.Simplified;
        case 1:
            return e.Traditional;
        case 2:
            return e.English;
        default:
            // Any other language number gives an empty view, which is how CheckText yields the
            // empty text its header promises for unknown languages.
            return {};
    }
}

// The limit marks are resolved before the arguments are filled, so only plain "{}" marks remain
// for FillPattern. In the English GoodCrcLate text, "{tTransmit}" first becomes the figure
// QuoteLimits builds from the tTransmit limit, and the single remaining "{}" then takes args[0],
// the measured microseconds. QuoteLimits leaves "{" marks it does not know in place, so "{}"
// survives that first step.
std::string CheckText(TCheckText id, int language, std::initializer_list<std::string_view> args) {
    return FillPattern(QuoteLimits(CheckTextPattern(id, language)), args);
}

// One fixed decimal with no trimming: 20000 mV gives "20.0V" and 5000 gives "5.0V", so every
// contract voltage reads with the same precision.
std::string VoltsText(int millivolts) {
    return FormatMilli(millivolts, 1) + "V";
}
// Three decimals keep the full millivolt, so a measured 16312 mV reads "16.312V" and never rounds
// onto a neighbouring limit's value.
std::string VbusText(int millivolts) {
    return FormatMilli(millivolts, 3) + "V";
}
// Both edges are in millivolts to three decimals, joined by an en dash (U+2013), with the unit
// written once after the high edge: a band of 9975 to 11025 mV gives "9.975–11.025V".
std::string VbusBandText(const TVbusBand& band) {
    return FormatMilli(band.Low, 3) + "\u2013" + FormatMilli(band.High, 3) + "V";
}
// Two fixed decimals: 3000 mA gives "3.00A" and 1500 gives "1.50A".
std::string AmpsText(int milliamps) {
    return FormatMilli(milliamps, 2) + "A";
}
// Two decimals before trimming, so 5000 mV gives "5V" and 3300 gives "3.3V". A value finer than 10
// mV cannot show its last digit in this form.
std::string ShortVoltsText(int millivolts) {
    return ShortMilli(millivolts, 2) + "V";
}
// Same trimming as ShortVoltsText: 3250 mA gives "3.25A" and 5000 gives "5A".
std::string ShortAmpsText(int milliamps) {
    return ShortMilli(milliamps, 2) + "A";
}
// One decimal before trimming: 65000 mW gives "65W" and 27500 gives "27.5W".
std::string WattsText(int64_t milliwatts) {
    return ShortMilli(milliwatts, 1) + "W";
}
// A tick is 0.1 µs, so a scale of 10^4 turns ticks into milliseconds, shown with one decimal:
// 150000 ticks is 15 ms and reads "15.0".
std::string MillisText(int64_t ticks) {
    return FormatScaled(ticks, 4, 1);
}
// A scale of 10^1 turns 0.1 µs ticks into microseconds with no decimal: 1950 ticks reads "195".
std::string MicrosText(int64_t ticks) {
    return FormatScaled(ticks, 1, 0);
}

}  // namespace tq
