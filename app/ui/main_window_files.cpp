// The band popup menu's file commands: save a slot as a capture file (or a recording for other
// analysers), export it as text, and add it to the favourites.
#include <QFile>
#include <QTabWidget>

#include "app/ui/main_window.h"
#include "capture/ui/waveform_view.h"
#include "files/atomic_file.h"
#include "files/capture_file.h"
#include "files/output_files.h"
#include "files/text_capture.h"
#include "files/ui/capture_file_dialogs.h"
#include "files/ui/history_panel.h"
#include "interchange/recording_export.h"
#include "interchange/recording_file.h"
#include "misc/ui/skin_message.h"

namespace tq {

// Wires the waveform's band menu requests to the file commands; an empty path from a dialog is
// taken as a cancel, so nothing is written.
void TfmMain::ConnectSlotFileCommands() {
    connect(waveform_, &WaveformView::saveSlotRequested, this, [this](int slot) {
        QString path = fileDialogs_->ChooseSavePath();
        if (!path.isEmpty()) SaveSlot(slot, path);
    });
    connect(waveform_, &WaveformView::exportSlotRequested, this, [this](int slot) {
        QString path = fileDialogs_->ChooseExportPath();
        if (!path.isEmpty()) ExportSlot(slot, path);
    });
    connect(waveform_, &WaveformView::addToFavouritesRequested, this, &TfmMain::AddSlotToFavourites);
}

bool TfmMain::SaveSlot(int slot, const QString& path) {
    // QFile::encodeName gives the path in the system's own bytes, so a name that is not UTF-8
    // survives into the std::filesystem::path.
    const std::filesystem::path file(QFile::encodeName(path).toStdString());
    std::string bytes;
    // The chosen file's extension picks the format: a recording path gets the recording bytes, any
    // other path the .pdw bytes built from the slot's header and raw data.
    if (IsRecordingPath(file)) {
        bytes = RecordingFileBytes(file, slots_[slot]);
    } else {
        const std::vector<uint8_t> pdw = PdwFileBytes(slots_[slot].Header, slots_[slot].RawData);
        bytes.assign(pdw.begin(), pdw.end());
    }
    // An empty reason means the write went through; any other text is shown with the file's name,
    // and the call returns false.
    const std::string why = WriteFileAtomicallyOrWhy(file, bytes);
    if (why.empty()) return true;
    ShowSkinMessage(SaveFailText(file, why), this);
    return false;
}

bool TfmMain::ExportSlot(int slot, const QString& path) {
    const std::filesystem::path file(QFile::encodeName(path).toStdString());
    const std::string why =
        WriteFileAtomicallyOrWhy(file, CaptureText(slots_[slot].Header, slots_[slot].RawData));
    if (why.empty()) return true;
    // A failed export is still told, in the words of a failed save.
    ShowSkinMessage(SaveFailText(file, why), this);
    return false;
}

void TfmMain::AddSlotToFavourites(int slot) {
    AddToFavourites(favourites_, slots_[slot]);
    // The panel reloads only when the store says the list changed; any pending list notices are
    // shown after it.
    if (favouritesStore_.ListChanged()) favouritesPanel_->Model()->Reload();
    ShowListNotices();
    // The favourites tab comes to the front before FavouritesAdded is emitted.
    spSkinPageControl2_->setCurrentWidget(findChild<QWidget*>(QStringLiteral("spSkinTabSheet5")));
    emit FavouritesAdded();
}

}  // namespace tq
