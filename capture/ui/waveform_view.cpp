/*
 * A Qt widget that shows the waveform bitmap of the capture slots and drives a separate horizontal
 * scroll bar. It turns mouse, wheel and menu input into zoom, scroll, marker, mode and slot
 * commands. Most changes end in redrawWaveform, which stops any running animation, re-renders
 * bitmap_ from slots_, view_ and settings_ at the scroll bar's value, and schedules a repaint.
 * Scroll values count units of scrollTag_ ticks, so updateScrollRange must run after any change of
 * zoom, width or captures, and it is given the left-edge tick to keep. After a capture is stored,
 * a timer paints the new bitmap step by step over a copy of the previous picture held in screen_.
 */
#include "capture/ui/waveform_view.h"

#include "capture/capture_intake.h"

#include <QActionGroup>
#include <QBoxLayout>
#include <QMenu>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <limits>

#include "capture/waveform_cut.h"
#include "misc/ui/colour.h"

namespace tq {

namespace {

constexpr int kHintShowMs = 100000;  // hints stay up until the mouse moves on
constexpr int kWheelNotch = 120;     // eighths of a degree per wheel notch

// QScrollBar values are int, so tick-based values are clamped into [0, INT_MAX]; a negative value
// becomes 0.
int ClampToInt(int64_t v) {
    return static_cast<int>(std::clamp<int64_t>(v, 0, std::numeric_limits<int>::max()));
}

}  // namespace

WaveformView::WaveformView(CaptureSlots& captureSlots, QScrollBar* scrollBar, QWidget* parent)
    : QWidget(parent), slots_(captureSlots), scrollBar_(scrollBar), scrollTag_(ZoomOfItem(kDefaultZoomItem)) {
    setObjectName(QStringLiteral("pbWaveform"));
    setMouseTracking(true);
    // paintEvent always draws a widget-sized image, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(1, 1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    scrollBar_->setOrientation(Qt::Horizontal);
    connect(scrollBar_, &QScrollBar::valueChanged, this, [this] {
        // updatingScroll_ silences this while updateScrollRange sets the range and value.
        // wheelZooming_ silences it during a wheel zoom, which redraws once itself.
        if (!updatingScroll_ && !wheelZooming_) redrawWaveform();
    });
    connect(scrollBar_, &QScrollBar::actionTriggered, this, &WaveformView::scrollBarAction);

    // The default handler stores through TakeCapture into slots_ and, if the capture was accepted,
    // shows it with the update animation.
    storeCapture_ = [this](const TStoredCapture& capture) {
        IntakeResult result = TakeCapture(slots_, capture, CaptureAcceptance{});
        if (result.Store.Accepted) showStoredCapture(result.Store.Slot);
        return result.Store.Accepted;
    };

    animationTimer_ = new QTimer(this);
    animationTimer_->setTimerType(Qt::PreciseTimer);
    connect(animationTimer_, &QTimer::timeout, this, &WaveformView::animationStep);

    buildMenu();
    // The bitmap is sized before updateScrollRange so that the first render matches the widget.
    bitmap_.Resize(size());
    updateScrollRange(0);
}

WaveformView::~WaveformView() = default;

WaveformView* WaveformView::createIn(QWidget* pnlWave, CaptureSlots& captureSlots) {
    auto* scrollBar = new QScrollBar(Qt::Horizontal, pnlWave);
    scrollBar->setObjectName(QStringLiteral("spSkinScrollBar1"));
    auto* view = new WaveformView(captureSlots, scrollBar, pnlWave);
    // Without a box layout both widgets are only parented to the panel, and placing them is up to
    // the caller.
    if (auto* box = qobject_cast<QBoxLayout*>(pnlWave->layout())) {
        box->addWidget(view, 1);
        box->addWidget(scrollBar);
    }
    return view;
}

int32_t WaveformView::zoom() const {
    return ZoomOfItem(view_.ZoomItem);
}

int64_t WaveformView::leftEdgeTick() const {
    // This uses scrollTag_, the zoom the value was set for, not the current zoom. It therefore
    // stays right between a zoom change and the next updateScrollRange. For example, value 50 with
    // tag 20 gives tick 1000.
    return static_cast<int64_t>(scrollBar_->value()) * scrollTag_;
}

int64_t WaveformView::tickAtColumn(int x) const {
    return TickAtX(x, zoom(), scrollBar_->value());
}

// ---- Drawing -------------------------------------------------------------------------------------

void WaveformView::setPacketMarks(const std::vector<TPdPacket>& packets, std::vector<int> indices) {
    bitmap_.SetPacketMarks(packets, std::move(indices));
    redrawWaveform();
}

void WaveformView::setShowDamagedFrames(bool show) {
    bitmap_.SetShowDamagedFrames(show);
    redrawWaveform();
}

void WaveformView::renderWaveform() {
    // The bitmap is resized on every render, so it matches the widget even before a resize event
    // has arrived.
    bitmap_.Resize(size());
    view_.Position = scrollBar_->value();
    bitmap_.Render(slots_, view_, settings_);
}

void WaveformView::redrawWaveform() {
    // The animation is finished first so that paintEvent shows the new bitmap_ rather than the
    // stale screen_.
    finishAnimation();
    renderWaveform();
    update();
}

void WaveformView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, animationRunning() ? screen_ : bitmap_.Image());
}

void WaveformView::resizeEvent(QResizeEvent*) {
    bitmap_.Resize(size());
    // Passing the current left-edge tick keeps the same time at the left edge after the width
    // changes.
    updateScrollRange(leftEdgeTick());
    redrawWaveform();
}

void WaveformView::setDisplaySettings(const WaveDisplaySettings& settings) {
    settings_ = settings;
    redrawWaveform();
}

void WaveformView::setMarkers(int32_t markerA, int32_t markerB) {
    view_.MarkerA = markerA;
    view_.MarkerB = markerB;
    redrawWaveform();
}

// ---- Scrolling and zoom --------------------------------------------------------------------------

void WaveformView::updateScrollRange(qint64 tickOffset) {
    const ScrollRange r = ComputeScrollRange(LongestCaptureDuration(slots_), width(), zoom(), tickOffset);
    updatingScroll_ = true;
    // The maximum is r.Max minus one page, so with the thumb at the right end the view ends at
    // r.Max.
    scrollBar_->setRange(0, ClampToInt(r.Max - r.PageSize));
    scrollBar_->setPageStep(std::max(1, r.PageSize));  // the thumb shows one page
    scrollBar_->setSingleStep(std::max(1, r.SmallChange));
    largeChange_ = r.LargeChange;  // a click beside the thumb moves half a page
    scrollBar_->setValue(ClampToInt(r.Position));
    // The tag changes only after the value was set, still inside the updatingScroll_ guard, so no
    // redraw sees a mixed state.
    scrollTag_ = r.Tag;
    updatingScroll_ = false;
    // The scroll bar may have clamped the value, so the view reads it back instead of using
    // r.Position.
    view_.Position = scrollBar_->value();
}

void WaveformView::scrollBarAction(int action) {
    // When this signal fires, the slider position already holds Qt's page step. Resetting it from
    // value() replaces that step with largeChange_.
    if (action == QAbstractSlider::SliderPageStepAdd) {
        scrollBar_->setSliderPosition(scrollBar_->value() + std::max(1, largeChange_));
    } else if (action == QAbstractSlider::SliderPageStepSub) {
        scrollBar_->setSliderPosition(scrollBar_->value() - std::max(1, largeChange_));
    }
}

void WaveformView::zoomTo(int item) {
    // The left tick is read before the zoom item changes, because updateScrollRange needs it to
    // keep the same time at the left edge.
    const int64_t left = leftEdgeTick();
    view_.ZoomItem = item;
    // The zoom box reacting to this signal lands in setZoomIndex, which returns because the item
    // already matches.
    emit zoomChanged(item);
    updateScrollRange(left);
    redrawWaveform();
}

void WaveformView::zoomIn() {
    if (view_.ZoomItem > 0) zoomTo(view_.ZoomItem - 1);
}

void WaveformView::zoomOut() {
    if (view_.ZoomItem < kZoomItemCount - 1) zoomTo(view_.ZoomItem + 1);
}

void WaveformView::zoomToOriginalSize() {
    zoomTo(kDefaultZoomItem);
}

void WaveformView::setZoomIndex(int item) {
    // During a wheel zoom the zoom box's echo of zoomChanged is ignored. So are unchanged items
    // and items out of range.
    if (wheelZooming_ || item == view_.ZoomItem || item < 0 || item >= kZoomItemCount) return;
    zoomTo(item);
}

bool WaveformView::handleWheel(const QPoint& globalPos, int angleDelta) {
    const QPoint p = mapFromGlobal(globalPos);
    // Positions on the right or bottom edge still count as on the view.
    if (p.x() < 0 || p.x() > width() || p.y() < 0 || p.y() > height()) return false;
    giveFocusToPanel();
    if (angleDelta == 0) return true;
    // A mouse wheel sends a notch at a time; finer wheels add up to one.
    wheelRemainder_ = (wheelRemainder_ > 0) == (angleDelta > 0) ? wheelRemainder_ + angleDelta : angleDelta;
    if (std::abs(wheelRemainder_) < kWheelNotch) return true;
    // What exceeds one notch is dropped, so a single event zooms at most one item.
    wheelRemainder_ = 0;

    // ZoomAboutColumn picks the new item and a tick offset that keeps the time under column p.x()
    // in place.
    const WheelZoom step = ZoomAboutColumn(view_.ZoomItem, angleDelta < 0, p.x(), scrollBar_->value());
    if (!step.Changed) return true;
    // wheelZooming_ covers the emit and the scroll update, so neither the zoom box nor
    // valueChanged adds a redraw.
    wheelZooming_ = true;
    view_.ZoomItem = step.Item;
    emit zoomChanged(step.Item);
    updateScrollRange(step.TickOffset);
    redrawWaveform();
    wheelZooming_ = false;
    return true;
}

void WaveformView::wheelEvent(QWheelEvent* event) {
    handleWheel(event->globalPosition().toPoint(), event->angleDelta().y());
    event->accept();
}

void WaveformView::slotsChanged() {
    updateScrollRange(leftEdgeTick());
    redrawWaveform();
}

void WaveformView::setMeasureMode(bool measure) {
    view_.MeasureMode = measure;
    redrawWaveform();
}

// ---- Mouse ---------------------------------------------------------------------------------------

void WaveformView::giveFocusToPanel() {
    QWidget* panel = parentWidget();
    // Focus goes to the panel pnlWave when it is the parent, otherwise to the view itself.
    if (panel && panel->objectName() == QLatin1String("pnlWave")) {
        panel->setFocus(Qt::MouseFocusReason);
    } else {
        setFocus(Qt::MouseFocusReason);
    }
}

void WaveformView::mousePressEvent(QMouseEvent* event) {
    pressAt(event->button(), event->position().toPoint(), event->globalPosition().toPoint());
}

void WaveformView::pressAt(Qt::MouseButton button, QPoint pos, QPoint globalPos) {
    giveFocusToPanel();
    if (view_.MeasureMode) {
        if (button == Qt::LeftButton) view_.MarkerA = SaturateTick(tickAtColumn(pos.x()));
        if (button == Qt::RightButton) view_.MarkerB = SaturateTick(tickAtColumn(pos.x()));
        redrawWaveform();
        return;
    }
    const int h = height();
    if (button == Qt::LeftButton) {
        // The press point is kept even when it misses every band, for a following double-click.
        hasNormalPress_ = true;
        normalPressPoint_ = pos;
        const int band = HitBand(h, pos.y());
        if (!BandOnBitmap(h, band)) return;
        slots_.SelectedBand = band;
        if (InModeHotSpot(h, band, pos.x(), pos.y())) {
            TCaptureRecord& slot = slots_[band];
            // Mode 0 becomes 1, and any other value becomes 0.
            slot.Mode = slot.Mode == 0 ? 1 : 0;
            emit slotModeChanged(band, slot.Mode);
            redrawWaveform();
            return;
        }
        dragging_ = true;
        dragX_ = pos.x();
        // A drag scrolls relative to the column and scroll value at the press.
        dragPosition_ = scrollBar_->value();
    } else if (button == Qt::RightButton) {
        if (h == kBandBottomMargin) return;
        // A negative HitBand result is taken as band 0.
        const int band = std::max(0, HitBand(h, pos.y()));
        if (!BandOnBitmap(h, band)) return;
        slots_.SelectedBand = band;
        rightClickColumn_ = pos.x();
        // The menu's texts and enabled states are refreshed for the selected band before it pops
        // up.
        setUpMenu();
        menu_->popup(globalPos);
    }
}

void WaveformView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    // Dragging right lowers the value, which moves the view to earlier ticks. The scroll bar
    // clamps the value, and its valueChanged redraws.
    if (dragging_) scrollBar_->setValue(dragPosition_ + dragX_ - pos.x());
    const int band = HitBand(height(), pos.y());
    if (band > 3 || band < 0) {  // hints exist for bands 0 to 3
        unsetCursor();
        hideHint();
        return;
    }
    if (InModeHotSpot(height(), band, pos.x(), pos.y())) {
        setCursor(Qt::PointingHandCursor);
        hideHint();
        return;
    }
    unsetCursor();
    showHint(pos, event->globalPosition().toPoint());
}

void WaveformView::showHint(QPoint pos, QPoint globalPos) {
    const int band = HitBand(height(), pos.y());
    const std::string text = BandHintText(slots_[band], tickAtColumn(pos.x()), view_.MarkerA, view_.MarkerB);
    const QString hint = QString::fromStdString(text);
    // The text is also set as the widget's tool tip, which lets hideHint tell whether a hint is
    // up.
    setToolTip(hint);
    QToolTip::showText(globalPos, hint, this, QRect(), kHintShowMs);
}

void WaveformView::hideHint() {
    if (!toolTip().isEmpty()) setToolTip(QString());
    QToolTip::hideText();
}

void WaveformView::leaveEvent(QEvent*) {
    hideHint();
}

void WaveformView::mouseReleaseEvent(QMouseEvent*) {
    // Releasing any button ends a drag.
    dragging_ = false;
}

void WaveformView::mouseDoubleClickEvent(QMouseEvent* event) {
    // As with a single click the button goes down again; the double-click itself opens the packet
    // under the point of the last left-button press in normal mode.
    if (event->button() == Qt::LeftButton && hasNormalPress_) openPacketAt(normalPressPoint_);
    // openPacketAt runs before pressAt, so it reads the point of the earlier press before pressAt
    // overwrites it.
    pressAt(event->button(), event->position().toPoint(), event->globalPosition().toPoint());
}

void WaveformView::openPacketAt(QPoint pos) {
    const int band = HitBand(height(), pos.y());
    if (!BandOnBitmap(height(), band)) return;
    const int64_t tick = tickAtColumn(pos.x());
    const std::vector<TPdPacket>& packets = slots_[band].DecodeLists.Packets;
    auto hit = std::find_if(packets.begin(), packets.end(),
                            [tick](const TPdPacket& p) { return p.StartTick < tick && tick < p.EndTick; });
    // When no packet covers the tick, index 0 is reported.
    emit packetActivated(band, hit == packets.end() ? 0 : static_cast<int>(hit - packets.begin()));
}

// ---- Band popup menu -----------------------------------------------------------------------------

void WaveformView::buildMenu() {
    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("PopupMenu1"));
    auto add = [this](const char* name, const QString& text) {
        QAction* action = menu_->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    caption_ = add("Caption1", QString::fromStdString(Pick(kBandCaption)) + QStringLiteral("1"));
    menu_->setDefaultAction(caption_);  // drawn bold: the menu's title
    menu_->addSeparator();
    // The group makes the two mode items mutually exclusive.
    auto* modes = new QActionGroup(menu_);
    inactive_ = add("N5", QStringLiteral("无效"));
    roll_ = add("N9", QStringLiteral("滚动(&R)"));
    for (QAction* a : {inactive_, roll_}) {
        a->setCheckable(true);
        modes->addAction(a);
    }
    menu_->addSeparator();
    saveAs_ = add("N6", QStringLiteral("另存为..."));
    exportText_ = add("N7", QStringLiteral("导出为文本文件"));
    cutWave_ = add("menuCutWave", QStringLiteral("切取后面波形"));
    addFavourite_ = add("N12", QStringLiteral("添加到收藏夹(&A)"));
    menu_->addSeparator();
    clear_ = add("C1", QStringLiteral("清除(&C)"));
    clearAll_ = add("N26", QStringLiteral("全部清除"));
    menu_->addSeparator();
    // Picture commands: disabled until the window wires them (InstallWaveformPictureCommands).
    for (auto [name, text] : {std::pair{"N27", QStringLiteral("复制图像")},
                              std::pair{"N28", QStringLiteral("当前波形窗存为BMP图象(&S)")},
                              std::pair{"N29", QStringLiteral("当前波形窗存为JPEG图象")}}) {
        add(name, text)->setEnabled(false);
    }

    connect(inactive_, &QAction::triggered, this, [this] { setSelectedMode(0); });
    connect(roll_, &QAction::triggered, this, [this] { setSelectedMode(1); });
    connect(saveAs_, &QAction::triggered, this, [this] { emit saveSlotRequested(slots_.SelectedBand); });
    connect(exportText_, &QAction::triggered, this,
            [this] { emit exportSlotRequested(slots_.SelectedBand); });
    connect(addFavourite_, &QAction::triggered, this,
            [this] { emit addToFavouritesRequested(slots_.SelectedBand); });
    connect(cutWave_, &QAction::triggered, this, &WaveformView::cutCaptureAfter);
    connect(clear_, &QAction::triggered, this, &WaveformView::clearSelected);
    connect(clearAll_, &QAction::triggered, this, &WaveformView::clearAll);
}

void WaveformView::setUpMenu() {
    // SelectedBand was set by pressAt before the menu popped up.
    const int band = slots_.SelectedBand;
    const TCaptureRecord& slot = slots_[band];
    caption_->setText(QString::fromStdString(Pick(kBandCaption)) + QString::number(band + 1));
    (slot.Mode == 0 ? inactive_ : roll_)->setChecked(true);
    const bool hasCapture = slot.RawLength() != 0;
    // The request items are enabled only when the slot has data and something is connected to
    // their signal.
    auto wired = [this](auto signal) { return isSignalConnected(QMetaMethod::fromSignal(signal)); };
    saveAs_->setEnabled(hasCapture && wired(&WaveformView::saveSlotRequested));
    exportText_->setEnabled(hasCapture && wired(&WaveformView::exportSlotRequested));
    addFavourite_->setEnabled(hasCapture && wired(&WaveformView::addToFavouritesRequested));
    cutWave_->setEnabled(hasCapture);
    clear_->setEnabled(hasCapture);
    bool anyCapture = false;
    // "Clear all" is enabled when any of the kSlotCount slots holds raw data.
    for (int i = 0; i < kSlotCount; ++i) anyCapture = anyCapture || slots_[i].RawLength() != 0;
    clearAll_->setEnabled(anyCapture);
}

void WaveformView::setSelectedMode(int mode) {
    slots_[slots_.SelectedBand].Mode = mode;
    emit slotModeChanged(slots_.SelectedBand, mode);
    redrawWaveform();
}

void WaveformView::clearSelected() {
    const int slot = slots_.SelectedBand;
    slots_.ClearCapture(slot);
    // The view is updated before the signal, so listeners see the cleared state.
    slotsChanged();
    emit slotCleared(slot);
}

void WaveformView::clearAll() {
    slots_.ClearAllCaptures();
    slotsChanged();
    emit allSlotsCleared();
}

void WaveformView::setStoreCaptureHandler(std::function<bool(const TStoredCapture&)> handler) {
    // An empty handler is ignored and the current one stays.
    if (handler) storeCapture_ = std::move(handler);
}

void WaveformView::cutCaptureAfter() {
    // The tick comes from the column of the right click that opened the menu, at the current
    // scroll value.
    const int64_t tick = TickAtX(rightClickColumn_, zoom(), scrollBar_->value());
    std::optional<TStoredCapture> cut = CutCaptureAfter(slots_[slots_.SelectedBand], tick);
    // When the cut yields nothing, nothing is stored.
    if (cut) storeCapture_(*cut);
}

// ---- Update animation ----------------------------------------------------------------------------

void WaveformView::showStoredCapture(int slot) {
    // Finishing first makes the copy the plain bitmap, not a half-painted screen_.
    finishAnimation();
    // The copy is taken before renderWaveform overwrites the bitmap with the new picture.
    QImage shown = bitmap_.Image().copy();
    updateScrollRange(leftEdgeTick());
    renderWaveform();
    // A random pick from 0 to 2 is passed to ResolveAnimation.
    const int pick = static_cast<int>(QRandomGenerator::global()->bounded(3));
    const std::optional<AnimationKind> kind = ResolveAnimation(settings_.Animation, pick);
    // With no slot, no animation kind, a size change or a hidden view, the new bitmap is shown at
    // once.
    if (slot < 0 || !kind || shown.size() != bitmap_.Size() || !isVisible()) {
        update();
        return;
    }
    screen_ = std::move(shown);
    animationKind_ = *kind;
    animationSteps_ = AnimationSteps(*kind, width());
    animationBands_ = AnimatedBands(slots_, height());
    animationIndex_ = 0;
    animationBand_ = slot;
    animationTimer_->start(AnimationPauseMs(*kind));
    // The first step runs at once, and the timer runs the rest.
    animationStep();
}

bool WaveformView::animationRunning() const {
    return animationTimer_->isActive();
}

void WaveformView::finishAnimation() {
    if (!animationTimer_->isActive()) return;
    animationTimer_->stop();
    // The old picture is released, and paintEvent goes back to bitmap_.
    screen_ = QImage();
    update();
}

void WaveformView::animationStep() {
    // After the last step the animation ends and the final bitmap is shown.
    if (animationIndex_ >= animationSteps_.size()) {
        finishAnimation();
        return;
    }
    const int step = animationSteps_[animationIndex_++];
    // Each operation either fills a rectangle with a colour or copies a region of the new bitmap
    // onto screen_.
    QPainter painter(&screen_);
    for (const AnimationOp& op :
         AnimationStepOps(animationKind_, step, animationBand_, animationBands_, width(), height())) {
        const QRect target(op.Target.Left, op.Target.Top, op.Target.Width, op.Target.Height);
        if (op.Op == AnimationOp::Kind::Fill) {
            painter.fillRect(target, ToQColor(op.Colour));
        } else {
            const QRect source(op.Source.Left, op.Source.Top, op.Source.Width, op.Source.Height);
            painter.drawImage(target, bitmap_.Image(), source);
        }
    }
    // The painter is ended before the repaint so that screen_ is complete when paintEvent draws
    // it.
    painter.end();
    update();
}

}  // namespace tq
