#pragma once
// A main window for the window tests: data in a fresh folder, no file-type registration, not shown;
// the system's instrument link, or the virtual instrument.
#include <QLabel>
#include <QTemporaryDir>

#include <memory>

#include "app/ui/main_window.h"

namespace tq::testing {

class MainWindowFixture {
public:
    explicit MainWindowFixture(bool simulate = false, std::shared_ptr<LinkTrace> trace = {},
                               std::function<FirmwareTexts()> firmware = {},
                               VirtualInstrumentOptions instrument = {}, bool firmwareUpdateDemo = false) {
        MainWindowOptions options;
        options.Simulate = simulate;
        options.Charger = instrument.Profile;  // the window puts this charger on the virtual bench
        options.Virtual = std::move(instrument);
        options.Trace = std::move(trace);
        options.Firmware = std::move(firmware);
        options.FirmwareUpdateDemo = firmwareUpdateDemo;
        options.DataFolder = data_.path().toStdString();
        window_ = std::make_unique<TfmMain>(options);
    }
    TfmMain& Window() { return *window_; }
    QString DataFolder() const { return data_.path(); }

    template <typename T = QWidget>
    T* Find(const char* name) {
        return window_->findChild<T*>(QString::fromLatin1(name));
    }

private:
    QTemporaryDir data_;
    std::unique_ptr<TfmMain> window_;
};

// The colour a label's text is drawn in, style sheet included.
inline QColor TextColour(QLabel* label) {
    label->ensurePolished();
    return label->palette().color(QPalette::WindowText);
}

}  // namespace tq::testing
