#pragma once
// The settings page "系统设置" (spSkinTabSheet10): the colour boxes, the waveform's lists and
// switches, the capture switches, the capture end time and the two restore buttons; what each of
// them changes at once; the look; and the settings file read at the first show and written at close.
#include <QString>
#include <QWidget>

#include <array>
#include <filesystem>

#include "app/settings_file.h"

class QCheckBox;
class QComboBox;
class QPushButton;

namespace tq {

class CaptureSlots;
class ColourBox;
class EndTimeField;
class SinkCommandPort;
class WaveformView;

// What the page acts on besides its own controls.
struct SettingsTargets {
    QWidget* Window = nullptr;  // the main window: topmost, font colour, the lists it repaints
    WaveformView* Waveform = nullptr;
    CaptureSlots* Slots = nullptr;
    SinkCommandPort* Port = nullptr;
    std::filesystem::path DataFolder;
};

class SettingsPage : public QWidget {
    Q_OBJECT
public:
    SettingsPage(const SettingsTargets& targets, QWidget* parent = nullptr);

    // Reads the settings file and applies it (a value the program cannot take ends the reading:
    // the end time becomes 500 and every slot mode 1). The caller then applies the topmost choice
    // and the interface colour.
    // A file that cannot be read at all leaves a text for the user (SettingsProblem).
    void LoadSettings();
    // Writes every setting; returns the text for the user when the file could not be written.
    std::string SaveSettings();
    // Why the settings file could not be read at the start ("" when it could), said once.
    std::string TakeSettingsProblem();

    // The settings as the controls, the look and the slots hold them.
    TSettings Values() const;
    // Puts the settings into the controls, the look and the slots, in the order the file is read.
    void ApplySettings(const TSettings& settings);

    // The controls' handlers.
    void ApplyColours();
    void ceBGColorChange();
    void ceLeftColorChange();
    void ceRightColorChange();
    void ceUIColorChange();
    void ceHintColorChange();
    void cbAllwayOnTopClick();
    void cbViewRulerClick();
    void cmbWaveStyleClick();
    void spSkinButton4Click();  // "恢复默设置1"
    void spSkinButton5Click();  // "恢复默设置2"
    void RefreshLists();
    // "选择皮肤": the look dialog on the current look; the chosen one is applied.
    void MenuItem1Click();
    // A look was applied: system colours are looked up again.
    void LookChanged();

    // The resolved colour of each box (0x00BBGGRR), as the last ApplyColours left them.
    const std::array<TColour, kColourBoxCount>& ResolvedColours() const { return resolved_; }
    EndTimeField* EndTime() const { return endTime_; }

private:
    void BuildControls();
    std::string ProblemText(bool reading, const std::string& why) const;
    void RestoreScheme(int which);
    void ShowColours(const std::array<TColour, kColourBoxCount>& values);
    void PushDisplaySettings();
    TColour Resolve(int box);

    SettingsTargets targets_;
    std::array<ColourBox*, kColourBoxCount> boxes_ = {};
    std::array<TColour, kColourBoxCount> resolved_ = {};
    QComboBox* cmbWaveStyle_ = nullptr;
    QComboBox* cmbWaveAnimate_ = nullptr;
    QComboBox* cmbModeAnimate_ = nullptr;
    QCheckBox* CheckBox5_ = nullptr;
    QCheckBox* cbAllwayOnTop_ = nullptr;
    QCheckBox* cbFliter_ = nullptr;
    QCheckBox* cbValidWave_ = nullptr;
    QCheckBox* cbViewRuler_ = nullptr;
    QCheckBox* cbAutoConnect_ = nullptr;
    EndTimeField* endTime_ = nullptr;
    std::string settingsProblem_;
};

}  // namespace tq
