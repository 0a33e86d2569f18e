#pragma once
// The waveform view: the paint box pbWaveform showing WaveBitmap, with its scroll bar
// spSkinScrollBar1. It is the user's hand on the ten bands: zoom (tool bar, zoom box, wheel about
// the mouse), scrolling (scroll bar, drag), the measurement lines A and B, the hint of bands 0 to 3,
// the mode hot spots, double-click to a packet, and the band popup menu PopupMenu1.
//
// The view owns none of the captureSlots; the main window gives it its CaptureSlots and calls, besides the
// captureSlots below: showStoredCapture after every capture it placed, setDisplaySettings when a colour,
// the wave style, the ruler switch or the animation changes, and handleWheel for wheel turns
// anywhere on the window.
#include <QImage>
#include <QPoint>
#include <QWidget>

#include <functional>

#include "capture/capture_slots.h"
#include "capture/ui/wave_bitmap.h"
#include "capture/waveform_animation.h"
#include "capture/waveform_settings.h"
#include "misc/tri_text.h"

class QAction;
class QMenu;
class QScrollBar;
class QTimer;

namespace tq {

// The band menu's caption, before the band's number.
inline constexpr TriText kBandCaption = {"通道", "通道", "Channel "};

class WaveformView : public QWidget {
    Q_OBJECT
public:
    // The scroll bar is the view's to drive; it is not owned.
    WaveformView(CaptureSlots& captureSlots, QScrollBar* scrollBar, QWidget* parent = nullptr);
    ~WaveformView() override;

    // Builds pbWaveform and spSkinScrollBar1 into the panel pnlWave (into its box layout, when it
    // has one: the view stretching, the scroll bar under it).
    static WaveformView* createIn(QWidget* pnlWave, CaptureSlots& captureSlots);

    QScrollBar* scrollBar() const { return scrollBar_; }
    const WaveBitmap& bitmap() const { return bitmap_; }
    const WaveViewState& viewState() const { return view_; }
    int zoomIndex() const { return view_.ZoomItem; }
    int32_t zoom() const;                             // ticks per pixel of the zoom item
    int32_t scrollTag() const { return scrollTag_; }  // the zoom the scroll position was set for
    bool measureMode() const { return view_.MeasureMode; }
    QMenu* bandMenu() const { return menu_; }

    const WaveDisplaySettings& displaySettings() const { return settings_; }
    void setDisplaySettings(const WaveDisplaySettings& settings);  // redraws
    void setMarkers(int32_t markerA, int32_t markerB);             // redraws
    // Packets of one capture marked as faulty (thin red mark on their row); redraws.
    void setPacketMarks(const std::vector<TPdPacket>& packets, std::vector<int> indices);
    void setShowDamagedFrames(bool show);  // redraws

    // The single entry of a capture into the captureSlots (the main window's StoreCapture); the cut uses
    // it. Without one the view stores into the captureSlots itself, accepting only captures with packets.
    void setStoreCaptureHandler(std::function<bool(const TStoredCapture&)> handler);
    // After a capture was placed in `slot` (-1: in none): keeps the view's time offset, renders and
    // plays the update animation for the band.
    void showStoredCapture(int slot);
    // A wheel turn at a screen position: zooms about it when it lies on the paint box. Returns
    // whether it did lie there.
    bool handleWheel(const QPoint& globalPos, int angleDelta);

    bool animationRunning() const;
    void finishAnimation();  // shows the final picture at once

public slots:
    void redrawWaveform();                      // RedrawWaveform
    void updateScrollRange(qint64 tickOffset);  // UpdateScrollRange
    void zoomIn();                              // ToolButton3 "放大"
    void zoomOut();                             // ToolButton4 "缩小"
    void zoomToOriginalSize();                  // ToolButton5 "原始大小"
    void setZoomIndex(int item);                // cmbZoom change
    void setMeasureMode(bool measure);          // tbTest down (true) or tbNormal down (false)
    // The captureSlots changed behind the view's back: scroll range for the same left-edge tick, redraw.
    void slotsChanged();

signals:
    void zoomChanged(int item);  // the zoom box shows this item
    // Double-click: the message list shows the slot with this packet selected (FillMessageList).
    void packetActivated(int slot, int packetIndex);
    // "清除(&C)": if the message list shows this slot it refills from packet 0.
    void slotCleared(int slot);
    // "全部清除": the message list refills (the slot it shows, packet 0).
    void allSlotsCleared();
    void slotModeChanged(int slot, int mode);
    // Popup-menu commands carried out by the file code; their items stay disabled while unconnected.
    void saveSlotRequested(int slot);         // "另存为..."
    void exportSlotRequested(int slot);       // "导出为文本文件"
    void addToFavouritesRequested(int slot);  // "添加到收藏夹(&A)"

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void renderWaveform();
    void zoomTo(int item);
    int64_t leftEdgeTick() const;
    int64_t tickAtColumn(int x) const;
    void giveFocusToPanel();
    void pressAt(Qt::MouseButton button, QPoint pos, QPoint globalPos);
    void openPacketAt(QPoint pos);
    void showHint(QPoint pos, QPoint globalPos);
    void hideHint();
    void buildMenu();
    void setUpMenu();
    void cutCaptureAfter();
    void clearSelected();
    void clearAll();
    void setSelectedMode(int mode);
    void startAnimation(int band);
    void animationStep();
    void scrollBarAction(int action);

    CaptureSlots& slots_;
    QScrollBar* scrollBar_;
    WaveBitmap bitmap_;
    WaveViewState view_;
    WaveDisplaySettings settings_;
    int32_t scrollTag_;
    int largeChange_ = 0;
    bool updatingScroll_ = false;  // the scroll bar's own change handling is off
    bool wheelZooming_ = false;    // the zoom box's change handling is off
    int wheelRemainder_ = 0;       // high-resolution wheels: eighths of a degree not yet used

    bool dragging_ = false;
    int dragX_ = 0;
    int dragPosition_ = 0;
    bool hasNormalPress_ = false;
    QPoint normalPressPoint_;  // last left-button press in normal mode
    int rightClickColumn_ = 0;

    std::function<bool(const TStoredCapture&)> storeCapture_;

    QMenu* menu_ = nullptr;
    QAction* caption_ = nullptr;
    QAction* inactive_ = nullptr;
    QAction* roll_ = nullptr;
    QAction* saveAs_ = nullptr;
    QAction* exportText_ = nullptr;
    QAction* cutWave_ = nullptr;
    QAction* addFavourite_ = nullptr;
    QAction* clear_ = nullptr;
    QAction* clearAll_ = nullptr;

    // The update animation draws onto `screen_`, starting from the picture shown before.
    QTimer* animationTimer_ = nullptr;
    QImage screen_;
    AnimationKind animationKind_ = AnimationKind::Wipe;
    std::vector<int> animationSteps_;
    std::vector<int> animationBands_;
    size_t animationIndex_ = 0;
    int animationBand_ = 0;
};

}  // namespace tq
