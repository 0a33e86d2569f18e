#pragma once
// Drawing the power chart: three strips over one time axis (VBUS, current, power), each trace
// drawn from the readings decimated to the strip's pixel columns (lowest to highest per column,
// joined from each column's last reading to the next one's first), the grid with its labels, the
// marks where captures arrived and the cursor line.
#include <QPainter>
#include <QRect>

#include <optional>
#include <vector>

#include "link/power_chart.h"
#include "link/reading_columns.h"
#include "link/reading_history.h"

namespace tq {

struct PowerChartGeometry {
    QRect Plot;                                  // the traces' area, all three strips
    std::array<QRect, kPowerQuantities> Strips;  // one per quantity, top to bottom
};

PowerChartGeometry PowerChartLayout(QSize size);

// Paints the chart of the state's time window ending at its right edge (now, or held while
// paused) into size; refits the axes when autoscale is on. columns is the caller's buffer, kept
// between paints so that a repaint allocates nothing.
void PaintPowerChart(QPainter& painter, QSize size, const ReadingHistory& history, PowerChartState& state,
                     int64_t nowMs, std::vector<ReadingColumn>& columns, std::optional<int> cursorX = {});

}  // namespace tq
