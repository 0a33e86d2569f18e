#pragma once
// The "PD控制器" page: the three sink buttons (attach Rd on CC1, detach, read the e-Marker), the
// list of the source's power objects with its requests, the PPS voltage slider, and the hidden
// measurement buttons; and the capture end-time field of the settings page.
#include <QElapsedTimer>
#include <QWidget>

#include <functional>
#include <vector>

#include "link/sink_commands.h"
#include "pd/capability_entries.h"
#include "pd/capture_analysis.h"
#include "pd/decode_lists.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSlider;
class QTimer;

namespace tq {

class InstrumentLink;

// What the page needs of the instrument link.
class SinkCommandPort {
public:
    virtual ~SinkCommandPort() = default;
    // A reader thread runs: the instrument is connected and this copy of the program uses it.
    virtual bool HasReaderThread() const = 0;
    virtual void Send(const LinkCommand& command) = 0;
    // edEndTimeChange: EndTime from the field's text, sent to the instrument (refused silently
    // without one).
    virtual void SetEndTimeFromText(std::string_view text) = 0;
};

// The port of the program's instrument link.
class InstrumentLinkPort : public SinkCommandPort {
public:
    explicit InstrumentLinkPort(InstrumentLink& link) : link_(link) {}
    bool HasReaderThread() const override;
    void Send(const LinkCommand& command) override;
    void SetEndTimeFromText(std::string_view text) override;

private:
    InstrumentLink& link_;
};

// An lbCapabilities item's data under this role is true for the entry in force.
inline constexpr int kInForceRole = Qt::UserRole + 1;

class PdControllerPage : public QWidget {
    Q_OBJECT
public:
    PdControllerPage(SinkCommandPort& port, QWidget* parent = nullptr);

    // Refills lbCapabilities (one entry per fixed and programmable object) and hides sliderPPS.
    // No entry is marked in force until MarkObjectInForce names one.
    void SetCapabilities(const std::vector<TCapabilityEntry>& entries);
    // Marks the entry of this object position (1-based in the Source Capabilities message) as the
    // one in force; 0 marks none.
    void MarkObjectInForce(int objectPosition);
    const std::vector<TCapabilityEntry>& Capabilities() const { return entries_; }

    void spSkinButton1Click(SinkAction action);  // the three sink buttons, by their Tag
    void lbCapabilitiesListBoxClick();
    void lbCapabilitiesListBoxDblClick();
    void sliderPPSChanged(int millivolts);
    // Whether a measured VBUS follows a programmable request: the band the checker and the charger
    // sweep judge by, handed in by the window that owns both. Without it the page notes nothing.
    using VoltageFollows = std::function<bool(int requestedMv, int measuredMv)>;
    void SetVoltageFollows(VoltageFollows follows) { follows_ = std::move(follows); }
    // A live VBUS reading: once a PPS request has had time to settle, lbPPSNote says whether the
    // voltage followed it.
    void ShowMeasuredVoltage(int millivolts);
    QLabel* PpsNote() const { return lbPPSNote_; }
    // A request from this page waits for the capture of it.
    bool AwaitingAnswer() const { return answerPosition_ > 0; }
    // The capture the instrument recorded after a request from this page: a Reject, a Wait, an Accept
    // without PS_RDY or no answer is said under the list (lbRequestNote); a request put in force clears
    // the note. Without a request waiting, nothing.
    // analysis: the capture's own when the caller holds it; otherwise the packets are analysed here.
    void ShowRequestAnswer(const std::vector<TPdPacket>& packets, const TCaptureAnalysis* analysis = nullptr);
    QLabel* RequestNote() const { return lbRequestNote_; }
    void Button2Click();        // "读取FUSB302" (hidden)
    void spSkinButton6Click();  // "负载电压" (hidden)
    void spSkinButton7Click();  // "纹波" (hidden)

private:
    // The selected entry, or null.
    const TCapabilityEntry* SelectedEntry() const;
    // True with a reader thread; otherwise shows the not-connected message.
    bool CheckConnected();
    void ApplySlider(const PpsSliderRange& range);
    // lbPPSVoltage shows the slider's position (also while it is dragged).
    void ShowSliderVoltage(int millivolts);
    void ShowObjectInForce();
    void SendRequest(const LinkCommand& command, int position);
    void ShowRequestNote(const std::string& text);

    SinkCommandPort& port_;
    std::vector<TCapabilityEntry> entries_;
    QListWidget* lbCapabilities_ = nullptr;
    QSlider* sliderPPS_ = nullptr;
    QLabel* lbPPS_ = nullptr;
    QLabel* lbPPSVoltage_ = nullptr;
    QLabel* lbPPSNote_ = nullptr;
    VoltageFollows follows_;
    int ppsRequestedMv_ = 0;  // 0: no PPS request to watch
    QElapsedTimer ppsRequestClock_;
    int objectInForce_ = 0;
    PpsSliderRange sliderRange_;
    QLabel* lbRequestNote_ = nullptr;
    QTimer* answerTimer_ = nullptr;
    int answerPosition_ = 0;  // the object of the request waiting for its capture; 0: none
};

// "采样结束时间：" [edEndTime] "ms": every change of the text sets and sends the capture end time.
class EndTimeField : public QWidget {
    Q_OBJECT
public:
    EndTimeField(SinkCommandPort& port, QWidget* parent = nullptr);
    QLineEdit* Edit() const { return edEndTime_; }
    void edEndTimeChange();

private:
    SinkCommandPort& port_;
    QLineEdit* edEndTime_ = nullptr;
};

}  // namespace tq
