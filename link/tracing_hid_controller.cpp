/*
 * Wraps a HID controller and the devices it hands out so that each report crossing the link is
 * also recorded in a shared LinkTrace. TracedController forwards to the inner controller and wraps
 * each device that Claim returns in a TracedDevice. TracedDevice passes the identity queries
 * straight through. It records each output report before writing it, and each read body after the
 * read. Controller and devices each hold the trace through a shared_ptr, so the trace stays alive
 * as long as any of them does.
 */
#include "link/tracing_hid_controller.h"

#include <algorithm>
#include <array>

namespace tq {

namespace {

class TracedDevice : public HidDevice {
public:
    TracedDevice(std::unique_ptr<HidDevice> inner, std::shared_ptr<LinkTrace> trace)
        : inner_(std::move(inner)), trace_(std::move(trace)) {}

    uint16_t VendorId() const override { return inner_->VendorId(); }
    uint16_t ProductId() const override { return inner_->ProductId(); }
    int InputReportLength() const override { return inner_->InputReportLength(); }
    std::string Path() const override { return inner_->Path(); }
    bool IsPluggedIn() const override { return inner_->IsPluggedIn(); }

    int Read(uint8_t* buffer, size_t size, int timeoutMs) override {
        const int count = inner_->Read(buffer, size, timeoutMs);
        if (count > 0) {
            // The body after the report id, as the reader thread hands it on (zero-padded).
            const size_t bytes = std::min(std::min(static_cast<size_t>(count), size) - 1, kTraceInBytes);
            if (bytes == kTraceInBytes) {
                trace_->RecordIn(std::span(buffer + 1, bytes));  // a whole report: nothing to pad
            } else {
                std::array<uint8_t, kTraceInBytes> body{};
                std::copy_n(buffer + 1, bytes, body.begin());
                trace_->RecordIn(body);
            }
        }
        return count;
    }

    bool Write(const uint8_t* report, size_t size) override {
        // Recorded before the write and whatever its result, so the trace also holds reports whose
        // write failed.
        trace_->RecordOut(std::span(report, size));
        return inner_->Write(report, size);
    }

private:
    std::unique_ptr<HidDevice> inner_;
    std::shared_ptr<LinkTrace> trace_;
};

class TracedController : public HidController {
public:
    TracedController(std::unique_ptr<HidController> inner, std::shared_ptr<LinkTrace> trace)
        : inner_(std::move(inner)), trace_(std::move(trace)) {}

    void SetDeviceChangeHandler(std::function<void()> handler) override {
        inner_->SetDeviceChangeHandler(std::move(handler));
    }

    std::unique_ptr<HidDevice> Claim(const std::function<bool(const HidDevice&)>& filter) override {
        std::unique_ptr<HidDevice> device = inner_->Claim(filter);
        // When the inner controller has no device to give, nothing is wrapped and null goes back.
        if (!device) return nullptr;
        // Each device gets the same trace as the controller, so one trace holds the reports of
        // every claimed device.
        return TracingHidDevice(std::move(device), trace_);
    }

private:
    std::unique_ptr<HidController> inner_;
    std::shared_ptr<LinkTrace> trace_;
};

}  // namespace

std::unique_ptr<HidController> TracingHidController(std::unique_ptr<HidController> inner,
                                                    std::shared_ptr<LinkTrace> trace) {
    return std::make_unique<TracedController>(std::move(inner), std::move(trace));
}

std::unique_ptr<HidDevice> TracingHidDevice(std::unique_ptr<HidDevice> inner,
                                            std::shared_ptr<LinkTrace> trace) {
    return std::make_unique<TracedDevice>(std::move(inner), std::move(trace));
}

}  // namespace tq
