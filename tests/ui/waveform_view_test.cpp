// The user's hand on the waveform view: zoom about the mouse, the mode hot spots in both modes, the
// margin below band 0, dragging, double-click to a packet, the band popup menu and the cut.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <optional>
#include <vector>

#include "capture/capture_slots.h"
#include "capture/ui/waveform_view.h"
#include "capture/waveform_geometry.h"

namespace tq {
namespace {

// The view is resized to this box, and the first test checks that the bitmap takes the same size;
// BandTop is given kHeight as the view height.
constexpr int kWidth = 800;
constexpr int kHeight = 591;

// Raw records: `count` intervals of `ticks` each, then optionally one VBUS record.
std::vector<uint8_t> Intervals(int count, uint32_t ticks) {
    // Records are appended back to back, so Intervals(2, t) equals the tail that follows interval
    // 0 of Intervals(3, t); a count of 0 gives an empty vector.
    std::vector<uint8_t> raw;
    for (int i = 0; i < count; ++i) AppendIntervalRecord(raw, ticks);
    return raw;
}

TStoredCapture Stored(std::vector<uint8_t> raw, uint8_t startLevel = 0) {
    TStoredCapture c;
    c.Header.StartLevel = startLevel;
    // The header length is taken before the move, because after std::move the vector left in raw
    // may be empty.
    c.Header.RawLength = static_cast<int32_t>(raw.size());
    c.RawData = std::move(raw);
    return c;
}

// Members are built in declaration order, so the slots and the scroll bar exist before the view
// that is given them, and the view is destroyed first.
class WaveformViewTest : public ::testing::Test {
protected:
    WaveformViewTest() : view(captureSlots, &scrollBar) {
        view.resize(kWidth, kHeight);
        view.show();
        // The wait means the later events, the grab and the tool-tip checks all reach a window
        // that is already mapped.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    // Right presses open the band menu and several tests end with it still shown, so it is hidden
    // here before the view goes.
    ~WaveformViewTest() override { view.bandMenu()->hide(); }

    void Place(int slot, const TStoredCapture& capture) {
        captureSlots[slot] = BuildCaptureRecord(capture);
        // The view is told only after the slot has changed; tests that write Mode or DecodeLists
        // directly make no such call.
        view.slotsChanged();
    }
    void Press(Qt::MouseButton button, QPoint p) { QTest::mousePress(&view, button, {}, p); }
    void Release(Qt::MouseButton button, QPoint p) { QTest::mouseRelease(&view, button, {}, p); }
    void Move(QPoint p, Qt::MouseButtons buttons = Qt::NoButton) {
        // The event is built by hand so the held buttons can be given; a move with the left button
        // held is what drives a drag.
        QMouseEvent move(QEvent::MouseMove, p, view.mapToGlobal(p), Qt::NoButton, buttons, {});
        QApplication::sendEvent(&view, &move);
    }
    void Wheel(QPoint p, int delta) {
        // The delta is a vertical angle of 120 per notch; a positive value turns the wheel away
        // from the user.
        QWheelEvent wheel(p, view.mapToGlobal(p), {}, {0, delta}, Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&view, &wheel);
    }
    void DoubleClick(QPoint p) {
        Press(Qt::LeftButton, p);
        Release(Qt::LeftButton, p);
        QMouseEvent click(QEvent::MouseButtonDblClick, p, view.mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                          {});
        QApplication::sendEvent(&view, &click);
        // The press, release, double-click, release order matches the event sequence Qt produces
        // for a real double click.
        Release(Qt::LeftButton, p);
    }
    // The test uses the view's own tick geometry with its current zoom and scroll, so expected
    // ticks follow whatever position the view has reached.
    int64_t TickAt(int x) const { return TickAtX(x, view.zoom(), scrollBar.value()); }
    QAction* MenuItem(const char* name) const {
        // findChild returns null when no action has that object name, and the tests call through
        // the result without a check.
        return view.bandMenu()->findChild<QAction*>(QString::fromLatin1(name));
    }

    CaptureSlots captureSlots;
    QScrollBar scrollBar;
    WaveformView view;
};

TEST_F(WaveformViewTest, StartsAtZoomItemSixWithMarkersAtMinusFive) {
    EXPECT_EQ(view.objectName(), QStringLiteral("pbWaveform"));
    EXPECT_EQ(view.zoomIndex(), 6);
    EXPECT_EQ(view.viewState().MarkerA, -5);
    EXPECT_EQ(view.viewState().MarkerB, -5);
    EXPECT_EQ(view.bitmap().Size(), QSize(kWidth, kHeight));
    EXPECT_EQ(view.bandMenu()->objectName(), QStringLiteral("PopupMenu1"));
}

TEST_F(WaveformViewTest, WheelZoomKeepsTheTickUnderTheMouse) {
    Place(0, Stored(Intervals(4000, 100)));  // 400,000 ticks
    view.updateScrollRange(15 * 3000);
    // The wheel must start from a known scroll position, or the tick-under-mouse check would prove
    // nothing.
    ASSERT_EQ(scrollBar.value(), 3000);
    QSignalSpy zoomed(&view, &WaveformView::zoomChanged);

    const QPoint mouse(333, 500);
    const int64_t before = TickAt(mouse.x());
    Wheel(mouse, 120);  // away from the user: zoom in
    EXPECT_EQ(view.zoomIndex(), 5);
    EXPECT_EQ(view.scrollTag(), 12);
    // One notch in moves from index 6 to 5; the tick under x = 333 may drift by less than 12.
    EXPECT_LT(std::abs(TickAt(mouse.x()) - before), 12);
    Wheel(mouse, -120);
    Wheel(mouse, -120);  // towards the user: zoom out twice
    EXPECT_EQ(view.zoomIndex(), 7);
    EXPECT_LT(std::abs(TickAt(mouse.x()) - before), 20 + 15);
    // Each notch that changes the index emits once, and the signal carries the new index.
    EXPECT_EQ(zoomed.count(), 3);
    EXPECT_EQ(zoomed.last().at(0).toInt(), 7);

    // At the end of the table nothing changes.
    view.setZoomIndex(0);
    // The spy is cleared so that only the notch at index 0 is counted.
    zoomed.clear();
    Wheel(mouse, 120);
    EXPECT_EQ(view.zoomIndex(), 0);
    EXPECT_EQ(zoomed.count(), 0);
    // A wheel outside the paint box does nothing.
    EXPECT_FALSE(view.handleWheel(view.mapToGlobal(QPoint(kWidth + 5, 10)), -120));
    EXPECT_EQ(view.zoomIndex(), 0);
}

TEST_F(WaveformViewTest, ZoomButtonsKeepTheLeftEdgeTick) {
    Place(0, Stored(Intervals(4000, 100)));
    view.updateScrollRange(15 * 1000);
    view.zoomOut();
    EXPECT_EQ(view.zoomIndex(), 7);
    // The expected value is the left-edge tick, 15 × 1000, divided by 20, which is 750.
    EXPECT_EQ(scrollBar.value(), 15 * 1000 / 20);
    view.zoomIn();
    view.zoomIn();
    EXPECT_EQ(view.zoomIndex(), 5);
    view.zoomToOriginalSize();
    EXPECT_EQ(view.zoomIndex(), 6);
    view.setZoomIndex(29);
    view.zoomOut();
    // Index 29 is the last one reached here, and zooming out from it leaves it unchanged.
    EXPECT_EQ(view.zoomIndex(), 29);
}

TEST_F(WaveformViewTest, HotSpotTogglesTheModeInNormalModeAndSetsAMarkerInMeasurementMode) {
    Place(0, Stored(Intervals(4000, 100)));
    const int top = BandTop(kHeight, 1);
    const QPoint spot(5, top + 5);
    Press(Qt::LeftButton, spot);
    // Because a press on the hot spot starts no drag, moving 100 columns with the button held
    // leaves the scroll bar at 0.
    Move(QPoint(spot.x() - 100, spot.y()), Qt::LeftButton);  // no drag was started
    Release(Qt::LeftButton, spot);
    EXPECT_EQ(captureSlots[1].Mode, 0);
    EXPECT_EQ(captureSlots.SelectedBand, 1);
    EXPECT_EQ(scrollBar.value(), 0);
    Press(Qt::LeftButton, spot);
    Release(Qt::LeftButton, spot);
    // A second click on the same spot flips the slot's Mode back from 0 to 1.
    EXPECT_EQ(captureSlots[1].Mode, 1);

    view.setMeasureMode(true);
    Press(Qt::LeftButton, spot);
    Release(Qt::LeftButton, spot);
    EXPECT_EQ(captureSlots[1].Mode, 1);
    // In measurement mode the same click leaves Mode alone and moves marker A to the clicked tick.
    EXPECT_EQ(view.viewState().MarkerA, TickAt(spot.x()));
    Press(Qt::RightButton, QPoint(300, 100));
    EXPECT_EQ(view.viewState().MarkerB, TickAt(300));
    // A right press in measurement mode sets marker B instead of opening the menu.
    EXPECT_FALSE(view.bandMenu()->isVisible());
}

TEST_F(WaveformViewTest, DraggingScrollsAndEndsOnRelease) {
    Place(0, Stored(Intervals(4000, 100)));
    view.updateScrollRange(15 * 500);
    Press(Qt::LeftButton, QPoint(400, 500));
    Move(QPoint(300, 500), Qt::LeftButton);
    // Dragging 100 columns to the left raises the scroll value by 100, from 500 to 600.
    EXPECT_EQ(scrollBar.value(), 600);
    Release(Qt::LeftButton, QPoint(300, 500));
    Move(QPoint(200, 500));
    // After the release, moves without buttons no longer scroll.
    EXPECT_EQ(scrollBar.value(), 600);
}

TEST_F(WaveformViewTest, RightClickInTheMarginBelowBandZeroOpensTheMenuForBandZero) {
    captureSlots.SelectedBand = 2;
    Press(Qt::RightButton, QPoint(100, kHeight - 3));
    // SelectedBand starts at 2 so the test can see it change to 0 for the strip at the bottom
    // edge.
    EXPECT_EQ(captureSlots.SelectedBand, 0);
    EXPECT_TRUE(view.bandMenu()->isVisible());
    // Band captions count from one, so band 0 reads 1 and band 2 reads 3.
    EXPECT_EQ(MenuItem("Caption1")->text(), QString::fromStdString(Pick(kBandCaption) + "1"));
    view.bandMenu()->hide();

    Press(Qt::RightButton, QPoint(100, BandTop(kHeight, 2) + 30));
    EXPECT_EQ(MenuItem("Caption1")->text(), QString::fromStdString(Pick(kBandCaption) + "3"));
}

TEST_F(WaveformViewTest, MenuItemsFollowTheSlotsAndTheirConnections) {
    Press(Qt::RightButton, QPoint(100, 500));
    for (const char* name : {"N6", "N7", "menuCutWave", "N12", "C1", "N26"}) {
        // With every slot empty, each of these six items is disabled.
        EXPECT_FALSE(MenuItem(name)->isEnabled()) << name;
    }
    EXPECT_TRUE(MenuItem("N9")->isChecked());
    view.bandMenu()->hide();

    Place(1, Stored(Intervals(10, 40)));
    // Mode is written without slotsChanged; the menu reads it when the menu opens.
    captureSlots[0].Mode = 0;
    Press(Qt::RightButton, QPoint(100, 500));
    EXPECT_TRUE(MenuItem("N5")->isChecked());
    // Band 0's slot is empty, so its C1 stays disabled even though slot 1 holds a capture.
    EXPECT_FALSE(MenuItem("C1")->isEnabled());
    EXPECT_TRUE(MenuItem("N26")->isEnabled());  // some slot holds a capture
    view.bandMenu()->hide();

    QSignalSpy saves(&view, &WaveformView::saveSlotRequested);
    Press(Qt::RightButton, QPoint(100, BandTop(kHeight, 1) + 30));
    EXPECT_TRUE(MenuItem("C1")->isEnabled());
    EXPECT_TRUE(MenuItem("menuCutWave")->isEnabled());
    EXPECT_TRUE(MenuItem("N6")->isEnabled());   // connected (the spy)
    EXPECT_FALSE(MenuItem("N7")->isEnabled());  // nobody exports yet
    MenuItem("N6")->trigger();
    ASSERT_EQ(saves.count(), 1);
    // The signal carries the band that was right-clicked.
    EXPECT_EQ(saves.first().at(0).toInt(), 1);

    QSignalSpy cleared(&view, &WaveformView::slotCleared);
    MenuItem("C1")->trigger();
    EXPECT_EQ(captureSlots[1].RawLength(), 0);
    // Clearing empties the slot's raw data, but its Mode reads 1 afterwards.
    EXPECT_EQ(captureSlots[1].Mode, 1);
    EXPECT_EQ(cleared.count(), 1);

    MenuItem("N5")->trigger();
    // N5 sets the right-clicked band's slot to Mode 0.
    EXPECT_EQ(captureSlots[1].Mode, 0);

    // Slot 3 is filled so that N26 has something to empty.
    Place(3, Stored(Intervals(10, 40)));
    QSignalSpy allCleared(&view, &WaveformView::allSlotsCleared);
    MenuItem("N26")->trigger();
    EXPECT_EQ(captureSlots[3].RawLength(), 0);
    EXPECT_EQ(allCleared.count(), 1);
}

TEST_F(WaveformViewTest, CutInTheLastIntervalKeepsOnlyTheVbusRecordsAfterIt) {
    std::vector<uint8_t> raw = Intervals(3, 1500);  // edges 0 1500 3000 4500: columns 10 110 210 310
    AppendVbusRecord(raw, 500);
    Place(0, Stored(raw));
    std::vector<TStoredCapture> stored;
    view.setStoreCaptureHandler([&](const TStoredCapture& c) {
        stored.push_back(c);
        return true;
    });

    // Column 250 is tick (250 − 10) × 15 = 3600, which lies between edges 3000 and 4500.
    Press(Qt::RightButton, QPoint(250, 500));  // in the last interval
    MenuItem("menuCutWave")->trigger();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].RawData, (std::vector<uint8_t>{0xC1, 0xF4}));
    EXPECT_EQ(stored[0].Header.StartLevel, 1);
    view.bandMenu()->hide();

    Place(0, Stored(Intervals(3, 1500)));  // nothing follows the last interval
    Press(Qt::RightButton, QPoint(250, 500));
    MenuItem("menuCutWave")->trigger();
    // With no VBUS record after the last interval, the cut yields nothing and the handler is not
    // called again.
    EXPECT_EQ(stored.size(), 1u);
    view.bandMenu()->hide();

    // Column 50 is tick 600, which lies inside interval 0.
    Press(Qt::RightButton, QPoint(50, 500));  // in interval 0: intervals 1 and 2 follow
    MenuItem("menuCutWave")->trigger();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[1].RawData, Intervals(2, 1500));
}

TEST_F(WaveformViewTest, CutCaptureGoesThroughTheSlotsByDefault) {
    Place(0, Stored(Intervals(3, 1500)));
    Press(Qt::RightButton, QPoint(50, 500));
    MenuItem("menuCutWave")->trigger();
    // The cut has no packets: rejected by the default "only valid waves", nothing moves.
    EXPECT_EQ(captureSlots[0].EdgeCount(), 4);
    EXPECT_EQ(captureSlots[1].EdgeCount(), 0);
}

TEST_F(WaveformViewTest, DoubleClickOpensThePacketUnderThePoint) {
    Place(1, Stored(Intervals(10, 1500)));
    TPdPacket first, second;
    first.StartTick = 0;
    first.EndTick = 3000;
    second.StartTick = 4500;
    second.EndTick = 9000;
    captureSlots[1].DecodeLists.Packets = {first, second};
    QSignalSpy activated(&view, &WaveformView::packetActivated);
    const int y = BandTop(kHeight, 1) + 90;
    // x = 10 + 333 is tick 4995, which lies inside the second packet (4500 to 9000); the first
    // argument 1 matches slot 1's band.
    DoubleClick(QPoint(10 + 5000 / 15, y));
    ASSERT_EQ(activated.count(), 1);
    EXPECT_EQ(activated.first().at(0).toInt(), 1);
    EXPECT_EQ(activated.first().at(1).toInt(), 1);
    // x = 243 is tick 3495, which falls after the first packet ends at 3000.
    DoubleClick(QPoint(10 + 3500 / 15, y));  // between packets
    ASSERT_EQ(activated.count(), 2);
    EXPECT_EQ(activated.last().at(1).toInt(), 0);
}

TEST_F(WaveformViewTest, HintOfBandsZeroToThree) {
    Place(0, Stored(Intervals(10, 1500)));
    // Markers 125 ticks apart are shown as 12.5us, so one tick reads as 0.1 us.
    view.setMarkers(0, 125);
    Move(QPoint(200, 500));
    EXPECT_EQ(view.toolTip(), QStringLiteral("CC1\nA-B: 12.5us\n") +
                                  QString::fromStdString(Pick(kEdgeCountText)) + QStringLiteral("11"));
    Move(QPoint(5, BandTop(kHeight, 0) + 5));  // hot spot: no hint, a hand
    EXPECT_TRUE(view.toolTip().isEmpty());
    EXPECT_EQ(view.cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(WaveformViewTest, AnimationEndsOnTheRenderedPicture) {
    WaveDisplaySettings settings;
    settings.Animation = kAnimationZoom;
    view.setDisplaySettings(settings);
    Place(0, Stored(Intervals(3, 1500)));
    view.showStoredCapture(0);
    EXPECT_TRUE(view.animationRunning());
    // The animation must stop on its own within 3000 ms.
    QTRY_VERIFY_WITH_TIMEOUT(!view.animationRunning(), 3000);
    // The grab is converted to 32-bit RGB before it is compared pixel by pixel with the view's
    // bitmap.
    QImage shown = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown, view.bitmap().Image());
}

}  // namespace
}  // namespace tq
