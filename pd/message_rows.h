#pragma once
// The rows of the message grid: one row per decoded packet of a capture slot, the title row, the row
// colours, and the two copy texts of the grid's context menu. Plain data; the window only shows it.
#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "misc/text.h"
#include "pd/capability_entries.h"
#include "pd/decode_lists.h"

namespace tq {

inline constexpr int kMessageColumnCount = 9;
using TRowTexts = std::array<std::string, kMessageColumnCount>;

// Column titles of row 0 before any capture is shown, in the language.
TRowTexts MessageListTitles(int language = CurrentLanguage);
// Column widths of the grid in pixels.
inline constexpr std::array<int, kMessageColumnCount> kMessageColumnWidths = {30, 90, 75,  181, 38,
                                                                              66, 65, 239, 185};
// Column widths of the copy texts, in bytes of the text as the program's code page stores it.
inline constexpr std::array<int, kMessageColumnCount> kCopyColumnWidths = {4, 12, 25, 25, 9, 9, 9, 12, 30};

// Row colour code (kept with column 1): who sent the packet.
enum TRowColourCode : int { kRowFromSink = 0, kRowFromSource = 1, kRowReset = 2 };

struct TMessageRow {
    TRowTexts Texts;
    int ColourCode = kRowFromSink;
    int PacketIndex = 0;    // index in the slot's Packets
    bool GoodCrc = false;   // the row of a GoodCRC: greyed, and left out of the valid-content copy
    bool Damaged = false;   // a damaged frame's row (PacketIndex -1): greyed, left out of that copy too
    int DamagedIndex = -1;  // a damaged frame's row: the frame's index in the capture's Damaged
};

// Everything one fill of the message grid produces.
struct TMessageList {
    int Slot = 0;                          // the grid's Tag: the slot shown (0..9)
    TRowTexts Titles;                      // row 0; Titles[0] is "CH" + (slot + 1)
    std::vector<TMessageRow> Rows;         // grid row r (r >= 1) is Rows[r - 1]
    std::vector<std::string> VendorLines;  // memoApple is cleared and gets these lines
    // lbCapabilities: nothing keeps the list as it is; a value replaces its entries (and hides
    // sliderPPS), an empty vector clears it.
    std::optional<std::vector<TCapabilityEntry>> Capabilities;
    // The entry of lbCapabilities marked as in force, by object position (ObjectInForce); nothing
    // keeps the mark as it is.
    std::optional<int> ObjectInForce;
    int SelectedRow = -1;  // grid row to make current; -1 leaves the selection alone
    int ShownPacket = -1;  // packet to show in the analysis tree; -1 empties the tree
};

// Title row texts of a grid showing `slot`: "CH" + (slot + 1), then the column titles.
TRowTexts SlotListTitles(int slot, int language = CurrentLanguage);

// The grid rows of a capture's packets, one per packet (columns: number, direction, type,
// description, Vbus, time, interval, hex bytes, printable bytes). vbusSamples are the capture's
// VBUS samples in mV, one per millisecond. Reset rows are described in `language`.
std::vector<TMessageRow> BuildMessageRows(const std::vector<TPdPacket>& packets,
                                          std::span<const uint16_t> vbusSamples,
                                          int language = CurrentLanguage);

// One complete fill of the grid from slot `slot` holding a capture with these packets, their analysis
// and VBUS samples, selecting packet `selectedIndex`.
TMessageList BuildMessageList(const std::vector<TPdPacket>& packets, const TCaptureAnalysis& analysis,
                              std::span<const uint16_t> vbusSamples, int slot, int selectedIndex,
                              int language = CurrentLanguage);

// Adds a row for each damaged frame between the packets' rows, in time order (what the user asked
// to see besides the messages); the selection stays on its packet.
void AddDamagedRows(TMessageList& list, const std::vector<TDamagedFrame>& damaged,
                    std::span<const uint16_t> vbusSamples, const std::vector<TPdPacket>& packets,
                    int language = CurrentLanguage);

// The texts a damaged frame is shown with: the type and the description.
std::string DamagedFrameType(int language = CurrentLanguage);
std::string DamagedFrameDescription(const TDamagedFrame& frame, int language = CurrentLanguage);
// Where the reading of a damaged frame stopped, as a phrase ("the CRC is wrong").
std::string FrameStopText(TFrameStop stop, int language = CurrentLanguage);

// The grid row (from 1) of damaged frame `damagedIndex` in a list, or nothing when the list has no
// row for it (damaged frames not shown).
std::optional<int> ListRowOfDamaged(const TMessageList& list, int damagedIndex);

// The packet of grid row `row` of a list (damaged rows included), or nothing.
std::optional<int> PacketIndexOfListRow(const TMessageList& list, int row);

// Font colour (0x00BBGGRR) of a row's cells (column 0 excepted): blue from a sink, green from a
// source, black for a reset, grey for a GoodCRC, light grey for a damaged frame.
TColour RowFontColour(const TMessageRow& row);

// Columns 4, 5 and 6 (Vbus, time, interval) are drawn right-aligned.
bool IsRightAlignedColumn(int column);

// The packet a click on grid row `row` shows, or nothing for the title row and rows past the end.
std::optional<int> PacketIndexOfRow(int row, int packetCount);

// "复制全部内容": every row with the title row, fixed-width columns, rows joined by CR LF.
std::string CopyAllText(const TMessageList& list);

// "复制有效内容(不含GoodCRC)": the same without the GoodCRC rows.
std::string CopyValidText(const TMessageList& list);

}  // namespace tq
