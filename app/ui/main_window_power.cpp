// The tab "功率曲线" beside the checks: the live readings against time, with a mark where each
// capture arrived; a click on a mark shows that capture: its band is selected and the message
// list shows it.
#include <QTabWidget>

#include "app/ui/main_window.h"
#include "capture/ui/protocol_panels.h"
#include "capture/ui/waveform_view.h"
#include "checker/ui/check_panel.h"
#include "files/atomic_file.h"
#include "link/capture_marks.h"
#include "link/ui/power_tab.h"

namespace tq {

void TfmMain::InstallPowerTab() {
    QWidget* beside = Page("tsCheck");
    powerTab_ = tq::InstallPowerTab(spSkinPageControl1_, beside ? beside : Page("spSkinTabSheet1"));
    powerTab_->WriteFile = [](const std::string& path, std::string_view bytes, std::string& why) {
        AtomicFileWriter writer(path);
        if (writer.Write(bytes) && writer.Commit()) return true;
        why = writer.ErrorText();
        return false;
    };
    connect(powerTab_, &PowerTab::captureMarkClicked, this,
            [this](quint64 fingerprint) { ShowMarkedCapture(fingerprint); });
}

void TfmMain::ShowMarkedCapture(uint64_t fingerprint) {
    const int slot = SlotOfCapture(slots_, fingerprint);
    if (slot < 0) {
        powerTab_->ShowCaptureGone();
        return;
    }
    slots_.SelectedBand = slot;
    protocol_->FillMessageList(slot, 0);
    checkPanel_->ShowSlot(protocol_->ShownSlot());
    waveform_->updateScrollRange(0);
    waveform_->redrawWaveform();
    spSkinPageControl1_->setCurrentWidget(Page("spSkinTabSheet1"));
}

}  // namespace tq
