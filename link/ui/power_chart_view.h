#pragma once
// The chart widget of the power tab: paints the readings of the state's time window, follows the
// mouse with a cursor that reads the three values, and reports a click on a capture's mark.
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "link/power_chart.h"
#include "link/reading_history.h"

namespace tq {

class PowerChartView : public QWidget {
    Q_OBJECT
public:
    // now gives the current time on the history's scale.
    PowerChartView(const ReadingHistory& history, PowerChartState& state, std::function<int64_t()> now,
                   QWidget* parent = nullptr);

    // The reading under the cursor (none while the mouse is outside or no reading is near).
    const std::optional<TimedReading>& CursorReading() const { return cursorReading_; }
    // The chart's own pixel x of a time in the window shown now.
    int XOfTime(int64_t timeMs) const;
    // The same as a move and a click of the mouse at x (tests, and the mouse events).
    void PointAt(int x);
    bool ClickAt(int x);
    // The window moved on (or the readings changed): the cursor reads again and the chart repaints.
    void Refresh();

    QSize sizeHint() const override { return {800, 300}; }

signals:
    void cursorMoved();
    // A capture's mark was clicked.
    void captureMarkClicked(quint64 fingerprint);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    const ReadingHistory& history_;
    PowerChartState& state_;
    std::function<int64_t()> now_;
    std::vector<ReadingColumn> columns_;
    std::optional<int> cursorX_;
    std::optional<TimedReading> cursorReading_;
};

}  // namespace tq
