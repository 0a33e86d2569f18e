/*
 * The chart widget reads the time through now_ at each paint and each cursor query, so the window
 * follows the state's left edge. PointAt works out the cursor's x, the reading under it and
 * whether it lies on a mark, then repaints and emits cursorMoved. ClickAt emits the fingerprint of
 * the mark under x. The cursor's x is kept so that Refresh can read the values again as the window
 * moves.
 */
#include "link/ui/power_chart_view.h"

#include <QMouseEvent>
#include <QPainter>

#include "link/ui/power_chart_painter.h"

namespace tq {

PowerChartView::PowerChartView(const ReadingHistory& history, PowerChartState& state,
                               std::function<int64_t()> now, QWidget* parent)
    : QWidget(parent), history_(history), state_(state), now_(std::move(now)) {
    setObjectName(QStringLiteral("pbPowerChart"));
    // Tracking is on so that moves without a pressed button still update the cursor.
    setMouseTracking(true);
    // PaintPowerChart fills the whole widget with its background, so Qt does not need to clear it
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(300, 150);
}

int PowerChartView::XOfTime(int64_t timeMs) const {
    const QRect plot = PowerChartLayout(size()).Plot;
    return plot.left() +
           static_cast<int>(ChartX(timeMs, state_.LeftEdge(now_()), state_.SpanMs(), plot.width()));
}

void PowerChartView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    PaintPowerChart(painter, size(), history_, state_, now_(), columns_, cursorX_);
}

void PowerChartView::PointAt(int x) {
    const QRect plot = PowerChartLayout(size()).Plot;
    const int64_t from = state_.LeftEdge(now_());
    // Outside the plot, both the cursor and its reading are cleared; inside, x is passed relative
    // to the plot's left edge.
    const bool inside = x >= plot.left() && x <= plot.right();
    cursorX_ = inside ? std::optional<int>(x) : std::nullopt;
    cursorReading_ = inside
                         ? ReadingUnderCursor(history_, from, state_.SpanMs(), plot.width(), x - plot.left())
                         : std::nullopt;
    const bool onMark =
        inside && MarkUnderCursor(history_, from, state_.SpanMs(), plot.width(), x - plot.left());
    setCursor(onMark ? Qt::PointingHandCursor : Qt::CrossCursor);
    update();
    emit cursorMoved();
}

void PowerChartView::Refresh() {
    // The cursor stays at the same pixel while the time under it moves on, so the reading is
    // looked up again.
    if (cursorX_) {
        PointAt(*cursorX_);
    } else {
        update();
    }
}

bool PowerChartView::ClickAt(int x) {
    const QRect plot = PowerChartLayout(size()).Plot;
    const std::optional<CaptureMark> mark =
        MarkUnderCursor(history_, state_.LeftEdge(now_()), state_.SpanMs(), plot.width(), x - plot.left());
    if (!mark) return false;
    emit captureMarkClicked(mark->Fingerprint);
    return true;
}

void PowerChartView::mouseMoveEvent(QMouseEvent* event) {
    PointAt(event->position().toPoint().x());
}

void PowerChartView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) ClickAt(event->position().toPoint().x());
    // The base handler still gets the press, whether or not it hit a mark.
    QWidget::mousePressEvent(event);
}

void PowerChartView::leaveEvent(QEvent* event) {
    // The signal lets the owner empty its readout once the mouse leaves.
    cursorX_.reset();
    cursorReading_.reset();
    update();
    emit cursorMoved();
    QWidget::leaveEvent(event);
}

}  // namespace tq
