// The contents of the page controls, placed into their tabs and wired to the window: message grid
// and analysis tree, vendor memo, PD controller page, capture end time, history, favourites, disk
// tab, and the e-Marker window they open.
#include <QAction>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/instance_lock.h"
#include "app/settings_file.h"
#include "app/ui/main_window.h"
#include "app/ui/recording_intake.h"
#include "app/ui/settings_page.h"
#include "capture/ui/protocol_panels.h"
#include "capture/ui/waveform_view.h"
#include "checker/ui/check_panel.h"
#include "checker/vbus_band.h"
#include "files/ui/capture_file_dialogs.h"
#include "files/ui/disk_tab.h"
#include "files/ui/history_panel.h"
#include "link/ui/pd_controller_page.h"
#include "maintenance/ui/maintenance_menu.h"
#include "misc/ui/packed_pictures.h"
#include "pd/ui/identity_window.h"
#include "pd/ui/message_grid.h"
#include "sweep/ui/charger_test_dialog.h"

namespace tq {

namespace {

// Puts the widget into the page, filling it (or at its top, for a form of fixed height).
template <typename W>
W* PlaceInPage(QWidget* page, W* widget, bool fill = true) {
    auto* layout = qobject_cast<QVBoxLayout*>(page->layout());
    if (!layout) {
        layout = new QVBoxLayout(page);
        layout->setContentsMargins(4, 4, 4, 4);
    }
    layout->addWidget(widget, fill ? 1 : 0);
    if (!fill) layout->addStretch(1);
    return widget;
}

}  // namespace

// The tab "检查": the protocol checker on the capture the message list shows, rerun whenever that
// list is refilled; a finding clicked selects its message and scrolls the waveform to it, and
// packets with an error get a red mark in the waveform.
void TfmMain::InstallCheckTab() {
    checkPanel_ = tq::InstallCheckTab(spSkinPageControl1_, Page("spSkinTabSheet1"), slots_);
    auto follow = [this] { checkPanel_->ShowSlot(protocol_->ShownSlot()); };
    connect(this, &TfmMain::CaptureStored, checkPanel_, follow);
    connect(waveform_, &WaveformView::packetActivated, checkPanel_, follow);
    connect(waveform_, &WaveformView::slotCleared, checkPanel_, follow);
    connect(waveform_, &WaveformView::allSlotsCleared, checkPanel_, follow);
    connect(checkPanel_, &CheckPanel::ReportShown, waveform_, [this](int slot) {
        static const std::vector<TPdPacket> kNone;
        waveform_->setPacketMarks(slot >= 0 ? slots_[slot].DecodeLists.Packets : kNone,
                                  checkPanel_->ErrorPackets());
    });
    connect(checkPanel_, &CheckPanel::FindingActivated, this,
            [this](int slot, int packetIndex, int32_t tick, int damagedIndex) {
                if (damagedIndex >= 0) {
                    protocol_->SelectDamagedFrame(slot, damagedIndex);
                } else if (packetIndex >= 0) {
                    protocol_->FillMessageList(slot, packetIndex);
                }
                waveform_->updateScrollRange(tick);
                waveform_->redrawWaveform();
            });
}

QWidget* TfmMain::Page(const char* name) const {
    return findChild<QWidget*>(QString::fromLatin1(name));
}

void TfmMain::InstallPages() {
    fileDialogs_ = new CaptureFileDialogs(this);
    linkPort_ = std::make_unique<InstrumentLinkPort>(*link_);
    auto store = [this](const TStoredCapture& capture) { StoreCapture(capture); };

    protocol_ = new ProtocolPanels(slots_, Page("spSkinTabSheet1"), Page("spSkinTabSheet3"), this);
    pdPage_ = PlaceInPage(Page("spSkinTabSheet7"), new PdControllerPage(*linkPort_));
    pdPage_->SetVoltageFollows(
        [](int requestedMv, int measuredMv) { return VbusBandOf(requestedMv, true).Holds(measuredMv); });
    settingsPage_ = PlaceInPage(
        Page("spSkinTabSheet10"),
        new SettingsPage({this, waveform_, &slots_, linkPort_.get(), options_.DataFolder}), false);
    historyPanel_ = PlaceInPage(Page("spSkinTabSheet4"), new HistoryPanel(history_, store));
    connect(historyPanel_, &HistoryPanel::ExportPcapngRequested, this,
            [this] { ExportPcapng(this, std::span<const TStoredCapture>(history_.Entries())); });
    favouritesPanel_ = PlaceInPage(Page("spSkinTabSheet5"), new FavouritesPanel(favourites_, store));
    diskTab_ = PlaceInPage(Page("spSkinTabSheet6"), new DiskTab);
    fmView_ = std::make_unique<TfmView>();
    // The program ends with its main window, also while the e-Marker window is open.
    fmView_->setAttribute(Qt::WA_QuitOnClose, false);

    connect(this, &TfmMain::CaptureStored, protocol_,
            [this](int slot) { protocol_->FillMessageList(slot, 0); });
    connect(waveform_, &WaveformView::packetActivated, protocol_, &ProtocolPanels::FillMessageList);
    connect(protocol_->Grid(), &MessageGrid::ExportRequested, this,
            [this](bool json) { ExportMessages(this, slots_[protocol_->ShownSlot()], json); });
    connect(protocol_->Grid(), &MessageGrid::ExportPcapngRequested, this, [this](bool everySlot) {
        std::vector<const TCaptureRecord*> records;
        std::vector<std::string> labels;
        for (int slot = 0; slot < kSlotCount; ++slot) {
            const bool wanted = everySlot ? !slots_[slot].IsEmpty() : slot == protocol_->ShownSlot();
            if (!wanted) continue;
            records.push_back(&slots_[slot]);
            labels.push_back("slot " + std::to_string(slot + 1));
        }
        ExportPcapng(this, records, labels);
    });
    connect(waveform_, &WaveformView::slotCleared, protocol_, [this](int slot) {
        if (protocol_->ShownSlot() == slot) protocol_->FillMessageList(slot, 0);
    });
    connect(waveform_, &WaveformView::allSlotsCleared, protocol_,
            [this] { protocol_->FillMessageList(protocol_->ShownSlot(), 0); });
    connect(protocol_, &ProtocolPanels::DamagedFramesShown, waveform_, &WaveformView::setShowDamagedFrames);
    connect(protocol_, &ProtocolPanels::ScrollWaveformTo, waveform_, [this](int32_t tick) {
        waveform_->updateScrollRange(tick);
        waveform_->redrawWaveform();
    });
    // The request list holds what the source on the instrument's port offers: a capture opened from
    // disk while an instrument is connected fills the grid and the tree but not the list.
    auto fillsRequestList = [this] {
        return OfferFillsRequestList(slots_[protocol_->ShownSlot()],
                                     connectionState_ == ConnectionState::Connected);
    };
    connect(protocol_, &ProtocolPanels::CapabilitiesRefilled, pdPage_,
            [this, fillsRequestList](const std::vector<TCapabilityEntry>& entries) {
                if (!fillsRequestList()) return;
                pdPage_->SetCapabilities(entries);
                requestListFromDisk_ = !slots_[protocol_->ShownSlot()].FromInstrument;
            });
    connect(protocol_, &ProtocolPanels::ObjectInForceShown, pdPage_, [this, fillsRequestList](int position) {
        if (fillsRequestList()) pdPage_->MarkObjectInForce(position);
    });
    connect(protocol_, &ProtocolPanels::IdentityShown, this,
            [this](const TIdentityData& identity) { fmView_->ShowWithIdentity(identity); });
    // The charger test reads the cable for itself: its e-Marker goes into the report, and no window
    // opens over the test's progress and Stop.
    connect(this, &TfmMain::EMarkerArrived, this, [this](const TIdentityData& identity) {
        if (!(chargerTest_ && chargerTest_->Running())) fmView_->ShowWithIdentity(identity);
    });

    InstallCheckTab();
    InstallPowerTab();

    connect(this, &TfmMain::HistoryAdded, historyPanel_, [this] { historyPanel_->Model()->Refresh(); });
    connect(this, &TfmMain::FavouritesAdded, favouritesPanel_, &FavouritesPanel::ShowAddedEntry);
    connect(historyPanel_->Model(), &CaptureListModel::ChangedByUser, this, [this] {
        historyStore_.ListChanged();
        ShowListNotices();
    });
    connect(favouritesPanel_->Model(), &CaptureListModel::ChangedByUser, this, [this] {
        // Another copy's changes came in with the merge: the list is drawn anew.
        if (favouritesStore_.ListChanged()) favouritesPanel_->Model()->Reload();
        ShowListNotices();
    });
    connect(diskTab_, &DiskTab::FileChosen, this, qOverload<const QString&>(&TfmMain::OpenCaptureFile));
    connect(findChild<QAction*>(QStringLiteral("MenuItem1")), &QAction::triggered, settingsPage_,
            &SettingsPage::MenuItem1Click);
    connect(findChild<QAction*>(QStringLiteral("MenuChargerTest")), &QAction::triggered, this,
            &TfmMain::OpenChargerTest);
    InstallMaintenance();
}

void TfmMain::InstallMaintenance() {
    MaintenanceContext context;
    context.MainWindow = this;
    context.Link = link_.get();
    context.DataFolder = options_.DataFolder;
    context.SettingsFile = options_.DataFolder / kSettingsFileName;
    context.Firmware = options_.Firmware;
    // The About window's own copy of the packed picture, decoded as the splash decodes it.
    context.AboutPicture = AboutPicture();
    context.RuntimeFolder = UserRuntimeFolder();
    context.RefreshStatusText = [this] { RefreshStatusText(); };
    context.AddMemoLine = [this](const QString& line) { AddDebugLine(line); };
    context.WaveformPanel = pnlWave_;
    context.PreviewPage = Page("spSkinTabSheet9");
    maintenance_ = new MaintenanceMenu(std::move(context), this);
    connect(this, &TfmMain::CalibrationTextArrived, maintenance_, &MaintenanceMenu::SetCalibrationText);
    connect(this, &TfmMain::SamplesArrived, maintenance_, [this](const QVector<quint16>& samples) {
        maintenance_->ForwardSamples(std::span(samples.constData(), static_cast<size_t>(samples.size())));
    });
}

}  // namespace tq
