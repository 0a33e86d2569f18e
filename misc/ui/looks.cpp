/*
 * Keeps a fixed table of looks, each with a name, a Qt style name and ten colours, and turns an
 * entry into a QPalette and a style for the whole program. ApplyLook creates the named style,
 * falling back to Fusion, and wraps it in LookStyle so tooltips show at once. It installs the
 * palette from LookPalette and records the index that CurrentLook and LookApplied report.
 * ChooseLook only returns an index and applies nothing.
 */
#include "misc/ui/looks.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleFactory>
#include <QVBoxLayout>

#include <array>
#include <string_view>

#include "misc/look_names.h"

namespace tq {

namespace {

// Window, window text, base, text, button, button text, highlight, highlighted text, hint
// background, hint text.
constexpr std::array<LookDesign, 23> kLooks = {{
    {"Air",
     "Fusion",
     {0xEEF3F8, 0x1E2B38, 0xFFFFFF, 0x1E2B38, 0xE3ECF5, 0x1E2B38, 0x2A6FAE, 0xFFFFFF, 0xFFFFE1, 0x1E2B38}},
    {"Air_Remix",
     "Fusion",
     {0xE6EEF0, 0x22313A, 0xFAFCFD, 0x22313A, 0xD5E2E7, 0x22313A, 0x1F7F7C, 0xFFFFFF, 0xFFFFE1, 0x22313A}},
    {"Amazing",
     "Fusion",
     {0x2B2233, 0xEDE6F2, 0x362B40, 0xF2ECF7, 0x44374F, 0xF2ECF7, 0xC56BE8, 0x1B1220, 0x44374F, 0xF2ECF7}},
    {"Android",
     "Fusion",
     {0x263238, 0xECEFF1, 0x1E282C, 0xECEFF1, 0x37474F, 0xECEFF1, 0xA4C639, 0x102010, 0x37474F, 0xECEFF1}},
    {"Charm",
     "Fusion",
     {0xFBEFF3, 0x3A1F2B, 0xFFFFFF, 0x3A1F2B, 0xF5DDE6, 0x3A1F2B, 0xB0174F, 0xFFFFFF, 0xFFF5F8, 0x3A1F2B}},
    {"FineVector",
     "Windows",
     {0xF0F0F0, 0x202020, 0xFFFFFF, 0x202020, 0xE1E1E1, 0x202020, 0x0067C0, 0xFFFFFF, 0xFFFFE1, 0x000000}},
    {"HUD",
     "Fusion",
     {0x101418, 0xD8F3FF, 0x0A0E12, 0xD8F3FF, 0x1B2630, 0xD8F3FF, 0x00B8D4, 0x001015, 0x1B2630, 0xD8F3FF}},
    {"iOS",
     "Fusion",
     {0xF2F2F7, 0x1C1C1E, 0xFFFFFF, 0x1C1C1E, 0xFFFFFF, 0x0057B8, 0x0A64D6, 0xFFFFFF, 0xFFFFFF, 0x1C1C1E}},
    {"Laconic",
     "Windows",
     {0xFAFAFA, 0x333333, 0xFFFFFF, 0x333333, 0xF0F0F0, 0x333333, 0x5E5E5E, 0xFFFFFF, 0xFFFFFF, 0x333333}},
    {"Office2013_Blue",
     "Fusion",
     {0xFFFFFF, 0x444444, 0xFFFFFF, 0x262626, 0xF3F3F3, 0x262626, 0x2B579A, 0xFFFFFF, 0xFFFFFF, 0x444444}},
    {"Office2013_Green",
     "Fusion",
     {0xFFFFFF, 0x444444, 0xFFFFFF, 0x262626, 0xF3F3F3, 0x262626, 0x217346, 0xFFFFFF, 0xFFFFFF, 0x444444}},
    {"Office2013_Orange",
     "Fusion",
     {0xFFFFFF, 0x444444, 0xFFFFFF, 0x262626, 0xF3F3F3, 0x262626, 0xB7472A, 0xFFFFFF, 0xFFFFFF, 0x444444}},
    {"Office2013_Purple",
     "Fusion",
     {0xFFFFFF, 0x444444, 0xFFFFFF, 0x262626, 0xF3F3F3, 0x262626, 0x80397B, 0xFFFFFF, 0xFFFFFF, 0x444444}},
    {"Office2016_Blue",
     "Fusion",
     {0xDDE7F4, 0x1F1F1F, 0xFFFFFF, 0x1F1F1F, 0xF3F6FA, 0x1F1F1F, 0x2B579A, 0xFFFFFF, 0xFFFFFF, 0x1F1F1F}},
    {"Office2016_Green",
     "Fusion",
     {0xDCEBE2, 0x1F1F1F, 0xFFFFFF, 0x1F1F1F, 0xF2F8F4, 0x1F1F1F, 0x217346, 0xFFFFFF, 0xFFFFFF, 0x1F1F1F}},
    {"Office2016_Orange",
     "Fusion",
     {0xF6E1DA, 0x1F1F1F, 0xFFFFFF, 0x1F1F1F, 0xFBF1EE, 0x1F1F1F, 0xB7472A, 0xFFFFFF, 0xFFFFFF, 0x1F1F1F}},
    {"Office2016_Purple",
     "Fusion",
     {0xEADCEA, 0x1F1F1F, 0xFFFFFF, 0x1F1F1F, 0xF6EFF6, 0x1F1F1F, 0x80397B, 0xFFFFFF, 0xFFFFFF, 0x1F1F1F}},
    {"Optima",
     "Fusion",
     {0xD9DCE0, 0x1A1A1A, 0xF7F8F9, 0x1A1A1A, 0xC9CDD2, 0x1A1A1A, 0x4A6A8A, 0xFFFFFF, 0xF7F8F9, 0x1A1A1A}},
    {"Orion",
     "Fusion",
     {0x1D2536, 0xE4E9F2, 0x151B28, 0xE4E9F2, 0x2A3449, 0xE4E9F2, 0x3A64C4, 0xFFFFFF, 0x2A3449, 0xE4E9F2}},
    {"SLMedia",
     "Fusion",
     {0x2D2D30, 0xF1F1F1, 0x1E1E1E, 0xF1F1F1, 0x3E3E42, 0xF1F1F1, 0xE07A10, 0x101010, 0x3E3E42, 0xF1F1F1}},
    {"SnowLeopard",
     "Fusion",
     {0xE8E8E8, 0x000000, 0xFFFFFF, 0x000000, 0xF4F4F4, 0x000000, 0x2F66C4, 0xFFFFFF, 0xFFFFE1, 0x000000}},
    {"Ubuntu",
     "Fusion",
     {0xF2F1F0, 0x3C3C3C, 0xFFFFFF, 0x3C3C3C, 0xE8E6E3, 0x3C3C3C, 0xC7461A, 0xFFFFFF, 0xFFFFE1, 0x3C3C3C}},
    {"Win8",
     "Windows",
     {0xF0F0F0, 0x000000, 0xFFFFFF, 0x000000, 0xE5E5E5, 0x000000, 0x1E6FC8, 0xFFFFFF, 0xFFFFFF, 0x000000}},
}};

// Compares each table name with kLookNames at the same index at compile time. A reordered or
// renamed look then fails the build instead of shifting the indices the settings file stores.
constexpr bool NamesMatch() {
    for (size_t i = 0; i < kLooks.size(); ++i) {
        if (std::string_view(kLooks[i].Name) != kLookNames[i]) return false;
    }
    return true;
}
// The size check comes first, so NamesMatch is never evaluated past the end of kLookNames.
static_assert(kLooks.size() == kLookNames.size() && NamesMatch(), "looks in the settings file's order");

// Stays -1 until ApplyLook succeeds. Until then CurrentLook reports the default look and
// LookApplied reports false.
int currentLook = -1;  // none applied yet

// QColor::fromRgb reads 0xRRGGBB and sets alpha to 255, ignoring the top byte.
QColor Rgb(unsigned rgb) {
    return QColor::fromRgb(static_cast<QRgb>(rgb));
}

// Blends each channel linearly with integer division. Mix(black, white, 45) gives 255 * 45 / 100 =
// 114 in each channel.
QColor Mix(const QColor& a, const QColor& b, int percentOfB) {
    auto channel = [percentOfB](int x, int y) { return (x * (100 - percentOfB) + y * percentOfB) / 100; };
    return QColor(channel(a.red(), b.red()), channel(a.green(), b.green()), channel(a.blue(), b.blue()));
}

// Every look's style: hints appear at once.
class LookStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        // A zero wake-up delay shows a tooltip as soon as the pointer rests; every other hint
        // comes from the base style.
        if (hint == SH_ToolTip_WakeUpDelay) return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

}  // namespace

int LookCount() {
    return static_cast<int>(kLooks.size());
}

const LookDesign& Look(int index) {
    // at() throws std::out_of_range outside the table, including negative indices, which convert
    // to huge size_t values.
    return kLooks.at(static_cast<size_t>(index));
}

QPalette LookPalette(int index) {
    const LookColours& c = Look(index).Colours;
    const QColor window = Rgb(c.Window);
    const QColor button = Rgb(c.Button);
    // The constructor's order is window text, button, light, dark, mid, text, bright text, base,
    // window. Window text starts as the button text and is replaced just below. Light is 15%
    // lighter than the button, dark is 30% darker and mid is 15% darker. Bright text is black on a
    // light button text and white otherwise.
    QPalette palette(Rgb(c.ButtonText), button, button.lighter(115), button.darker(130), button.darker(115),
                     Rgb(c.Text), Rgb(c.ButtonText).lightness() > 128 ? QColor(Qt::black) : QColor(Qt::white),
                     Rgb(c.Base), window);
    palette.setColor(QPalette::WindowText, Rgb(c.WindowText));
    // Alternate rows sit half way between the base and window colours.
    palette.setColor(QPalette::AlternateBase, Mix(Rgb(c.Base), window, 50));
    palette.setColor(QPalette::Highlight, Rgb(c.Highlight));
    palette.setColor(QPalette::HighlightedText, Rgb(c.HighlightedText));
    palette.setColor(QPalette::ToolTipBase, Rgb(c.ToolTipBase));
    palette.setColor(QPalette::ToolTipText, Rgb(c.ToolTipText));
    // Placeholder text lies 45% of the way from the text colour towards the base colour.
    palette.setColor(QPalette::PlaceholderText, Mix(Rgb(c.Text), Rgb(c.Base), 45));
    palette.setColor(QPalette::Link, Rgb(c.Highlight));
    // Disabled texts: half way to their background, still legible.
    for (auto [role, background] : {std::pair{QPalette::WindowText, window},
                                    {QPalette::Text, Rgb(c.Base)},
                                    {QPalette::ButtonText, button}}) {
        // Disabled colours are mixed from the active colours set above, so this loop must come
        // after those setColor calls.
        palette.setColor(QPalette::Disabled, role,
                         Mix(palette.color(QPalette::Active, role), background, 45));
    }
    // A window without focus still shows its selection, drawn 25% of the way towards the window
    // colour.
    palette.setColor(QPalette::Inactive, QPalette::Highlight, Mix(Rgb(c.Highlight), window, 25));
    return palette;
}

bool ApplyLook(int index) {
    if (index < 0 || index >= LookCount()) return false;
    // The factory returns null for an unknown style name.
    QStyle* base = QStyleFactory::create(QString::fromLatin1(Look(index).Style));
    if (!base) base = QStyleFactory::create(QStringLiteral("Fusion"));
    // QApplication takes ownership of the proxy, and the proxy takes ownership of base.
    QApplication::setStyle(new LookStyle(base));
    QApplication::setPalette(LookPalette(index));
    // The index is recorded last; an index outside the list returned earlier and left the previous
    // look in place.
    currentLook = index;
    return true;
}

int CurrentLook() {
    return currentLook < 0 ? kDefaultLook : currentLook;
}

bool LookApplied() {
    return currentLook >= 0;
}

// Builds a modal dialog on the stack that owns its widgets. The list shows every look's name in
// table order, so a row number equals a look index.
int ChooseLook(QWidget* parent, int current) {
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("spSelectSkinDialog1"));
    dialog.setWindowTitle(QString::fromStdString(Pick(kChooseLookTexts[0])));
    auto* list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("lbSkins"));
    for (int i = 0; i < LookCount(); ++i) list->addItem(QString::fromLatin1(Look(i).Name));
    list->setCurrentRow(current);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QString::fromStdString(Pick(kChooseLookTexts[1])));
    buttons->button(QDialogButtonBox::Cancel)->setText(QString::fromStdString(Pick(kChooseLookTexts[2])));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // A double click accepts the dialog like OK, with the clicked row already current.
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(list);
    layout->addWidget(buttons);
    dialog.resize(260, 420);
    // Cancel, closing the window or having no row selected all give -1.
    if (dialog.exec() != QDialog::Accepted || list->currentRow() < 0) return -1;
    return list->currentRow();
}

}  // namespace tq
