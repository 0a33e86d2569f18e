// The main window as the instrument link's receiver. The link runs its reader thread and the HID
// controller's device watch elsewhere; both hand their work over through PostToOwner, which queues
// it into the GUI thread as a call carrying its own copy of the data.
#include <QLineEdit>
#include <QMetaObject>
#include <QStringDecoder>
#include <QTimer>

#include <exception>

#include "app/ui/main_window.h"
#include "app/ui/settings_page.h"
#include "capture/capture_intake.h"
#include "link/tracing_hid_controller.h"
#include "link/ui/pd_controller_page.h"
#include "link/ui/power_tab.h"
#include "maintenance/firmware_image.h"
#include "misc/text.h"
#include "misc/tri_text.h"
#include "misc/ui/skin_message.h"
#include "sim/kept_state_file.h"
#include "sim/virtual_instrument.h"
#include "sweep/ui/charger_test_dialog.h"

namespace tq {

namespace {

const TriText kLinkEventFaultText = {"处理仪器的消息时出错：{}", "處理儀器的消息時出錯：{}",
                                     "a fault while handling a message of the instrument: {}"};

}  // namespace

void TfmMain::CreateLink() {
    LinkOptions linkOptions;
    if (options_.Simulate) {
        VirtualInstrumentOptions virtualOptions = options_.Virtual;
        virtualOptions.StartAttached = true;  // a newcomer sees a negotiation without pressing anything
        virtualOptions.Profile = options_.Charger;
        virtualOptions.KeptStateFile = options_.DataFolder / sim::kKeptStateFileName;
        if (!options_.FirmwareUpdateDemo && options_.Firmware)
            virtualOptions.RunningFirmware = CarriedFirmwareChecksum(virtualOptions.Identity);
        controller_ = CreateVirtualHidController(virtualOptions);
        virtualLockFolder_ = std::make_unique<PrivateLockFolder>();
        linkOptions.LockFolder = virtualLockFolder_->Path();
    } else {
        controller_ = CreateSystemHidController();
    }
    if (options_.Trace) controller_ = TracingHidController(std::move(controller_), options_.Trace);
    auto post = [this](InstrumentLink::Task task) {
        QMetaObject::invokeMethod(
            this, [this, task = std::move(task)] { RunLinkTask(task); }, Qt::QueuedConnection);
    };
    link_ =
        std::make_unique<InstrumentLink>(*controller_, static_cast<LinkEvents&>(*this), post, linkOptions);
}

// An event of the instrument, handed over from the reader thread. No exception may cross Qt's event
// loop: a fault while handling one is told, and the program goes on with the next.
void TfmMain::RunLinkTask(const InstrumentLink::Task& task) {
    std::string fault;
    try {
        task();
        return;
    } catch (const std::exception& e) {
        fault = e.what();
    } catch (...) {
        fault = "unknown fault";
    }
    const std::string text = PickFilled(kLinkEventFaultText, {fault});
    QTimer::singleShot(0, this, [this, text] { ShowSkinMessage(text, this); });
}

std::optional<uint32_t> TfmMain::CarriedFirmwareChecksum(const sim::InstrumentIdentity& identity) const {
    // The image is built for the instrument's id, and so is its checksum.
    TDeviceInfo info;
    info.Words = {identity.Word0,       identity.Serial,       identity.DeviceId[0],
                  identity.DeviceId[1], identity.DeviceId[2],  identity.HardwareVersion,
                  identity.BiosVersion, identity.FirmwareDate, identity.FirmwareChecksum};
    const FirmwarePreparation prepared = PrepareFirmware(options_.Firmware(), info);
    if (prepared.Result != FirmwarePreparation::Status::Ready) return std::nullopt;
    return prepared.Image.ImageChecksum;
}

void TfmMain::OnConnectionState(ConnectionState state) {
    ShowConnectionState(state);
    if (chargerTest_) chargerTest_->OnConnectionState(state);
}

void TfmMain::OnLiveReadings(const LiveReadingValues& readings) {
    ShowLiveReadings(readings);
    powerTab_->AddReading(readings);
    if (chargerTest_) chargerTest_->OnLiveReadings(readings);
}

void TfmMain::OnCaptureGauge(int ccLine, uint32_t bytes) {
    SetCaptureGauge(ccLine, static_cast<int>(std::min<uint32_t>(bytes, INT32_MAX)));
}

void TfmMain::OnDebugLine(const std::string& line) {
    // The instrument's texts come as bytes; UTF-8 when they are, else the GBK of its firmware.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(QByteArrayView(line.data(), static_cast<qsizetype>(line.size())));
    if (utf8.hasError()) text = QString::fromStdString(GbkToUtf8(line));
    AddDebugLine(text);
}

void TfmMain::OnCaptureBlock(std::span<const uint8_t> block, std::span<const uint8_t> lastPayload) {
    const TCaptureRecord* inSlot = ReceiveCaptureBlock(block, lastPayload);
    // The charger test judges every capture, whatever the receive switch and the slots do with it; so
    // does the PD page the answer to its request. A capture a slot took is read from there, decoded once.
    const bool sweep = chargerTest_ && chargerTest_->Running();
    if (!sweep && !pdPage_->AwaitingAnswer()) return;
    TCaptureRecord ownRecord;
    if (!inSlot) {
        auto stored = ReceivedCapture(ReceivedBlock{block, lastPayload}, CaptureAcceptance{});
        if (!stored) return;
        ownRecord = BuildCaptureRecord(*stored);
    }
    const TCaptureRecord& record = inSlot ? *inSlot : ownRecord;
    if (sweep) chargerTest_->OnCapture(record);
    pdPage_->ShowRequestAnswer(record.DecodeLists.Packets, &record.Analysis);
}

void TfmMain::OnEMarker(const TIdentityData& identity) {
    emit EMarkerArrived(identity);
    if (chargerTest_) chargerTest_->OnEMarker(identity);
}

void TfmMain::OpenChargerTest() {
    if (!chargerTest_) {
        auto send = [this](const LinkCommand& command) { return link_->SendCommand(command); };
        auto endTime = [this] {
            return EndTimeFromText(settingsPage_->EndTime()->Edit()->text().toStdString());
        };
        chargerTest_ = new ChargerTestDialog(send, endTime, this);
        // The report names the instrument: read it now if the link has not yet.
        chargerTest_->InstrumentInfo = [this] {
            if (link_->DeviceInfo().Serial() == 0 && link_->HasReaderThread()) link_->ReadDeviceInfo();
            return link_->DeviceInfo();
        };
    }
    chargerTest_->show();
    chargerTest_->raise();
    chargerTest_->activateWindow();
}

void TfmMain::OnCalibrationText(CalibrationField field, const std::string& text) {
    emit CalibrationTextArrived(field, QString::fromStdString(text));
}

void TfmMain::OnSamples(std::span<const uint16_t> samples) {
    emit SamplesArrived(QVector<quint16>(samples.begin(), samples.end()));
}

}  // namespace tq
