#pragma once
// How the instrument takes a firmware image and a boot picture: it collects the blocks the host
// sends and checks the whole before it keeps it.
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace tq::sim {

inline constexpr uint32_t kFlashBase = 0x08000000;
inline constexpr uint32_t kFlashSize = 0x80000;
inline constexpr uint32_t kFirstSentOffset = 0xC000;
inline constexpr uint32_t kBlockBytes = 2048;
inline constexpr uint32_t kLengthOffset = 0xC200;
inline constexpr uint32_t kChecksumOffset = 0xC204;

struct CheckResult {
    bool Ok = false;
    std::string Message;    // one line for the instrument's debug text
    uint32_t Checksum = 0;  // firmware: the checksum now installed
};

// Collects firmware blocks in update mode and checks the image at the end.
class FirmwareReceiver {
public:
    void Start();
    // The instrument restarts: update mode and the blocks so far are gone, the installed image stays.
    void Restart();
    bool Active() const { return InUpdateMode; }
    // One cmdFirmwareBlock payload (2060 bytes); serial unmasks the words. False with a reason when
    // the block does not fit the flash.
    bool AddBlock(std::span<const uint8_t> payload, uint32_t serial, std::string& error);
    // The image must hold its length at 0xC200 and its checksum at 0xC204, every block of the sent
    // region must have arrived, and the words must add up to that checksum (0xC204 counted as 0).
    CheckResult Finish();
    // The flash image of the last update that passed the checks (empty before one did).
    const std::vector<uint8_t>& Installed() const { return Installed_; }

private:
    bool InUpdateMode = false;
    std::vector<uint8_t> Image;
    std::vector<bool> BlockSeen;             // per 2048-byte block of the flash
    uint32_t NextOffset = kFirstSentOffset;  // the blocks come in address order, none left out
    std::vector<uint8_t> Installed_;
};

// A boot picture as the instrument shows it.
struct BootPicture {
    uint32_t Width = 0;
    uint32_t Height = 0;
    std::vector<uint16_t> Pixels;  // RGB565, row by row from the top
};

// Collects boot-picture blocks and checks the run-length coded picture at the end.
class BootPictureReceiver {
public:
    static constexpr uint32_t kMaxBytes = 131072;
    // The instrument restarts: the blocks so far are gone, the picture shown stays.
    void Restart();
    // One cmdBootPictureBlock payload (2052 bytes).
    bool AddBlock(std::span<const uint8_t> payload, std::string& error);
    // The blocks 0..lastIndex must all be there and hold a picture of at most 240 x 400 pixels
    // whose runs cover exactly width x height pixels. Clears the collected blocks.
    CheckResult Finish(uint16_t lastIndex);
    // The last picture that passed the checks.
    const BootPicture& Shown() const { return Shown_; }
    // The picture kept from an earlier run.
    void Show(BootPicture picture) { Shown_ = std::move(picture); }

private:
    BootPicture Shown_;
    std::vector<uint8_t> Bytes = std::vector<uint8_t>(kMaxBytes);
    std::vector<bool> BlockSeen = std::vector<bool>(kMaxBytes / kBlockBytes);
};

// Checks an encoded boot picture (head and runs) in bytes; on success sets width and height.
bool CheckBootPicture(std::span<const uint8_t> bytes, uint32_t& width, uint32_t& height, std::string& error);
// Expands the runs of a checked picture into its pixels.
std::vector<uint16_t> ExpandBootPicture(std::span<const uint8_t> bytes, uint32_t width, uint32_t height);

}  // namespace tq::sim
