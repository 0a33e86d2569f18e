#pragma once
// A HID controller that records into a link trace every report written to and read from the
// devices it hands out, at the very point where the link writes and reads. It wraps the real
// controller or the virtual instrument alike, so a trace of the virtual instrument holds exactly
// what a real one would get.
#include <memory>

#include "link/hid_controller.h"
#include "link/link_trace.h"

namespace tq {

// Takes over `inner`; the trace lives as long as the controller or a device it handed out.
std::unique_ptr<HidController> TracingHidController(std::unique_ptr<HidController> inner,
                                                    std::shared_ptr<LinkTrace> trace);

// The same for one device.
std::unique_ptr<HidDevice> TracingHidDevice(std::unique_ptr<HidDevice> inner,
                                            std::shared_ptr<LinkTrace> trace);

}  // namespace tq
