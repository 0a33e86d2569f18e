#pragma once
// How a firmware update or a boot picture ended, judged from what the program can see: the blocks
// the link could not send and, for the firmware, the device information the instrument reports
// once it is back. The texts tell the user; a failure carries the recovery hint of the update.
#include <cstdint>
#include <optional>
#include <string>

#include "link/device_info.h"
#include "misc/text.h"

namespace tq {

struct FirmwareOutcome {
    enum class Kind {
        Installed,      // back with the checksum of the image sent
        BlocksLost,     // blocks could not be sent
        NotBack,        // no device information after the update
        OtherFirmware,  // back, but with another checksum
    } Result = Kind::NotBack;
    int LostBlocks = 0;
    int Blocks = 0;
    TDeviceInfo Info;  // as read after the update (Installed, OtherFirmware)
};

// lostBlocks of blocks could not be sent; `after` is the device information read once the
// instrument came back (none when it did not).
FirmwareOutcome JudgeFirmwareUpdate(int lostBlocks, int blocks, const std::optional<TDeviceInfo>& after,
                                    uint32_t imageChecksum);
// True while waiting for the instrument is still worth it: nothing read yet, or not yet the new firmware.
bool AwaitsReturn(const std::optional<TDeviceInfo>& after, uint32_t imageChecksum);
std::string FirmwareOutcomeText(const FirmwareOutcome& outcome, int language = CurrentLanguage);
// "等待仪器重新启动..." in the progress window while the instrument restarts.
std::string FirmwareAwaitingText(int language = CurrentLanguage);

// The boot picture's end: all blocks sent, or how many were lost.
std::string BootPictureOutcomeText(int lostBlocks, int blocks, int language = CurrentLanguage);

}  // namespace tq
