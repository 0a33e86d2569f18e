// The e-Marker window TfmView: every control of both tabs filled from the engine's values, the
// Cable VDO groups hidden without a Cable VDO, long values not cut by the typing limits.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

#include "misc/text.h"
#include "pd/identity_view.h"
#include "pd/ui/identity_window.h"
#include "tests/ui/panel_packets.h"

namespace tq {
namespace {

// The length is passed explicitly, so the string_view does not have to end in a null character.
QString Name(std::string_view name) {
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

// A passive cable: ID Header product type 011, VID 0x20C2; Cable VDO HW 1, FW 2, USB Type-C plug,
// latency <10ns, 3 A, VBUS through the cable, Gen1 and Gen2.
constexpr uint32_t kPassiveCable =
    (1u << 28) | (2u << 24) | (2u << 18) | (1u << 13) | (1u << 5) | (1u << 4) | 2u;
// The last field is true here, and the Cable VDO groups are shown. The device identity further
// down has false there, and its groups hide.
const TIdentityData kPassiveCableIdentity{0x180020C2, 0x000012AB, 0x0A2B0110, kPassiveCable, true};

// For each engine control, a combo is checked by its index. Otherwise a line edit or, failing
// that, a label is checked by its text. A combo name is never looked up as an edit.
void ExpectControlsShow(TfmView& view, const TIdentityView& expected) {
    for (const TIdentityControlValue& value : expected.Controls) {
        const QString name = Name(value.Name);
        if (value.IsCombo()) {
            auto* combo = view.findChild<QComboBox*>(name);
            ASSERT_NE(combo, nullptr) << value.Name;
            EXPECT_EQ(combo->currentIndex(), value.ItemIndex) << value.Name;
        } else if (auto* edit = view.findChild<QLineEdit*>(name)) {
            EXPECT_EQ(edit->text().toStdString(), value.Text) << value.Name;
        } else {
            auto* label = view.findChild<QLabel*>(name);
            ASSERT_NE(label, nullptr) << value.Name;
            EXPECT_EQ(label->text().toStdString(), value.Text) << value.Name;
        }
    }
}

QString ComboText(TfmView& view, const char* name) {
    return view.findChild<QComboBox*>(QString::fromLatin1(name))->currentText();
}

QString EditText(TfmView& view, const char* name) {
    return view.findChild<QLineEdit*>(QString::fromLatin1(name))->text();
}

TEST(IdentityWindow, IsATopLevelWindowWithBothTabsAndEveryComboListOfTheEngine) {
    TfmView view;
    EXPECT_TRUE(view.isWindow());
    EXPECT_EQ(view.parentWidget(), nullptr);
    EXPECT_EQ(view.windowTitle(), "e-Marker");
    // 604 x 623 is the designed size, and filling in an identity must not change it.
    EXPECT_EQ(view.size(), QSize(604, 623));
    auto* pages = view.findChild<QTabWidget*>();
    ASSERT_NE(pages, nullptr);
    ASSERT_EQ(pages->count(), 2);
    EXPECT_EQ(pages->tabText(0), QString::fromStdString(PickText("以PD2.0协议解析数据", "以PD2.0協議解析數據",
                                                                 "Read as USB PD 2.0")));
    EXPECT_EQ(pages->tabText(1), QString::fromStdString(PickText("以PD3.0协议解析数据", "以PD3.0協議解析數據",
                                                                 "Read as USB PD 3.0")));
    // The PD 3.0 tab is the one shown when the window opens.
    EXPECT_EQ(pages->currentIndex(), 1);
    // Every combo must list exactly the engine's items, in the same order.
    for (const TIdentityCombo& design : IdentityCombos()) {
        auto* combo = view.findChild<QComboBox*>(Name(design.Name));
        ASSERT_NE(combo, nullptr) << design.Name;
        ASSERT_EQ(combo->count(), static_cast<int>(design.Items.size())) << design.Name;
        for (int i = 0; i < combo->count(); ++i)
            EXPECT_EQ(combo->itemText(i).toStdString(), design.Items[static_cast<size_t>(i)]) << design.Name;
    }
    for (const TIdentityEdit& design : IdentityEdits())
        EXPECT_NE(view.findChild<QLineEdit*>(Name(design.Name)), nullptr) << design.Name;
    for (const char* group : {"gbCableVDO", "gbCableVDO30"})
        EXPECT_EQ(view.findChild<QGroupBox*>(QString::fromLatin1(group))->title(), "Cable VDO");
}

TEST(IdentityWindow, PassiveCableFillsBothTabsIncludingTheCableGroups) {
    TfmView view;
    view.ShowWithIdentity(kPassiveCableIdentity);
    EXPECT_TRUE(view.isVisible());
    EXPECT_EQ(view.size(), QSize(604, 623));  // everything fits the designed size
    EXPECT_EQ(view.Identity(), kPassiveCableIdentity);
    ExpectControlsShow(view, BuildIdentityView(kPassiveCableIdentity));
    for (const char* group : {"gbCableVDO", "gbCableVDO30"})
        EXPECT_FALSE(view.findChild<QGroupBox*>(QString::fromLatin1(group))->isHidden()) << group;
    EXPECT_EQ(ComboText(view, "cbProduct_Type"), "011-Passive Cable");
    EXPECT_EQ(ComboText(view, "cbType_C_to30"), "10 - USB Type-C");
    EXPECT_EQ(ComboText(view, "cbCable_Latency30"), "0001 - <10ns (~1m)");
    EXPECT_EQ(ComboText(view, "cbVbus_Current_Capacity"), "01 - 3.0A");
    EXPECT_EQ(ComboText(view, "cbUSB_Signaling_Speed30"), "010 - [USB 3.1] Gen1 and Gen2");
    EXPECT_EQ(EditText(view, "edUSB_Vendor_ID"), "20C2");
    EXPECT_EQ(EditText(view, "edProduct_ID30"), "0A2B");
    EXPECT_EQ(EditText(view, "edCable_HW_Version"), "1");
    view.close();
}

TEST(IdentityWindow, WithoutCableVdoTheCableGroupsHideAndKeepTheirEarlierValues) {
    TfmView view;
    view.ShowWithIdentity(kPassiveCableIdentity);
    // The device has a cable VDO of all ones but false in the last field, so both cable groups
    // hide.
    const TIdentityData device{0x6C0005AC, 0x00000000, 0x12340100, 0xFFFFFFFF, false};
    view.ShowWithIdentity(device);
    for (const char* group : {"gbCableVDO", "gbCableVDO30"})
        EXPECT_TRUE(view.findChild<QGroupBox*>(QString::fromLatin1(group))->isHidden()) << group;
    ExpectControlsShow(view, BuildIdentityView(device));
    EXPECT_EQ(EditText(view, "edUSB_Vendor_ID30"), "05AC");
    EXPECT_EQ(ComboText(view, "cbProduct_Type30"), "101-Alternate Mode Adapter ");
    // The hidden group is not cleared; it still shows the passive cable's hardware version.
    EXPECT_EQ(EditText(view, "edCable_HW_Version"), "1");  // from the passive cable
    EXPECT_EQ(ComboText(view, "cbVbus_Current_Capacity30"), "01 - 3.0A");
    view.close();
}

TEST(IdentityWindow, LongValuesAreNotCutButTypingKeepsTheLimits) {
    TfmView view;
    // With the second word all ones, the TID and XID boxes and labels show their largest values.
    view.ShowWithIdentity({0, 0xFFFFFFFF, 0, 0, false});
    EXPECT_EQ(EditText(view, "edUSB_TID"), "1048575");  // 7 digits in a 5-character box
    EXPECT_EQ(EditText(view, "edUSB_XID"), "4294967295");
    EXPECT_EQ(view.findChild<QLabel*>("lbTID")->text(), "0xFFFFF");
    EXPECT_EQ(view.findChild<QLabel*>("lbXID")->text(), "0xFFFFFFFF");

    auto* tid = view.findChild<QLineEdit*>("edUSB_TID");
    tid->setFocus();
    tid->end(false);
    // While the text is over the box's limit, a typed digit is refused. After a backspace the text
    // is still six characters against a limit of five, so the next digit is refused too.
    QTest::keyClick(tid, Qt::Key_9);
    EXPECT_EQ(tid->text(), "1048575");
    QTest::keyClick(tid, Qt::Key_Backspace);
    QTest::keyClick(tid, Qt::Key_9);
    EXPECT_EQ(tid->text(), "104857");

    auto* vendor = view.findChild<QLineEdit*>("edUSB_Vendor_ID");
    vendor->clear();
    // The vendor box takes four characters, so only ABCD of the six typed is kept.
    QTest::keyClicks(vendor, "ABCDEF");
    EXPECT_EQ(vendor->text(), "ABCD");
    view.close();
}

}  // namespace
}  // namespace tq
