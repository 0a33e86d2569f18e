/*
 * Builds the e-Marker identity window from constant tables. It has two tabs, one to read as PD 2.0
 * and one as PD 3.0, each holding an identity group and a cable group. Controls are made by name
 * prefix and laid out two caption-control pairs per grid row. ShowWithIdentity stores the
 * identity, and ShowIdentity turns it through BuildIdentityView into values by control name,
 * finding each control by object name, so the table names must match the view's names. Edit boxes
 * with a typing limit get a TypingLimitValidator, which caps typing but lets a longer value set by
 * the program stand.
 */
#include "pd/ui/identity_window.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

#include <span>

#include "misc/tri_text.h"

namespace tq {

namespace {

// This is the size the window is resized to at construction.
constexpr int kClientWidth = 604;
constexpr int kClientHeight = 623;

// One control of a group: its caption (none for a value label) and whether it takes a whole row.
struct TViewControl {
    // A null caption makes the control a value with no caption; it then also takes the caption's
    // cell.
    const char* Caption;
    // The first two letters choose the control kind, and the whole name becomes its object name,
    // which ShowIdentity looks up.
    const char* Name;
    bool WholeRow = false;
};

struct TViewGroup {
    const char* Name;
    const char* Caption;
    std::span<const TViewControl> Controls;
};

constexpr const char* kIdentityCaption = "ID Header & Product VDO & Cert Stat VDO";

// Short controls go two to a row; combo boxes with long items take a row of their own, so the
// whole window keeps its designed size.
constexpr TViewControl kIdentity20[] = {
    {"USB Vendor ID  0x", "edUSB_Vendor_ID"},
    {"Product ID  0x", "edProduct_ID"},
    {"bcdDevice 0x", "edDevice_Version"},
    {"Modal Operation", "cbModal_Opertion_Supported"},
    {"Data Capable as USB Host", "cbData_Capable_as_Host"},
    {"USB Device", "cbData_Capable_as_Device"},
    {"Product Type", "cbProduct_Type", true},
    {"USB-IF assigned TID", "edUSB_TID"},
    {nullptr, "lbTID"},
    {nullptr, "lbIDHeader_Reserved"},
    {nullptr, "lbCertStatVDO_Reserved"},
};

constexpr TViewControl kCable20[] = {
    {"HW Version 0x", "edCable_HW_Version"},
    {"Firmware Version 0x", "edCable_Firmware_Version"},
    {"SSTX1 Direction", "cbSSTX1_Direct"},
    {"SSTX2 Direction", "cbSSTX2_Direct"},
    {"SSRX1 Direction", "cbSSRX1_Direct"},
    {"SSRX2 Direction", "cbSSRX2_Direct"},
    {"Vbus Current Capability", "cbVbus_Current_Capacity"},
    {"Vbus Through Cable", "cbVbus_Through_Cable"},
    {"Type-C to Type-A/B/C", "cbType_C_to_Type_ABC", true},
    {"Type-C to Plug/Receptacle", "cbType_C_to_Plug_Receptacle", true},
    {"Cable Latency", "cbCable_Latency", true},
    {"Cable Termination Type", "cbCable_Termination_Type", true},
    {"SOP\u201D Controller", "cbSOP_Present", true},
    {"USB Signaling Speed", "cbUSB_Signaling_Speed", true},
    {nullptr, "lbCableVDO_Reserved", true},
};

constexpr TViewControl kIdentity30[] = {
    {"USB Vendor ID  0x", "edUSB_Vendor_ID30"},
    {"Product ID  0x", "edProduct_ID30"},
    {"bcdDevice 0x", "edDevice_Version30"},
    {"Modal Operation", "cbModal_Opertion_Supported30"},
    {"Data Capable as USB Host", "cbData_Capable_as_Host30"},
    {"USB Device", "cbData_Capable_as_Device30"},
    {"Product Type", "cbProduct_Type30", true},
    {"USB-IF assigned XID", "edUSB_XID"},
    {nullptr, "lbXID"},
    {nullptr, "lbIDHeader_Reserved30", true},
};

constexpr TViewControl kCable30[] = {
    {"HW Version 0x", "edCable_HW_Version30"},
    {"Firmware Version 0x", "edCable_Firmware_Version30"},
    {"VDO Version", "cbVDO_Version"},
    {nullptr, "lbCableVDO_Reserved3"},
    {"Maximum VBUS Voltage", "cbMaximumVBUSVoltage"},
    {nullptr, "lbCableVDO_Reserved2"},
    {"Vbus Current Capability", "cbVbus_Current_Capacity30"},
    {"Vbus Through Cable", "cbVbus_Through_Cable30"},
    {"Type-C plug to Type-C/Captive", "cbType_C_to30", true},
    {"Cable Latency", "cbCable_Latency30", true},
    {"Cable Termination Type", "cbCable_Termination_Type30", true},
    {"SOP\u201D Controller", "cbSOP_Present30", true},
    {"USB Signaling Speed", "cbUSB_Signaling_Speed30", true},
    {nullptr, "lbCableVDO_Reserved1", true},
};

struct TViewTab {
    const char* Name;
    TriText Caption;
    TViewGroup Identity;
    TViewGroup Cable;
};

// The order here is the tab index: 0 is PD 2.0 and 1 is PD 3.0.
const TViewTab kTabs[] = {
    {"tsPD20",
     {"以PD2.0协议解析数据", "以PD2.0協議解析數據", "Read as USB PD 2.0"},
     {"gbIDHeader", kIdentityCaption, kIdentity20},
     {"gbCableVDO", "Cable VDO", kCable20}},
    {"tsPD30",
     {"以PD3.0协议解析数据", "以PD3.0協議解析數據", "Read as USB PD 3.0"},
     {"gbIDHeader30", kIdentityCaption, kIdentity30},
     {"gbCableVDO30", "Cable VDO", kCable30}},
};

int TypingLimitOf(std::string_view name) {
    // Returns 0 when the name has no entry, and then the edit gets no validator.
    for (const TIdentityEdit& edit : IdentityEdits())
        if (edit.Name == name) return edit.MaxLength;
    return 0;
}

QWidget* MakeControl(const char* name, QWidget* parent) {
    // "cb" makes a combo box and "ed" makes a line edit; any other prefix, including a name
    // shorter than two characters, makes a label.
    const std::string_view kind = std::string_view(name).substr(0, 2);
    QWidget* control = nullptr;
    if (kind == "cb") {
        auto* combo = new QComboBox(parent);
        // The items come in the order given by IdentityComboItems for this name, which is the
        // order ItemIndex in ShowIdentity counts in.
        for (std::string_view item : IdentityComboItems(name))
            combo->addItem(QString::fromUtf8(item.data(), static_cast<qsizetype>(item.size())));
        // As wide as its longest item: the chosen item is never cut.
        combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        control = combo;
    } else if (kind == "ed") {
        auto* edit = new QLineEdit(parent);
        if (const int limit = TypingLimitOf(name); limit > 0) {
            auto* validator = new TypingLimitValidator(limit, edit);
            edit->setValidator(validator);
            // The validator's current length follows every text change, so a long text can be
            // shortened, but each shortening lowers the bound.
            QObject::connect(edit, &QLineEdit::textChanged, validator,
                             [validator](const QString& text) { validator->SetCurrentLength(text.size()); });
        }
        control = edit;
    } else {
        control = new QLabel(parent);
    }
    control->setObjectName(QString::fromLatin1(name));
    return control;
}

QGroupBox* MakeGroup(const TViewGroup& group, QWidget* parent) {
    // '&' marks a mnemonic in a group box title; the caption shows it as a character.
    auto* box = new QGroupBox(
        QString::fromUtf8(group.Caption).replace(QLatin1Char('&'), QStringLiteral("&&")), parent);
    box->setObjectName(QString::fromLatin1(group.Name));
    auto* grid = new QGridLayout(box);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    // Two caption-control pairs per row; a whole-row control starts a row of its own.
    int row = 0;
    int half = 0;
    for (const TViewControl& entry : group.Controls) {
        // A whole-row control after a half-filled row starts a new row and leaves the right half
        // empty.
        if (entry.WholeRow && half != 0) {
            ++row;
            half = 0;
        }
        // The left half uses grid columns 0 and 1; the right half uses columns 2 and 3.
        const int column = half * 2;
        QWidget* control = MakeControl(entry.Name, box);
        // A whole-row control with a caption spans columns 1 to 3. Without a caption it gets one
        // more column, so it spans 0 to 3.
        const int span = entry.WholeRow ? 3 : 1;
        // Combo boxes keep their own width; edit boxes fill their cell.
        const Qt::Alignment alignment = qobject_cast<QLineEdit*>(control) ? Qt::Alignment() : Qt::AlignLeft;
        if (entry.Caption) {
            grid->addWidget(new QLabel(QString::fromUtf8(entry.Caption), box), row, column);
            grid->addWidget(control, row, column + 1, 1, span, alignment);
        } else {
            // In kIdentity20, lbTID follows the TID caption pair as the right half of its row and
            // spans columns 2 and 3.
            grid->addWidget(control, row, column, 1, span + 1, alignment);
        }
        // A whole-row control or a finished right half closes the row; otherwise the next control
        // takes the right half.
        if (entry.WholeRow || half == 1) {
            ++row;
            half = 0;
        } else {
            half = 1;
        }
    }
    // Only the control columns stretch, so the caption columns keep their natural width.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    return box;
}

}  // namespace

TypingLimitValidator::TypingLimitValidator(int limit, QObject* parent) : QValidator(parent), limit_(limit) {}

QValidator::State TypingLimitValidator::validate(QString& input, int&) const {
    const int length = static_cast<int>(input.size());
    // With a limit of 4 and a current length of 6, typing up to 7 characters is rejected, while
    // deleting down to 5 is accepted and lowers the current length to 5.
    return length <= limit_ || length <= currentLength_ ? Acceptable : Invalid;
}

TfmView::TfmView(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("fmView"));
    setWindowTitle(QStringLiteral("e-Marker"));
    // No minimise or maximise box; the close box stays so the window can be put away.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("pcView"));
    layout->addWidget(pages_);
    // The loop builds tabs 0 and 1, matching the entries of kTabs.
    for (int tab = 0; tab < 2; ++tab) BuildTab(tab);
    // The window opens on the PD 3.0 tab.
    pages_->setCurrentIndex(1);
    resize(kClientWidth, kClientHeight);
}

void TfmView::BuildTab(int tab) {
    const TViewTab& design = kTabs[tab];
    auto* page = new QWidget(pages_);
    page->setObjectName(QString::fromLatin1(design.Name));
    auto* column = new QVBoxLayout(page);
    column->addWidget(MakeGroup(design.Identity, page));
    column->addWidget(MakeGroup(design.Cable, page));
    column->addStretch(1);
    // The tab caption is picked in the built language.
    pages_->addTab(page, QString::fromStdString(Pick(design.Caption)));
}

void TfmView::ShowIdentity() {
    const TIdentityView view = BuildIdentityView(identity_);
    // Both cable groups are shown or hidden together, following the view.
    for (std::string_view group : {kCableGroupPd20, kCableGroupPd30}) {
        auto* box =
            findChild<QGroupBox*>(QString::fromLatin1(group.data(), static_cast<qsizetype>(group.size())));
        box->setVisible(view.ShowCableGroups);
    }
    for (const TIdentityControlValue& value : view.Controls) {
        const QString name =
            QString::fromLatin1(value.Name.data(), static_cast<qsizetype>(value.Name.size()));
        const QString text = QString::fromStdString(value.Text);
        if (value.IsCombo()) {
            // Object names are unique across both tabs through the "30" suffix, so a search of the
            // whole window finds one control; a name with no control is skipped.
            if (auto* combo = findChild<QComboBox*>(name)) combo->setCurrentIndex(value.ItemIndex);
        } else if (auto* edit = findChild<QLineEdit*>(name)) {
            // A value longer than the typing limit is shown whole.
            if (auto* limit = edit->findChild<TypingLimitValidator*>())
                limit->SetCurrentLength(static_cast<int>(text.size()));
            edit->setText(text);
            // The cursor is moved to the start so a long value shows its beginning.
            edit->setCursorPosition(0);
        } else if (auto* label = findChild<QLabel*>(name)) {
            label->setText(text);
        }
    }
}

void TfmView::ShowWithIdentity(const TIdentityData& identity) {
    identity_ = identity;
    ShowIdentity();
    // The window is centred on the primary screen only the first time; later shows keep wherever
    // the user put it.
    if (!placed_) {
        placed_ = true;
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
    // Each call brings the window to the front, even when it is already open.
    show();
    raise();
    activateWindow();
}

}  // namespace tq
