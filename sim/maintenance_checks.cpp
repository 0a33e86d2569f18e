/*
 * Collects and checks two things the host can write into the instrument: a firmware image and a
 * run-length coded boot picture. FirmwareReceiver needs Start before it takes blocks, and it takes
 * them strictly in address order. It unmasks each word with the serial and the block's mask word,
 * and Finish checks length, completeness and word sum before the image becomes the installed one.
 * BootPictureReceiver takes blocks by index in any order into a 128 KiB buffer. Its Finish checks
 * the blocks up to the last index, then validates the picture with CheckBootPicture and expands it
 * with ExpandBootPicture into the picture shown.
 */
#include "sim/maintenance_checks.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "link/report_framing.h"

namespace tq::sim {
namespace {

// Little-endian; the caller must keep at + 4 within b.
void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
std::string Hex32(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", v);
    return text;
}

// Address word, a word at bytes 4 to 7 not read here, the mask word, then one 2048-byte block:
// 2060 bytes in all.
constexpr size_t kFirmwareBlockPayload = 12 + kBlockBytes;
// An index word, then one 2048-byte block: 2052 bytes in all.
constexpr size_t kPictureBlockPayload = 4 + kBlockBytes;
constexpr uint32_t kMaxPictureWidth = 240;
constexpr uint32_t kMaxPictureHeight = 400;

}  // namespace

void FirmwareReceiver::Start() {
    InUpdateMode = true;
    NextOffset = kFirstSentOffset;
    // A whole zeroed flash image, so block offsets index it directly; 0x80000 / 2048 gives 256
    // seen flags.
    Image.assign(kFlashSize, 0);
    BlockSeen.assign(kFlashSize / kBlockBytes, false);
}

void FirmwareReceiver::Restart() {
    InUpdateMode = false;
    Image.clear();
    BlockSeen.clear();
}

bool FirmwareReceiver::AddBlock(std::span<const uint8_t> payload, uint32_t serial, std::string& error) {
    if (!InUpdateMode) {
        error = "firmware block outside update mode";
        return false;
    }
    if (payload.size() < kFirmwareBlockPayload) {
        error = "firmware block of " + std::to_string(payload.size()) + " bytes";
        return false;
    }
    const uint32_t address = LoadU32(payload, 0);
    const uint32_t mask = LoadU32(payload, 8);
    const uint32_t offset = address - kFlashBase;  // wraps far out of range below the flash
    // Address 0x0800C000 gives offset 0xC000, the first block accepted, and the highest offset
    // taken is 0x7F800. These errors leave update mode on, unlike an out-of-order block.
    if (address < kFlashBase || offset < kFirstSentOffset || offset % kBlockBytes != 0 ||
        offset > kFlashSize - kBlockBytes) {
        error = "firmware block at " + Hex32(address) + " outside the application flash";
        return false;
    }
    if (offset != NextOffset) {
        error = "firmware block at " + Hex32(address) + " out of order, expected " +
                Hex32(kFlashBase + NextOffset);
        InUpdateMode = false;  // the loader gives up; the update must start over
        return false;
    }
    NextOffset = offset + kBlockBytes;
    for (uint32_t i = 0; i < kBlockBytes / 4; ++i) {
        const uint32_t sent = LoadU32(payload, 12 + 4 * i);
        // Each word is stored as (sent - serial) ^ mask, so the host must send (word ^ mask) +
        // serial, wrapping in 32 bits.
        PutU32(Image, offset + 4 * i, (sent - serial) ^ mask);
    }
    BlockSeen[offset / kBlockBytes] = true;
    return true;
}

CheckResult FirmwareReceiver::Finish() {
    CheckResult r;
    if (!InUpdateMode) {
        r.Message = "firmware end outside update mode";
        return r;
    }
    // Any Finish in update mode ends update mode, whether the checks then pass or not.
    InUpdateMode = false;
    const uint32_t sentLength = LoadU32(Image, kLengthOffset);
    const uint32_t stated = LoadU32(Image, kChecksumOffset);
    // The length counts bytes from 0xC000. It must reach past the checksum word (at least 0x208)
    // and stay within the flash (at most 0x74000).
    if (sentLength < kChecksumOffset + 4 - kFirstSentOffset || sentLength > kFlashSize - kFirstSentOffset) {
        r.Message = "firmware length " + Hex32(sentLength) + " not valid";
        return r;
    }
    const uint32_t end = kFirstSentOffset + sentLength;
    // Starts at block 24 (0xC000 / 2048); a length of 0x1000 gives end 0xD000 and needs blocks 24
    // and 25.
    for (uint32_t block = kFirstSentOffset / kBlockBytes; block * kBlockBytes < end; ++block) {
        if (!BlockSeen[block]) {
            r.Message = "firmware block at " + Hex32(kFlashBase + block * kBlockBytes) + " missing";
            return r;
        }
    }
    uint32_t sum = 0;
    // The sum wraps modulo 2^32. A length that is not a multiple of 4 still counts the last word
    // it touches in full, and at + 4 <= kFlashSize keeps that word inside the image.
    for (uint32_t at = kFirstSentOffset; at < end && at + 4 <= kFlashSize; at += 4) {
        if (at != kChecksumOffset) sum += LoadU32(Image, at);
    }
    if (sum != stated) {
        r.Message = "firmware checksum " + Hex32(sum) + " differs from " + Hex32(stated);
        return r;
    }
    r.Ok = true;
    r.Checksum = sum;
    // Only a passing image replaces the installed one; a failed update leaves the earlier image.
    Installed_ = Image;
    r.Message = "firmware updated, checksum " + Hex32(sum);
    return r;
}

void BootPictureReceiver::Restart() {
    // Only the flags are cleared. Old bytes stay in the buffer, but Finish refuses them until
    // their block arrives again.
    std::fill(BlockSeen.begin(), BlockSeen.end(), false);
}

bool BootPictureReceiver::AddBlock(std::span<const uint8_t> payload, std::string& error) {
    if (payload.size() < kPictureBlockPayload) {
        error = "boot picture block of " + std::to_string(payload.size()) + " bytes";
        return false;
    }
    const uint32_t index = LoadU32(payload, 0);
    // 131072 / 2048 gives 64 blocks, indices 0 to 63. A block sent twice overwrites the earlier
    // copy.
    if (index >= BlockSeen.size()) {
        error = "boot picture block " + std::to_string(index) + " beyond 128 KiB";
        return false;
    }
    std::copy_n(payload.begin() + 4, kBlockBytes, Bytes.begin() + index * kBlockBytes);
    BlockSeen[index] = true;
    return true;
}

CheckResult BootPictureReceiver::Finish(uint16_t lastIndex) {
    CheckResult r;
    // The flags are swapped out first, so after every Finish, passing or failing, the next picture
    // starts from no blocks.
    const std::vector<bool> seen = std::exchange(BlockSeen, std::vector<bool>(BlockSeen.size()));
    if (lastIndex >= seen.size()) {
        r.Message = "boot picture ends at block " + std::to_string(lastIndex) + ", beyond 128 KiB";
        return r;
    }
    for (size_t i = 0; i <= lastIndex; ++i) {
        if (!seen[i]) {
            r.Message = "boot picture block " + std::to_string(i) + " missing";
            return r;
        }
    }
    uint32_t width = 0, height = 0;
    std::string error;
    // Only the blocks up to lastIndex are checked, so the runs must end within them.
    if (!CheckBootPicture(std::span(Bytes).first((lastIndex + 1u) * kBlockBytes), width, height, error)) {
        r.Message = "boot picture refused: " + error;
        return r;
    }
    // Expansion is given the whole buffer, but a checked picture's runs end within the checked
    // part.
    Shown_ = {width, height, ExpandBootPicture(Bytes, width, height)};
    r.Ok = true;
    r.Message = "boot picture " + std::to_string(width) + "x" + std::to_string(height) + " stored";
    return r;
}

bool CheckBootPicture(std::span<const uint8_t> bytes, uint32_t& width, uint32_t& height, std::string& error) {
    if (bytes.size() < 12) {
        error = "no head";
        return false;
    }
    width = LoadU32(bytes, 0);
    height = LoadU32(bytes, 4);
    if (width == 0 || height == 0 || width > kMaxPictureWidth || height > kMaxPictureHeight) {
        error = "size " + std::to_string(width) + "x" + std::to_string(height);
        return false;
    }
    if (LoadU32(bytes, 8) != 0) {
        error = "head word 2 not zero";
        return false;
    }
    // At most 240 x 400 = 96000 pixels, so the product fits in 32 bits.
    const uint32_t pixels = width * height;
    uint32_t covered = 0;
    size_t at = 12;
    while (covered < pixels) {
        if (at + 2 > bytes.size()) {
            error = "runs end after " + std::to_string(covered) + " of " + std::to_string(pixels) + " pixels";
            return false;
        }
        // A head with bit 15 set repeats the one following pixel count times, so 0x8005 0xF800
        // gives five pixels in 4 bytes. With bit 15 clear, count literal pixels follow, so 0x0002
        // a b gives two pixels in 6 bytes.
        const uint16_t head = LoadU16(bytes, at);
        const uint32_t count = head & 0x7FFF;
        const size_t words = (head & 0x8000) ? 1 : count;
        if (count == 0) {
            error = "empty run at byte " + std::to_string(at);
            return false;
        }
        // at may pass the end of the bytes when a run is cut short. That is caught before the next
        // head is read, or after the loop.
        at += 2 + 2 * words;
        covered += count;
    }
    if (at > bytes.size()) {
        error = "last run cut off";
        return false;
    }
    // A last run may overshoot the pixel count, which is refused here.
    if (covered != pixels) {
        error = "runs cover " + std::to_string(covered) + " pixels, not " + std::to_string(pixels);
        return false;
    }
    return true;
}

std::vector<uint16_t> ExpandBootPicture(std::span<const uint8_t> bytes, uint32_t width, uint32_t height) {
    std::vector<uint16_t> pixels;
    pixels.reserve(size_t{width} * height);
    // Stops when every pixel is filled or the bytes run out; for a checked picture the runs fill
    // it exactly.
    for (size_t at = 12; pixels.size() < size_t{width} * height && at + 2 <= bytes.size();) {
        const uint16_t head = LoadU16(bytes, at);
        at += 2;
        if (head & 0x8000) {
            if (at + 2 > bytes.size()) break;
            pixels.insert(pixels.end(), head & 0x7FFF, LoadU16(bytes, at));
            at += 2;
        } else {
            for (uint32_t k = 0; k < head && at + 2 <= bytes.size(); ++k, at += 2)
                pixels.push_back(LoadU16(bytes, at));
        }
    }
    // For input that was not checked, pads with zero pixels or cuts off any surplus.
    pixels.resize(size_t{width} * height);
    return pixels;
}

}  // namespace tq::sim
