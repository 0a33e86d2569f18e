/*
 * Turns unstructured vendor messages of vendor ID 0x05AC into labelled text lines.
 * BuildVendorInfoLines walks a packet list in order and hands each packet to AddVendorInfoLines.
 * That function skips resets, empty packets and other message types, then runs two independent
 * checks: a masked header with a sub-command in object 1, and a set of whole headers. Both checks
 * read their payload as bytes packed lowest byte first, cut at the first zero byte, and convert it
 * with GbkToUtf8. TVendorInfoState carries the first part of a name from one packet to a later one
 * within the same fill.
 */
#include "pd/vendor_info.h"

#include <array>
#include <cstdio>

#include "misc/text.h"
#include "pd/message_catalogue.h"
#include "pd/message_texts.h"

namespace tq {

namespace {

constexpr uint32_t kVendorSubCommandHeader = 0x05AC0002;  // VID 0x05AC, unstructured, command 0x02
constexpr uint32_t kSubCommandIgnoredBits = 0x00007F00;   // bits 14..8

// T(first): the bytes of the counted objects from object `first` on, lowest byte first, up to the
// first zero byte. Raw bytes in the program's code page.
std::string ObjectBytesText(const TPdPacket& packet, int first) {
    std::string bytes;
    // Example: object 0x00434241 gives bytes 0x41, 0x42 and 0x43, then stops at its zero top byte
    // and ignores every later object.
    for (int i = first; i < packet.ObjectCount(); ++i) {
        const uint32_t object = packet.Objects[static_cast<size_t>(i)];
        for (int b = 0; b < 4; ++b) {
            const char c = static_cast<char>((object >> (8 * b)) & 0xFF);
            if (c == 0) return bytes;
            bytes += c;
        }
    }
    return bytes;
}

// Adds the serial-number line and the production-date line read from its fourth character on.
void AddSerialLines(const std::string& serialBytes, std::vector<std::string>& lines, int language) {
    lines.push_back(Pick(kSerialNumberLine, language) + GbkToUtf8(serialBytes));
    // A serial of three characters or fewer gives an empty tail; the date line is still added,
    // with an empty date, because DecodeSerialDate needs four characters.
    const std::string tail = serialBytes.size() > 3 ? serialBytes.substr(3) : std::string();
    lines.push_back(Pick(kMadeOnLine, language) + DecodeSerialDate(tail));
}

// Check 1: the vendor header with a sub-command in object 1 and the payload from object 2.
void AddSubCommandLines(const TPdPacket& packet, TVendorInfoState& state, std::vector<std::string>& lines,
                        int language) {
    // Masking bits 14..8 lets headers that differ only there pass. For example, 0x05AC0202 masks
    // to 0x05AC0002, so that header also matches check 2 and both checks add lines.
    if ((packet.Objects[0] & ~kSubCommandIgnoredBits) != kVendorSubCommandHeader) return;
    if (packet.ObjectCount() < 2) return;  // no sub-command object was received
    const std::string payload = ObjectBytesText(packet, 2);
    switch (packet.Objects[1]) {
        case 0xB0:
            lines.push_back(Pick(kFirmwareLine, language) + GbkToUtf8(payload));
            break;
        case 0xC0:
            lines.push_back(Pick(kHardwareLine, language) + GbkToUtf8(payload));
            break;
        case 0x90:
            lines.push_back(Pick(kIdLine, language) + GbkToUtf8(payload));
            break;
        case 0x50:
            lines.push_back(Pick(kMakerLine, language) + GbkToUtf8(payload));
            break;
        case 0x70:
            // Only the first 20 bytes are kept, and no line is added until a later 0x84 packet
            // completes the name.
            state.NameFirstPart = payload.substr(0, 20);
            break;
        case 0x84:
            // The stored part is never cleared, so a 0x84 packet with no 0x70 before it in this
            // fill uses whatever was stored earlier, or nothing.
            lines.push_back(Pick(kNameLine, language) + GbkToUtf8(state.NameFirstPart + payload));
            break;
        case 0x30:
            AddSerialLines(payload, lines, language);
            break;
        default:
            break;
    }
}

// Check 2: whole vendor headers that name their payload, which starts at object 1.
void AddHeaderLines(const TPdPacket& packet, std::vector<std::string>& lines, int language) {
    const uint32_t header = packet.Objects[0];
    const TriText* prefix = nullptr;
    switch (header) {
        case 0x05AC0202:
            prefix = &kFirmwareLine;
            break;
        case 0x05AC00C2:
            prefix = &kHardwareLine;
            break;
        case 0x05AC0182:
            prefix = &kIdLine;
            break;
        case 0x05AC0282:
            prefix = &kMakerLine;
            break;
        case 0x05AC05C2:
            prefix = &kNameLine;
            break;
        case 0x05AC0442:
            AddSerialLines(ObjectBytesText(packet, 1), lines, language);
            return;
        default:
            return;
    }
    lines.push_back(Pick(*prefix, language) + GbkToUtf8(ObjectBytesText(packet, 1)));
}

}  // namespace

void AddVendorInfoLines(const TPdPacket& packet, TVendorInfoState& state, std::vector<std::string>& lines,
                        int language) {
    // Tested first so that both checks can read Objects[0] without a bounds check.
    if (packet.IsReset() || packet.ObjectCount() == 0 || !packet.Is(TPdMessageType::VendorDefined)) return;
    AddSubCommandLines(packet, state, lines, language);
    AddHeaderLines(packet, lines, language);
}

std::vector<std::string> BuildVendorInfoLines(const std::vector<TPdPacket>& packets, int language) {
    TVendorInfoState state;
    std::vector<std::string> lines;
    // A fresh state for each call, so a split name never joins parts from different fills.
    for (const TPdPacket& packet : packets) AddVendorInfoLines(packet, state, lines, language);
    return lines;
}

std::string DecodeSerialDate(std::string_view chars) {
    // Example "5121": year 5, week 12, weekday 1 and offset 4 give day = 77 + 1 - 4 = 74. Taking
    // away January's 31 and February's 28 leaves day 15 of March, so the result is "2015-03-15".
    if (chars.size() < 4) return {};
    for (int i = 0; i < 4; ++i) {
        if (chars[static_cast<size_t>(i)] < '0' || chars[static_cast<size_t>(i)] > '9') return {};
    }
    const int year = chars[0] - '0';
    const int week = 10 * (chars[1] - '0') + (chars[2] - '0');
    const int weekday = chars[3] - '0';
    if (weekday < 1 || weekday > 7) return {};
    // Weekday offset of 1 January in the years 2010 … 2019.
    static constexpr std::array<int, 10> kJanuaryOffset = {5, 6, 1, 2, 3, 4, 5, 0, 1, 2};
    // The day of the year from week and weekday; a result below 1 falls before 1 January and gives
    // no date.
    int day = 7 * (week - 1) + weekday - kJanuaryOffset[static_cast<size_t>(year)];
    if (day < 1) return {};
    std::array<int, 12> monthLengths = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Years 2012 and 2016 get a 29-day February.
    if (year == 2 || year == 6) monthLengths[1] = 29;
    int month = 0;
    while (month < 12 && monthLengths[static_cast<size_t>(month)] < day) {
        day -= monthLengths[static_cast<size_t>(month)];
        ++month;
    }
    // A day past 31 December gives no date.
    if (month == 12) return {};
    char text[32];
    std::snprintf(text, sizeof text, "201%d-%02d-%02d", year, month + 1, day);
    return text;
}

}  // namespace tq
