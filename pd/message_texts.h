#pragma once
// The texts of the message grid, its memo and the waveform's packet labels that a user reads: one
// row per text with its three languages, the build showing its own column. What a message means is
// decided by the field tables; these rows only say it. "{}" marks where a number goes.
#include <array>
#include <vector>

#include "misc/tri_text.h"

namespace tq {

// Titles of the grid's columns (the first is replaced by the slot name once a capture is shown).
inline constexpr std::array<TriText, 9> kMessageTitleTexts = {{
    {"序号", "序號", "No."},
    {"信息方向", "信息方向", "Direction"},
    {"信息类型", "信息類型", "Type"},
    {"信息描述", "信息描述", "Description"},
    {"Vbus", "Vbus", "Vbus"},
    {"时间(ms)", "時間(ms)", "Time(ms)"},
    {"间隔(ms)", "間隔(ms)", "Gap(ms)"},
    {" 数据包(Hex)", " 數據包(Hex)", " Packet(Hex)"},
    {"数据包(字符串)", "數據包(字符串)", "Packet(text)"},
}};

// Descriptions of the resets.
inline constexpr TriText kHardResetText = {"硬复位", "硬復位", "Hard reset"};
inline constexpr TriText kCableResetText = {"线缆复位", "線纜復位", "Cable reset"};

// A frame that began like a message but gave none, shown only on request: the row's type, and its
// description ("{}" the SOP and header read, the symbol count, where the reading stopped).
inline constexpr TriText kDamagedFrameText = {"损坏帧", "損壞幀", "Damaged frame"};
inline constexpr TriText kDamagedFrameDescription = {"{} {}个符号, {}", "{} {}個符號, {}",
                                                     "{} {} symbols, {}"};
inline constexpr TriText kStopHeaderSymbolText = {"头部符号无效", "頭部符號無效",
                                                  "a header symbol is invalid"};
inline constexpr TriText kStopObjectSymbolText = {"数据符号无效", "數據符號無效", "a data symbol is invalid"};
inline constexpr TriText kStopLineEndedText = {"传输中断", "傳輸中斷", "the transmission broke off"};
inline constexpr TriText kStopWrongCrcText = {"CRC错误", "CRC錯誤", "the CRC is wrong"};

// Descriptions of control messages that have one of their own (the others repeat their name).
inline constexpr TriText kGoodCrcText = {"CRC校验正确", "CRC校驗正確", "CRC correct"};
inline constexpr TriText kAcceptText = {"电源接受请求", "電源接受請求", "Source accepts request"};
inline constexpr TriText kRejectText = {"电源拒绝请求", "電源拒絕請求", "Source rejects request"};
inline constexpr TriText kPsReadyText = {"电源输出准备好", "電源輸出準備好", "Power supply ready"};
inline constexpr TriText kGetSourceCapText = {"获取电源供电能力", "獲取電源供電能力",
                                              "Asks for the source's offer"};
inline constexpr TriText kGetSinkCapText = {"获取耗电量", "獲取耗電量", "Asks for the sink's needs"};
inline constexpr TriText kSoftResetText = {"软复位", "軟復位", "Soft reset"};
inline constexpr TriText kNotSupportedText = {"不支持", "不支持", "Not supported"};
inline constexpr TriText kGetPpsStatusText = {"读取PPS状态", "讀取PPS狀態", "Reads the PPS status"};
inline constexpr TriText kUnknownControlText = {"未定义的指令", "未定義的指令", "Undefined command"};

// Descriptions of data messages.
inline constexpr TriText kSourceCapCountText = {"收到{}个供电能力数据包", "收到{}個供電能力數據包",
                                                "{} power offers received"};
inline constexpr TriText kBistText = {"测试模式", "測試模式", "Test mode"};
inline constexpr TriText kSinkNeedsText = {"报告耗电量{}V/{}A", "報告耗電量{}V/{}A", "Sink needs {}V/{}A"};
inline constexpr TriText kBatteryStatusText = {"电池状态", "電池狀態", "Battery status"};
inline constexpr TriText kAlertText = {"报警", "報警", "Alert"};
inline constexpr TriText kGetCountryInfoText = {"取国家信息", "取國家信息", "Asks for country info"};
// Requests: kind, position, voltage and current of an adjustable supply; power or current asked
// for, position, and the most of it.
inline constexpr TriText kAdjustableRequestText = {"{}请求{}档{}V/{}A", "{}請求{}檔{}V/{}A",
                                                   "{} request #{} {}V/{}A"};
inline constexpr TriText kBatteryRequestText = {"请求{}W取自{}档{}W", "請求{}W取自{}檔{}W",
                                                "Request {}W of #{}, max {}W"};
inline constexpr TriText kFixedRequestText = {"请求{}A取自{}档{}A", "請求{}A取自{}檔{}A",
                                              "Request {}A of #{}, max {}A"};

// Line starts of the vendor memo; the colons line up in each language.
inline constexpr TriText kSerialNumberLine = {"序 列 号: ", "序 列 號: ", "  Serial: "};
inline constexpr TriText kMadeOnLine = {"生产日期: ", "生產日期: ", " Made on: "};
inline constexpr TriText kFirmwareLine = {"固件版本: ", "固件版本: ", "Firmware: "};
inline constexpr TriText kHardwareLine = {"硬件版本: ", "硬件版本: ", "Hardware: "};
inline constexpr TriText kIdLine = {"      ID: ", "      ID: ", "      ID: "};
inline constexpr TriText kMakerLine = {"制 造 商: ", "製 造 商: ", "   Maker: "};
inline constexpr TriText kNameLine = {"名    称: ", "名    稱: ", "    Name: "};

// Every row above, for the tests that go through them.
std::vector<TriText> MessageTextRows();

}  // namespace tq
