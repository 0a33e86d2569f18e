/*
 * Turns decoded PD packets into the rows of the message list and its copy text. Each packet
 * becomes one row of nine cells: number, direction, type, description, VBUS, start time, gap, hex
 * bytes and printable bytes. BuildMessageList adds titles, vendor lines, capability entries and
 * the selection. AddDamagedRows can then merge damaged frames in by start tick and move the
 * selection to follow. Grid rows are 1-based: row 0 holds the titles, so row n shows list entry
 * n-1.
 */
#include "pd/message_rows.h"

#include "misc/number_text.h"
#include "pd/message_texts.h"
#include "pd/vendor_info.h"

namespace tq {

namespace {

// Copy text writes this column in brackets after the hex bytes, not as a plain cell.
constexpr int kPrintableColumn = 8;

std::string DirectionText(const TPdPacket& packet) {
    if (packet.IsReset()) return "N/A";
    return packet.Head.Side ? "SRC-->SNK" : "SRC<--SNK";
}

std::string DescriptionText(const TPdPacket& packet, int language) {
    // Resets carry no Description of their own, so they get a fixed text in the chosen language.
    if (packet.SopKind == kHardReset) return Pick(kHardResetText, language);
    if (packet.SopKind == kCableReset) return Pick(kCableResetText, language);
    return packet.Description;
}

// VBUS at the tick's millisecond, or empty when the capture has no sample there.
std::string VbusText(int32_t tick, std::span<const uint16_t> vbusSamples) {
    // The tick is divided down to a sample index; a tick before the capture or past its last
    // sample leaves the cell empty.
    const int32_t millisecond = tick / kTicksPerVbusSample;
    if (millisecond < 0 || static_cast<size_t>(millisecond) >= vbusSamples.size()) return {};
    return FormatMilli(vbusSamples[static_cast<size_t>(millisecond)], 2);
}

// Ticks (0.1 µs) as milliseconds with three decimals.
std::string TicksAsMilliseconds(int64_t ticks) {
    // 10,000 ticks of 0.1 µs make a millisecond, so 25000 ticks read as 2.500.
    return FormatScaled(ticks, 4, 3);
}

// The message in wire order without its CRC: header low and high byte, then each object lowest
// byte first.
std::vector<uint8_t> MessageBytes(const TPdPacket& packet) {
    // The 16-bit header goes low byte first, so header 0x1161 gives 61 11.
    std::vector<uint8_t> bytes = {static_cast<uint8_t>(packet.Header & 0xFF),
                                  static_cast<uint8_t>(packet.Header >> 8)};
    for (int i = 0; i < packet.ObjectCount(); ++i) {
        for (int b = 0; b < 4; ++b) {
            bytes.push_back(static_cast<uint8_t>(packet.Objects[static_cast<size_t>(i)] >> (8 * b)));
        }
    }
    return bytes;
}

std::string HexBytesText(const std::vector<uint8_t>& bytes) {
    // Starting with a blank and putting one before every byte gives a leading double space: {0x61,
    // 0x11} reads "  61 11".
    std::string text = " ";
    for (uint8_t byte : bytes) {
        text += ' ';
        text += HexUpper(byte, 2);
    }
    return text;
}

// One character per data-object byte: 0x20 … 0x7F as themselves, anything else as ".".
std::string PrintableText(const std::vector<uint8_t>& bytes) {
    std::string text;
    // Starting at 2 skips the two header bytes, so a header-only message gives an empty text.
    for (size_t i = 2; i < bytes.size(); ++i) {
        const uint8_t byte = bytes[i];
        text += (byte >= 0x20 && byte <= 0x7F) ? static_cast<char>(byte) : '.';
    }
    return text;
}

TMessageRow BuildRow(const std::vector<TPdPacket>& packets, std::span<const uint16_t> vbusSamples,
                     size_t index, int language) {
    const TPdPacket& packet = packets[index];
    TMessageRow row;
    // Until AddDamagedRows runs, a row's position equals its packet index.
    row.PacketIndex = static_cast<int>(index);
    row.ColourCode = packet.IsReset() ? kRowReset : (packet.Head.Side ? kRowFromSource : kRowFromSink);
    row.GoodCrc = packet.Is(TPdMessageType::GoodCrc);
    TRowTexts& texts = row.Texts;
    texts[0] = std::to_string(index + 1);
    texts[1] = DirectionText(packet);
    texts[2] = packet.TypeName;
    texts[3] = DescriptionText(packet, language);
    texts[4] = VbusText(packet.StartTick, vbusSamples);
    texts[5] = TicksAsMilliseconds(packet.StartTick);
    // The first packet is timed from tick 0; later ones from the previous packet's end. A previous
    // EndTick of 10000 and a StartTick of 35000 give 25000 ticks, or 2.500 ms. The 64-bit types
    // keep the subtraction from overflowing.
    const int64_t gap = index == 0 ? int64_t{packet.StartTick}
                                   : int64_t{packet.StartTick} - int64_t{packets[index - 1].EndTick};
    texts[6] = TicksAsMilliseconds(gap);
    // Resets have no header or objects, so both byte columns stay empty.
    if (!packet.IsReset()) {
        const std::vector<uint8_t> bytes = MessageBytes(packet);
        texts[7] = HexBytesText(bytes);
        texts[8] = PrintableText(bytes);
    }
    return row;
}

// Length of a text in the program's code page (GBK): one byte per ASCII character, two for every
// other character the grid can hold.
size_t CodePageLength(std::string_view utf8) {
    size_t length = 0;
    // UTF-8 continuation bytes (10xxxxxx) add nothing. "A中" (41 E4 B8 AD) counts 1 + 2 = 3.
    for (unsigned char c : utf8) {
        if (c < 0x80) {
            length += 1;
        } else if ((c & 0xC0) != 0x80) {
            length += 2;  // lead byte of a multi-byte character
        }
    }
    return length;
}

void AppendCopyRow(const TRowTexts& texts, bool isTitleRow, std::string& out) {
    for (int column = 0; column < kMessageColumnCount; ++column) {
        const std::string& cell = texts[static_cast<size_t>(column)];
        if (column != kPrintableColumn) {
            out += cell;
        } else if (isTitleRow) {
            out += "    " + cell;
        } else if (!cell.empty()) {
            out += " (" + cell + ")";
        }
        // The padding counts only the cell's own text, not the blanks or brackets added above.
        const size_t width = static_cast<size_t>(kCopyColumnWidths[static_cast<size_t>(column)]);
        const size_t length = CodePageLength(cell);
        // Padding goes after every column, the last one included. A cell at or over its width gets
        // none.
        if (length < width) out.append(width - length, ' ');
    }
}

std::string BuildCopyText(const TMessageList& list, bool skipGoodCrc) {
    std::string out;
    AppendCopyRow(list.Titles, true, out);
    // Line breaks come between rows, never after the last row in the list. When that last row is
    // skipped, the break after the row before it stays.
    if (!list.Rows.empty()) out += "\r\n";
    for (size_t r = 0; r < list.Rows.size(); ++r) {
        const TRowTexts& texts = list.Rows[r].Texts;
        // Copying only valid rows drops GoodCRC and damaged rows.
        if (skipGoodCrc && (list.Rows[r].GoodCrc || list.Rows[r].Damaged)) continue;
        AppendCopyRow(texts, false, out);
        if (r + 1 < list.Rows.size()) out += "\r\n";
    }
    return out;
}

}  // namespace

TRowTexts MessageListTitles(int language) {
    // Guarantees one title text per column, so no title is left empty.
    static_assert(kMessageTitleTexts.size() == kMessageColumnCount);
    TRowTexts titles;
    for (size_t column = 0; column < titles.size(); ++column)
        titles[column] = Pick(kMessageTitleTexts[column], language);
    return titles;
}

TRowTexts SlotListTitles(int slot, int language) {
    TRowTexts titles = MessageListTitles(language);
    // The first column's title names the slot instead: slot 0 shows "CH1".
    titles[0] = "CH" + std::to_string(slot + 1);
    return titles;
}

std::vector<TMessageRow> BuildMessageRows(const std::vector<TPdPacket>& packets,
                                          std::span<const uint16_t> vbusSamples, int language) {
    std::vector<TMessageRow> rows;
    rows.reserve(packets.size());
    for (size_t i = 0; i < packets.size(); ++i) rows.push_back(BuildRow(packets, vbusSamples, i, language));
    return rows;
}

TMessageList BuildMessageList(const std::vector<TPdPacket>& packets, const TCaptureAnalysis& analysis,
                              std::span<const uint16_t> vbusSamples, int slot, int selectedIndex,
                              int language) {
    TMessageList list;
    list.Slot = slot;
    list.Titles = SlotListTitles(slot, language);
    list.Rows = BuildMessageRows(packets, vbusSamples, language);
    list.VendorLines = BuildVendorInfoLines(packets, language);
    list.Capabilities = BuildCapabilityEntries(packets, analysis);
    list.ObjectInForce = ObjectInForce(analysis);
    // An index outside the rows leaves the selection as it is. Index 4 selects grid row 5 and
    // shows packet 4.
    if (selectedIndex >= 0 && selectedIndex < static_cast<int>(list.Rows.size())) {
        list.SelectedRow = selectedIndex + 1;
        list.ShownPacket = selectedIndex;
    }
    return list;
}

TColour RowFontColour(const TMessageRow& row) {
    // Damaged rows take priority over GoodCRC, and both over the direction colour. Resets and any
    // other code fall to the default.
    if (row.Damaged) return 0xC8C8C8;
    if (row.GoodCrc) return 0xA0A0A0;
    switch (row.ColourCode) {
        case kRowFromSink:
            return 0xFF0000;
        case kRowFromSource:
            return 0x008000;
        default:
            return 0x000000;
    }
}

bool IsRightAlignedColumn(int column) {
    // Columns 4–6 hold VBUS, start time and gap.
    return column >= 4 && column <= 6;
}

std::optional<int> PacketIndexOfRow(int row, int packetCount) {
    if (row < 1 || row > packetCount) return std::nullopt;
    return row - 1;
}

std::string DamagedFrameType(int language) {
    return Pick(kDamagedFrameText, language);
}

std::string DamagedFrameDescription(const TDamagedFrame& frame, int language) {
    // With a received header the text names the SOP and the header, e.g. " H:1161" for 0x1161.
    // Without one it names only the SOP.
    const std::string read =
        frame.HasHeader ? frame.SopName + " H:" + HexUpper(frame.Header, 4) : frame.SopName;
    return PickFilled(kDamagedFrameDescription,
                      {read, std::to_string(frame.Symbols), FrameStopText(frame.Stop, language)}, language);
}

std::string FrameStopText(TFrameStop stop, int language) {
    // Any stop other than the first three reads as the line having ended.
    const TriText& text = stop == TFrameStop::HeaderSymbol   ? kStopHeaderSymbolText
                          : stop == TFrameStop::ObjectSymbol ? kStopObjectSymbolText
                          : stop == TFrameStop::WrongCrc     ? kStopWrongCrcText
                                                             : kStopLineEndedText;
    return Pick(text, language);
}

namespace {

TMessageRow DamagedRow(const std::vector<TDamagedFrame>& damaged, size_t index, int32_t previousEnd,
                       std::span<const uint16_t> vbusSamples, int language) {
    const TDamagedFrame& frame = damaged[index];
    TMessageRow row;
    // PacketIndex -1 marks a row with no packet behind it, and the number cell stays empty.
    row.PacketIndex = -1;
    row.Damaged = true;
    row.DamagedIndex = static_cast<int>(index);
    row.ColourCode = kRowReset;
    TRowTexts& texts = row.Texts;
    // Direction comes from the damaged header only when one was received.
    texts[1] = frame.HasHeader ? (ReadPdHeader(frame.Header, frame.SopKind).Side ? "SRC-->SNK" : "SRC<--SNK")
                               : "N/A";
    texts[2] = DamagedFrameType(language);
    texts[3] = DamagedFrameDescription(frame, language);
    texts[4] = VbusText(frame.StartTick, vbusSamples);
    texts[5] = TicksAsMilliseconds(frame.StartTick);
    texts[6] = TicksAsMilliseconds(int64_t{frame.StartTick} - previousEnd);
    if (frame.HasHeader) {
        texts[7] = HexBytesText(
            {static_cast<uint8_t>(frame.Header & 0xFF), static_cast<uint8_t>(frame.Header >> 8)});
    }
    return row;
}

}  // namespace

void AddDamagedRows(TMessageList& list, const std::vector<TDamagedFrame>& damaged,
                    std::span<const uint16_t> vbusSamples, const std::vector<TPdPacket>& packets,
                    int language) {
    // No damaged frames leaves the list, and its selection, untouched.
    if (damaged.empty()) return;
    std::vector<TMessageRow> rows;
    rows.reserve(list.Rows.size() + damaged.size());
    size_t next = 0;
    int32_t previousEnd = 0;
    for (TMessageRow& row : list.Rows) {
        // This loop expects every row to hold a packet, as BuildMessageRows builds them. The
        // damaged frames must be in start-tick order.
        const TPdPacket& packet = packets[static_cast<size_t>(row.PacketIndex)];
        // The comparison is strict, so a frame starting on the same tick as a packet goes after
        // that packet. Packets at 100 and 500 with a frame at 300 give rows P0, D0, P1.
        while (next < damaged.size() && damaged[next].StartTick < packet.StartTick) {
            rows.push_back(DamagedRow(damaged, next, previousEnd, vbusSamples, language));
            previousEnd = damaged[next++].EndTick;
        }
        // Packet rows keep the gap measured to the previous packet. previousEnd only sets the gap
        // of the damaged rows that follow.
        previousEnd = packet.EndTick;
        rows.push_back(std::move(row));
    }
    // Frames starting after the last packet go at the end, each timed from the row before it.
    for (; next < damaged.size(); previousEnd = damaged[next++].EndTick)
        rows.push_back(DamagedRow(damaged, next, previousEnd, vbusSamples, language));
    list.Rows = std::move(rows);
    // Rows have shifted, so the selected row is found again by its packet. In the example above,
    // showing packet 1 selects row 3.
    if (list.ShownPacket >= 0) {
        for (size_t r = 0; r < list.Rows.size(); ++r) {
            if (list.Rows[r].PacketIndex == list.ShownPacket) list.SelectedRow = static_cast<int>(r) + 1;
        }
    }
}

std::optional<int> PacketIndexOfListRow(const TMessageList& list, int row) {
    if (row < 1 || row > static_cast<int>(list.Rows.size())) return std::nullopt;
    const int packet = list.Rows[static_cast<size_t>(row - 1)].PacketIndex;
    // Damaged rows have no packet and give nothing.
    return packet >= 0 ? std::optional<int>(packet) : std::nullopt;
}

std::optional<int> ListRowOfDamaged(const TMessageList& list, int damagedIndex) {
    // Returns the 1-based grid row found by a linear scan, or nothing when the frame was never
    // merged in.
    for (size_t i = 0; i < list.Rows.size(); ++i)
        if (list.Rows[i].Damaged && list.Rows[i].DamagedIndex == damagedIndex) return static_cast<int>(i) + 1;
    return std::nullopt;
}

std::string CopyAllText(const TMessageList& list) {
    return BuildCopyText(list, false);
}

std::string CopyValidText(const TMessageList& list) {
    return BuildCopyText(list, true);
}

}  // namespace tq
