#pragma once
// Everything the instrument link hands to the windows leaves through this one interface: the
// connection state, live readings, capture gauges and reassembled capture blocks, debug lines, the
// cable e-Marker, calibration readings and sample blocks. The main window implements it, and so
// does the command-line tool. Every call comes on the link owner's thread (the GUI thread), from
// InstrumentLink::HidCtlDeviceChange or InstrumentLink::ReceiveReport. Spans are valid only during
// the call: copy what you keep. Each call has an empty default, so a receiver overrides only what
// it shows.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "link/connection_status.h"
#include "link/live_reading_values.h"
#include "pd/identity_view.h"

namespace tq {

// The six edit fields of the calibration window, in the order of the instrument's calibration
// values (real VBUS, test VBUS, real forward current, ...).
enum class CalibrationField : int {
    RealVbus,
    TestVbus,
    RealForwardCurrent,
    TestForwardCurrent,
    RealReverseCurrent,
    TestReverseCurrent,
};

// objectName of the calibration window's edit box for a field ("edRealVbus", ..., "RealReverseCurrent").
std::string_view CalibrationEditName(CalibrationField field);

class LinkEvents {
public:
    virtual ~LinkEvents() = default;

    // The status panel's state (texts and colours: ConnectionStatusText/ConnectionStatusColour).
    // NotConnected is reported when no instrument was found; the seven reading panels then empty.
    virtual void OnConnectionState(ConnectionState /*state*/) {}

    // One set of live readings for the seven reading panels (texts: ReadingPanelTexts).
    virtual void OnLiveReadings(const LiveReadingValues& /*readings*/) {}

    // How many bytes the capture stream of a CC line (0 CC1 -> GaugeCC1, 1 CC2 -> GaugeCC2) holds.
    virtual void OnCaptureGauge(int /*ccLine*/, uint32_t /*bytes*/) {}

    // A line for the debug memo Memo1: the instrument's debug text, or a capture fragment's line.
    virtual void OnDebugLine(const std::string& /*line*/) {}

    // One CC line's capture block is complete: the stream (4 unused bytes, then the coded records;
    // only the bytes of this capture) and the payload of the fragment that completed it (byte 0 CC
    // line, byte 3 line level). The receiver applies the receive switch and its settings, and
    // builds and stores the capture (TakeCapture in capture/capture_intake.h).
    virtual void OnCaptureBlock(std::span<const uint8_t> /*block*/,
                                std::span<const uint8_t> /*lastPayload*/) {}

    // The cable's e-Marker arrived: fill the e-Marker window from it and show it (also when open).
    virtual void OnEMarker(const TIdentityData& /*identity*/) {}

    // Text for one edit box of the calibration window (a value in thousandths shown as "0.000"),
    // written also while the window is hidden.
    virtual void OnCalibrationText(CalibrationField /*field*/, const std::string& /*text*/) {}

    // A block of samples for the companion hand-off.
    virtual void OnSamples(std::span<const uint16_t> /*samples*/) {}
};

}  // namespace tq
