/*
 * Builds the calibration dialog and turns its buttons into instrument commands through the
 * CalibrationPort callbacks. The working panel stays hidden until the typed text matches the
 * service password. The three measure buttons send one code with their row number as the payload,
 * and the read button asks for the stored values. Replies reach the six edits from outside through
 * SetFieldText. Writing gathers the edits in CalibrationField index order, lets
 * BuildCalibrationWrite check and pack them, and sends only when there is no error and an
 * instrument is present.
 */
#include "maintenance/ui/calibration_window.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "link/report_framing.h"
#include "maintenance/calibration_values.h"

#include "misc/tri_text.h"
#include "misc/ui/skin_message.h"

namespace tq {

namespace {

// The window's texts, one row each.
constexpr TriText kTitle = {"仪器校准 ", "儀器校準 ", "Calibration"};
// Each row holds the same text in simplified Chinese, traditional Chinese and English.
// CalibrationWindowTexts exposes them in that form for checking.
constexpr TriText kPassword = {"密码：", "密碼：", "Password:"};
constexpr TriText kInstrumentReading = {"仪器内部读数：", "儀器內部讀數：", "Instrument reading:"};
constexpr TriText kMeterReading = {"万用表读数：", "萬用表讀數：", "Multimeter reading:"};
constexpr TriText kMeasureVoltage = {"获取电压", "獲取電壓", "Measure Voltage"};
constexpr TriText kMeasureForward = {"获取正向电流", "獲取正向電流", "Measure Forward Current"};
constexpr TriText kMeasureReverse = {"获取反向电流", "獲取反向電流", "Measure Reverse Current"};
constexpr TriText kReadStored = {"读取原校准参数", "讀取原校準參數", "Read Stored Values"};
constexpr TriText kWriteValues = {"写入校准参数", "寫入校準參數", "Write Values"};

// Converts the variant that Pick returns into a QString for the widgets.
QString Text(const TriText& text) {
    return QString::fromStdString(Pick(text));
}

// The button is parented to the given widget, so Qt deletes it with that widget. The object name
// makes it findable by name.
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

}  // namespace

// Lists all nine texts. The array is static, so the returned span stays valid after the call.
std::span<const TriText> CalibrationWindowTexts() {
    static constexpr TriText kAll[] = {kTitle,          kPassword,       kInstrumentReading,
                                       kMeterReading,   kMeasureVoltage, kMeasureForward,
                                       kMeasureReverse, kReadStored,     kWriteValues};
    return kAll;
}

// Lays out a password row above a framed grid. In the grid, column 0 holds the measure buttons,
// column 1 the instrument's readings and column 2 the multimeter's, with one row per quantity; the
// read and write buttons span row 4. The frame starts hidden, so nothing can be measured or
// written until Edit1Change shows it.
TfmCalibration::TfmCalibration(CalibrationPort port, std::string servicePassword, QWidget* parent)
    : QDialog(parent), port_(std::move(port)), password_(std::move(servicePassword)) {
    setObjectName(QStringLiteral("fmCalibration"));
    setWindowTitle(Text(kTitle));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(16, 16, 16, 16);
    top->setSpacing(12);
    auto* passwordRow = new QHBoxLayout;
    passwordRow->addWidget(new QLabel(Text(kPassword), this));
    Edit1_ = new QLineEdit(this);
    Edit1_->setObjectName(QStringLiteral("Edit1"));
    Edit1_->setEchoMode(QLineEdit::Password);
    Edit1_->setFixedWidth(160);
    passwordRow->addWidget(Edit1_);
    passwordRow->addStretch(1);
    top->addLayout(passwordRow);

    spSkinPanel1_ = new QFrame(this);
    spSkinPanel1_->setObjectName(QStringLiteral("spSkinPanel1"));
    spSkinPanel1_->setFrameShape(QFrame::StyledPanel);
    auto* grid = new QGridLayout(spSkinPanel1_);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);
    grid->addWidget(new QLabel(Text(kInstrumentReading), spSkinPanel1_), 0, 1);
    grid->addWidget(new QLabel(Text(kMeterReading), spSkinPanel1_), 0, 2);
    // The readings are volts and amperes with three decimals; the unit stands beside each box so
    // the box itself holds only the number that is written back.
    struct Row {
        const char* Button;
        const TriText& Caption;
        CalibrationField Test;
        CalibrationField Real;
        const char* Unit;
    };
    // The array position is the tag: 0 for voltage, 1 for forward current, 2 for reverse current.
    // The same tag is the byte sent with the measure command.
    const Row rows[] = {
        {"spSkinButton4", kMeasureVoltage, CalibrationField::TestVbus, CalibrationField::RealVbus, "V"},
        {"spSkinButton5", kMeasureForward, CalibrationField::TestForwardCurrent,
         CalibrationField::RealForwardCurrent, "A"},
        {"spSkinButton6", kMeasureReverse, CalibrationField::TestReverseCurrent,
         CalibrationField::RealReverseCurrent, "A"},
    };
    for (int tag = 0; tag < 3; ++tag) {
        const Row& row = rows[tag];
        QPushButton* measure = MakeButton(spSkinPanel1_, row.Button, Text(row.Caption));
        // tag is captured by value, so each of the three buttons reports its own row to the shared
        // handler.
        connect(measure, &QPushButton::clicked, this, [this, tag] { spSkinButton4Click(tag); });
        grid->addWidget(measure, tag + 1, 0);
        // Each row makes two edits, the instrument value in column 1 and the multimeter value in
        // column 2. Each is stored at its field's index in edits_, which is how Edit, SetFieldText
        // and the write find it again.
        for (auto [field, column] : {std::pair{row.Test, 1}, std::pair{row.Real, 2}}) {
            // Every value reads 0.0 until a reply or the user replaces it.
            auto* edit = new QLineEdit(QStringLiteral("0.0"), spSkinPanel1_);
            // The edit's object name comes from CalibrationEditName, and its unit label takes the
            // same name with Unit appended.
            const QString editName = QString::fromLatin1(
                CalibrationEditName(field).data(), static_cast<qsizetype>(CalibrationEditName(field).size()));
            edit->setObjectName(editName);
            edit->setFixedWidth(110);
            edits_[static_cast<size_t>(field)] = edit;
            auto* unit = new QLabel(QString::fromLatin1(row.Unit), spSkinPanel1_);
            unit->setObjectName(editName + QStringLiteral("Unit"));
            auto* cell = new QHBoxLayout;
            cell->setSpacing(4);
            cell->addWidget(edit);
            cell->addWidget(unit);
            cell->addStretch(1);
            grid->addLayout(cell, tag + 1, column);
        }
    }
    auto* buttons = new QHBoxLayout;
    QPushButton* read = MakeButton(spSkinPanel1_, "spSkinButton1", Text(kReadStored));
    QPushButton* write = MakeButton(spSkinPanel1_, "spSkinButton3", Text(kWriteValues));
    buttons->addStretch(1);
    buttons->addWidget(read);
    buttons->addWidget(write);
    grid->addLayout(buttons, 4, 0, 1, 3);
    top->addWidget(spSkinPanel1_);
    // Edit1Change is the only place that shows the panel again.
    spSkinPanel1_->hide();

    connect(Edit1_, &QLineEdit::textChanged, this, &TfmCalibration::Edit1Change);
    connect(read, &QPushButton::clicked, this, &TfmCalibration::spSkinButton1Click);
    connect(write, &QPushButton::clicked, this, &TfmCalibration::spSkinButton3Click);
}

// The null check covers a field that has no edit in edits_.
void TfmCalibration::SetFieldText(CalibrationField field, const QString& text) {
    if (QLineEdit* edit = Edit(field)) edit->setText(text);
}

// Runs on every text change: the panel shows while the text matches the password and hides as soon
// as it does not. adjustSize lets the dialog grow or shrink with the panel.
void TfmCalibration::Edit1Change() {
    spSkinPanel1_->setVisible(ServicePasswordMatches(Edit1_->text().toStdString(), password_));
    adjustSize();
}

// With no instrument the click does nothing and shows no message. The one-byte payload is the row
// tag, so for example the reverse-current button sends 2.
void TfmCalibration::spSkinButton4Click(int tag) {
    if (!port_.HasDevice()) return;
    const uint8_t quantity = static_cast<uint8_t>(tag);
    port_.Send(cmdCalibMeasure, std::span(&quantity, 1));
}

void TfmCalibration::spSkinButton1Click() {
    if (!port_.HasDevice()) return;
    // The read command carries a single zero byte.
    const uint8_t any = 0;
    port_.Send(cmdCalibRead, std::span(&any, 1));
}

// The texts are checked before the device is, so a malformed value is reported even with no
// instrument attached. A valid set with no instrument is dropped without a message.
void TfmCalibration::spSkinButton3Click() {
    CalibrationTexts texts;
    for (size_t i = 0; i < texts.size(); ++i) texts[i] = edits_[i]->text().toStdString();
    CalibrationWrite write = BuildCalibrationWrite(texts);
    if (!write.Error.empty()) {
        ShowSkinMessage(write.Error, this);
        return;
    }
    if (!port_.HasDevice()) return;
    port_.Send(cmdCalibWrite, write.Payload);
}

}  // namespace tq
