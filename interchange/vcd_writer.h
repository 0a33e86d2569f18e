#pragma once
// A capture as a value change dump (.vcd) for waveform viewers: timescale 100 ns (one tick), the CC
// line as the one-bit wire "CC1" or "CC2", VBUS as the real variable "VBUS" in volts where the capture
// has samples. The dump's last time stamp ends the idle tail after the capture's last edge.
#include <string>

namespace tq {

struct TCaptureRecord;

std::string CaptureVcd(const TCaptureRecord& record);

}  // namespace tq
