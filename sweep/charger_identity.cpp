/*
 * Builds the header of a sweep report. It takes the charger's identity from the last
 * Source_Capabilities_Extended it finds, writes the start time as local text and turns versions
 * and dates into text. Fields are looked up by id in the table the full decoder uses, and a field
 * the data is too short for reads as 0.
 */
#include "sweep/charger_identity.h"

#include <cstdio>
#include <string_view>

#include "pd/message_fields.h"
#include "pd/pd_extended_decode.h"

namespace tq::sweep {
namespace {

// A field of the Source_Capabilities_Extended table, found by its id: the bits are declared once,
// with the full decode.
uint32_t FieldValue(std::string_view id, std::span<const uint8_t> data) {
    // A linear scan; an id not in the table gives 0.
    for (const TPdBits& bits : ExtendedFieldTable(TPdMessageType::SourceCapabilitiesExtended)) {
        if (bits.Id != id) continue;
        // Example: a field at byte 4 with width 2 needs at least 6 bytes.
        if (data.size() < size_t{bits.Byte} + bits.Width) return 0;
        return PdBitsValue(bits, data);
    }
    return 0;
}

int Watts(const TPdBits& bits, std::span<const uint8_t> data) {
    if (data.size() <= bits.Byte) return 0;
    // The value times Step, divided by 1000 and truncated: a value of 45 with Step 1500 gives 67.
    return static_cast<int>(PdBitsValue(bits, data) * int64_t{bits.Step} / 1000);
}

}  // namespace

std::optional<ChargerIdentity> ChargerIdentityIn(const std::vector<TPdPacket>& packets) {
    std::optional<ChargerIdentity> found;
    for (const TPdPacket& p : packets) {
        if (!p.Is(TPdMessageType::SourceCapabilitiesExtended)) continue;
        const std::vector<uint8_t> data =
            ExtendedData(std::span<const uint32_t>(p.Objects.data(), static_cast<size_t>(p.ObjectCount())));
        // A chunk request carries no data block.
        if (data.size() <= pdf::kSourceCapExtSprPdp.Byte) continue;
        ChargerIdentity id;
        id.Vid = FieldValue("ext.source_cap_ext.vid", data);
        id.Pid = FieldValue("ext.source_cap_ext.pid", data);
        id.Xid = FieldValue("ext.source_cap_ext.xid", data);
        id.FirmwareVersion = FieldValue("ext.source_cap_ext.fw_version", data);
        id.HardwareVersion = FieldValue("ext.source_cap_ext.hw_version", data);
        id.SprPdpW = Watts(pdf::kSourceCapExtSprPdp, data);
        id.EprPdpW = Watts(pdf::kSourceCapExtEprPdp, data);
        // Later packets overwrite earlier ones, so the last one wins.
        found = id;
    }
    return found;
}

std::string StartedAtText(std::time_t when) {
    std::tm local{};
    // An empty string when the time cannot be converted.
    if (!localtime_r(&when, &local)) return {};
    char text[32];
    // strftime returns 0 when the text does not fit, and then the result is empty.
    return std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local) ? std::string(text) : std::string();
}

SweepHeader HeaderNow(const TDeviceInfo& info) {
    SweepHeader header;
    header.StartedAt = StartedAtText(std::time(nullptr));
    // Instrument stays empty when the serial is 0.
    if (info.Serial() != 0) header.Instrument = info;
    return header;
}

std::string VersionText(uint32_t hundredths) {
    char text[24];
    // Example: 105 gives "1.05", and 1200 gives "12.00".
    std::snprintf(text, sizeof text, "%u.%02u", hundredths / 100, hundredths % 100);
    return text;
}

std::string FirmwareDateText(uint32_t yyyymmdd) {
    char text[24];
    // Example: 20190228 splits into 2019, 02 and 28.
    std::snprintf(text, sizeof text, "%04u-%02u-%02u", yyyymmdd / 10000, yyyymmdd / 100 % 100,
                  yyyymmdd % 100);
    return text;
}

}  // namespace tq::sweep
