#include "pd/message_fields.h"

#include "pd/alt_mode_fields.h"
#include "pd/extended_chunks.h"
#include "pd/identity_fields.h"
#include "pd/pd_header.h"

namespace tq {

namespace {

constexpr int kDiscoverIdentity = 1;
constexpr int kAck = 1;
constexpr uint32_t kPassiveCable = 3;
constexpr uint32_t kActiveCable = 4;
// Discover Identity ACK: VDM header, ID Header, Cert Stat, Product, then the cable VDO.
constexpr size_t kCableVdoIndex = 4;

}  // namespace

bool ReadCableRating(std::span<const uint32_t> objects, TCableRating& rating) {
    if (objects.size() <= kCableVdoIndex) return false;
    const uint32_t header = objects[0];
    if (!VdmIsStructured(header) || VdmCommand(header) != kDiscoverIdentity || VdmCommandType(header) != kAck)
        return false;
    const uint32_t vdo2 = objects.size() > kCableVdoIndex + 1 ? objects[kCableVdoIndex + 1] : 0;
    return ReadCableVdos(objects[1], objects[kCableVdoIndex], vdo2, VdmVersionMajor(header) == 0, rating);
}

bool ReadCableVdos(uint32_t idHeader, uint32_t vdo, bool svdm1, TCableRating& rating) {
    return ReadCableVdos(idHeader, vdo, 0, svdm1, rating);
}

bool ReadCableVdos(uint32_t idHeader, uint32_t vdo, uint32_t vdo2, bool svdm1, TCableRating& rating) {
    const uint32_t product = PdWordValue(pdf::kIdHeaderCableProductType, idHeader);
    if (product != kPassiveCable && product != kActiveCable) return false;
    const bool active = product == kActiveCable;
    const uint32_t current = PdWordValue(active ? pdf::kActiveCableCurrent : pdf::kPassiveCableCurrent, vdo);
    const uint32_t vbus = PdWordValue(active ? pdf::kActiveCableMaxVbus : pdf::kPassiveCableMaxVbus, vdo);
    rating.Active = active;
    rating.MaxMa = current == 1 ? 3000 : current == 2 ? 5000 : 0;
    // Under SVDM 1.0 the cable VDO has neither a maximum VBUS field (20 V) nor an EPR Capable bit.
    rating.MaxMv = svdm1 ? 20000 : 20000 + 10000 * int(vbus);
    rating.EprCapable =
        !svdm1 && PdWordValue(active ? pdf::kActiveCableEprCapable : pdf::kPassiveCableEprCapable, vdo) != 0;
    rating.UsbSpeed = int(PdWordValue(svdm1    ? pdf::kSvdm1CableSignaling
                                      : active ? pdf::kActiveCableUsbSpeed
                                               : pdf::kPassiveCableUsbSpeed,
                                      vdo));
    // An active cable says in its VDO2 whether it carries USB4 at all.
    rating.Usb4 = !svdm1 && uint32_t(rating.UsbSpeed) >= kUsb4LowestCableSpeed &&
                  (!active || (vdo2 != 0 && PdWordValue(pdf::kActiveCable2Usb4, vdo2) == 0));
    return true;
}

std::vector<uint8_t> ExtendedData(std::span<const uint32_t> objects) {
    std::vector<uint8_t> bytes;
    bytes.reserve(objects.size() * 4);
    for (uint32_t word : objects) {
        for (int b = 0; b < 4; ++b) bytes.push_back(uint8_t(word >> (8 * b)));
    }
    if (bytes.size() < 2) return {};
    const size_t size = PdBitsValue(pdf::kExtDataSize, bytes);
    const bool chunked = PdBitsValue(pdf::kExtChunked, bytes) != 0;
    bytes.erase(bytes.begin(), bytes.begin() + 2);
    // An unchunked message, or a chunked one that fits one chunk, ends at its Data Size.
    if (bytes.size() > size && (!chunked || size <= size_t(kMaxExtendedChunkBytes))) bytes.resize(size);
    return bytes;
}

int ExtendedControlTypeOf(std::span<const uint32_t> objects) {
    const std::vector<uint8_t> data = ExtendedData(objects);
    return int(PdBitsValue(pdf::kExtControlType, data));
}

}  // namespace tq
