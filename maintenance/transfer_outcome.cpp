/*
 * Turns the results of a firmware or boot-picture transfer into a verdict and its message.
 * JudgeFirmwareUpdate classifies the update from the lost-block count and the device info read
 * back afterwards. AwaitsReturn tells whether that info does not yet show the image's checksum.
 * FirmwareOutcomeText words the verdict and adds the recovery hint from kFirmwareProgressNote to
 * each failure.
 */
#include "maintenance/transfer_outcome.h"

#include <cstdio>

#include "maintenance/firmware_image.h"

namespace tq {

namespace {

// The second line of the progress window's note, for every failure.
std::string RecoveryHint(int language) {
    const std::string note = Pick(kFirmwareProgressNote, language);
    // Returns what follows "2." with the spaces before it skipped. The English note, for example,
    // gives "If the update failed, ...". A note without "\n2." is returned whole.
    const size_t second = note.find("\n2.");
    if (second == std::string::npos) return note;
    return note.substr(note.find_first_not_of(' ', second + 3));
}

std::string Format(const std::string& format, int a, int b) {
    char text[256];
    // Output longer than 255 bytes is cut. A format with one %d ignores b.
    std::snprintf(text, sizeof text, format.c_str(), a, b);
    return text;
}

std::string FirmwareVersion(const TDeviceInfo& info) {
    const uint32_t date = info.FirmwareDate();
    char text[64];
    // The date is split into decimal digit groups: 1234567 prints as 123.45.67, followed by the
    // checksum in eight hex digits.
    std::snprintf(text, sizeof text, "%u.%02u.%02u (%08X)", date / 10000, date / 100 % 100, date % 100,
                  info.FirmwareChecksum());
    return text;
}

}  // namespace

FirmwareOutcome JudgeFirmwareUpdate(int lostBlocks, int blocks, const std::optional<TDeviceInfo>& after,
                                    uint32_t imageChecksum) {
    FirmwareOutcome outcome;
    outcome.LostBlocks = lostBlocks;
    outcome.Blocks = blocks;
    if (after) outcome.Info = *after;
    // Lost blocks win even when the instrument came back with the right checksum. Info keeps its
    // default when no info came back.
    if (lostBlocks > 0) {
        outcome.Result = FirmwareOutcome::Kind::BlocksLost;
    } else if (!after) {
        outcome.Result = FirmwareOutcome::Kind::NotBack;
    } else if (after->FirmwareChecksum() == imageChecksum) {
        outcome.Result = FirmwareOutcome::Kind::Installed;
    } else {
        outcome.Result = FirmwareOutcome::Kind::OtherFirmware;
    }
    return outcome;
}

bool AwaitsReturn(const std::optional<TDeviceInfo>& after, uint32_t imageChecksum) {
    // True exactly when JudgeFirmwareUpdate, with no lost blocks, would not give Installed.
    return !after || after->FirmwareChecksum() != imageChecksum;
}

std::string FirmwareOutcomeText(const FirmwareOutcome& outcome, int language) {
    switch (outcome.Result) {
        case FirmwareOutcome::Kind::Installed:
            return PickText("固件更新完成，仪器现在运行的固件: ", "固件更新完成，儀器現在運行的固件: ",
                            "Firmware updated. The instrument now runs firmware ", language) +
                   FirmwareVersion(outcome.Info);
        case FirmwareOutcome::Kind::BlocksLost:
            return Format(PickText("更新失败, %d 个数据块(共 %d 个)没有发送到仪器。",
                                   "更新失敗, %d 個數據塊(共 %d 個)沒有發送到儀器。",
                                   "Update failed: %d of %d blocks could not be sent to the instrument.",
                                   language),
                          outcome.LostBlocks, outcome.Blocks) +
                   "\n" + RecoveryHint(language);
        case FirmwareOutcome::Kind::NotBack:
            return PickText("更新后仪器没有重新连接, 无法确认新固件。",
                            "更新後儀器沒有重新連接, 無法確認新固件。",
                            "The instrument did not come back after the update; the new firmware is not "
                            "confirmed.",
                            language) +
                   "\n" + RecoveryHint(language);
        case FirmwareOutcome::Kind::OtherFirmware:
            return PickText("更新失败, 仪器仍在运行固件: ", "更新失敗, 儀器仍在運行固件: ",
                            "Update failed: the instrument still runs firmware ", language) +
                   FirmwareVersion(outcome.Info) + "\n" + RecoveryHint(language);
    }
    // Reached only for a Result outside the four kinds.
    return {};
}

std::string FirmwareAwaitingText(int language) {
    return PickText("固件已发送, 等待仪器重新启动...", "固件已發送, 等待儀器重新啟動...",
                    "Firmware sent, waiting for the instrument to restart...", language);
}

std::string BootPictureOutcomeText(int lostBlocks, int blocks, int language) {
    // The English format is singular for exactly one block. The 0 passed as b has no %d to fill.
    if (lostBlocks == 0)
        return Format(PickText("开机画面已发送到仪器(%d 个数据块)。", "開機畫面已發送到儀器(%d 個數據塊)。",
                               blocks == 1 ? "The boot picture was sent to the instrument (%d block)."
                                           : "The boot picture was sent to the instrument (%d blocks).",
                               language),
                      blocks, 0);
    return Format(PickText("开机画面发送失败, %d 个数据块(共 %d 个)没有发送到仪器, 请重新发送。",
                           "開機畫面發送失敗, %d 個數據塊(共 %d 個)沒有發送到儀器, 請重新發送。",
                           "The boot picture failed: %d of %d blocks could not be sent to the instrument; "
                           "please send it again.",
                           language),
                  lostBlocks, blocks);
}

}  // namespace tq
