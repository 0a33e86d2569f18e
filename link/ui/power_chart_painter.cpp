/*
 * Paints the power chart in layers: the background, the time grid, each strip's value grid with
 * its labels and title, the capture marks, the traces, the cursor line and, for an empty history,
 * a note. PowerChartLayout splits the area inside fixed margins into three equal strips with gaps
 * between them. PaintPowerChart decimates the history into one column per plot pixel, lets the
 * state refit its axes from those columns, and then draws. ValueY maps a value onto a strip's
 * pixel rows and is used by both the grid and the traces, so each label sits on the same rows as
 * the trace values it names.
 */
#include "link/ui/power_chart_painter.h"

#include <QFontMetrics>
#include <QLine>
#include <QPolygon>
#include <QVarLengthArray>

#include "link/power_texts.h"
#include "misc/number_text.h"

namespace tq {

namespace {

// The left margin holds the value labels, which end 4 pixels left of the strip; the bottom margin
// holds the time labels under the plot.
constexpr int kLeftMargin = 48;
constexpr int kRightMargin = 8;
constexpr int kTopMargin = 4;
constexpr int kBottomMargin = 18;
constexpr int kStripGap = 6;

const QColor kBackground(16, 16, 16);
const QColor kGrid(52, 52, 52);
const QColor kLabels(160, 160, 160);
const QColor kMarks(90, 130, 255);
const QColor kCursor(230, 230, 230);
const std::array<QColor, kPowerQuantities> kTraceColours = {QColor(255, 214, 0), QColor(0, 220, 255),
                                                            QColor(255, 110, 80)};
constexpr std::array<PowerText, kPowerQuantities> kAxisTitles = {PowerText::VbusAxis, PowerText::CurrentAxis,
                                                                 PowerText::PowerAxis};

// Maps axis.High to the strip's top row and axis.Low to its bottom row, in 64 bits so that a wide
// axis cannot overflow. The span is at least 1, so a flat axis (Low == High) does not divide by
// zero, and values outside the axis clamp to the edge rows. Example: Low 0, High 20000, strip top
// 4, height 101: value 5000 gives 15000*100/20000 = 75, so y is 79.
int ValueY(int32_t value, const AxisRange& axis, const QRect& strip) {
    const int64_t span = std::max<int64_t>(1, static_cast<int64_t>(axis.High) - axis.Low);
    const int64_t fromTop = (static_cast<int64_t>(axis.High) - value) * (strip.height() - 1) / span;
    return strip.top() + static_cast<int>(std::clamp<int64_t>(fromTop, 0, strip.height() - 1));
}

void PaintValueGrid(QPainter& painter, const QRect& strip, const AxisRange& axis, PowerQuantity quantity) {
    const int decimals = AxisDecimals(axis.Step);
    const QFontMetrics metrics(painter.font());
    // v is 64-bit, so stepping past a High near the int32 limit ends the loop instead of wrapping.
    for (int64_t v = axis.Low; v <= axis.High; v += axis.Step) {
        const int y = ValueY(static_cast<int32_t>(v), axis, strip);
        painter.setPen(kGrid);
        painter.drawLine(strip.left(), y, strip.right(), y);
        painter.setPen(kLabels);
        const QString label = QString::fromStdString(FormatMilli(v, decimals));
        // The label is centred on its line but kept inside the strip: the top line's label moves
        // down until its whole ascent fits, and the bottom line's baseline never passes the
        // strip's bottom.
        const int baseline =
            std::clamp(y + metrics.ascent() / 2, strip.top() + metrics.ascent(), strip.bottom());
        painter.drawText(strip.left() - 4 - metrics.horizontalAdvance(label), baseline, label);
    }
    // The strip's title is drawn in its trace's colour, which ties the title to the trace.
    painter.setPen(kTraceColours[static_cast<size_t>(quantity)]);
    painter.drawText(strip.left() + 4, strip.top() + metrics.ascent() + 1,
                     QString::fromStdString(PowerChartText(kAxisTitles[static_cast<size_t>(quantity)])));
}

// Lines are counted back from the window's right edge, so the rightmost line is at age 0 and the
// labels show negative ages. The labels get one decimal when the step is under 1000.
void PaintTimeGrid(QPainter& painter, const PowerChartGeometry& g, int64_t from, int64_t span) {
    const int64_t step = TimeGridStep(span);
    const int64_t right = from + span;
    const QFontMetrics metrics(painter.font());
    for (int64_t back = 0; back <= span; back += step) {
        const int x = g.Plot.left() + static_cast<int>(ChartX(right - back, from, span, g.Plot.width()));
        // The line at age 0 can map to one pixel past the plot; min keeps it on the last column.
        const int clampedX = std::min(x, g.Plot.right());
        painter.setPen(kGrid);
        for (const QRect& strip : g.Strips) painter.drawLine(clampedX, strip.top(), clampedX, strip.bottom());
        painter.setPen(kLabels);
        const QString label = QString::fromStdString(FormatScaled(-back, 3, step < 1000 ? 1 : 0)) + " s";
        const int width = metrics.horizontalAdvance(label);
        // The label is centred on its line; it may hang into the left margin by half the margin's
        // width, but never past the plot's right edge.
        const int left =
            std::clamp(clampedX - width / 2, g.Plot.left() - kLeftMargin / 2, g.Plot.right() - width);
        painter.drawText(left, g.Plot.bottom() + 2 + metrics.ascent(), label);
    }
}

// Each column with data becomes a one-pixel-wide span from its Max to its Min of quantity q.
// Columns without data are skipped and leave previous as it was. A column that JoinsPrevious is
// joined to the last column with data. If the two are adjacent, its span is stretched to the
// previous column's Last. Otherwise a line is drawn from that Last to this column's First.
// Example: column 10 ends at y 40 and column 11 spans 50 to 55, so the span of column 11 becomes
// 40 to 55.
void PaintTrace(QPainter& painter, const QRect& strip, const std::vector<ReadingColumn>& columns,
                const AxisRange& axis, size_t q) {
    // The columns' spans are one pixel wide rectangles (the raster engine fills those fastest); the
    // joins across empty columns are lines.
    QVarLengthArray<QRect, 4096> spans;
    QVarLengthArray<QLine, 256> lines;
    int previous = -1;
    for (size_t c = 0; c < columns.size(); ++c) {
        const ReadingColumn& column = columns[c];
        if (!column.HasData) continue;
        const ColumnValues& v = column.Values[q];
        const int x = strip.left() + static_cast<int>(c);
        int top = ValueY(v.Max, axis, strip);
        int bottom = ValueY(v.Min, axis, strip);
        if (previous >= 0 && column.JoinsPrevious) {
            const int lastY = ValueY(columns[static_cast<size_t>(previous)].Values[q].Last, axis, strip);
            if (previous + 1 == static_cast<int>(c)) {
                // Next to each other: this column's line reaches to where the last one ended.
                top = std::min(top, lastY);
                bottom = std::max(bottom, lastY);
            } else {
                lines.append(QLine(strip.left() + previous, lastY, x, ValueY(v.First, axis, strip)));
            }
        }
        spans.append(QRect(x, top, 1, bottom - top + 1));
        previous = static_cast<int>(c);
    }
    // A pen of width 0 is Qt's cosmetic one-pixel line. The spans are filled with no pen, because
    // an outline would widen each rectangle by a pixel. The brush is cleared afterwards so that
    // later drawing is not filled.
    painter.setPen(QPen(kTraceColours[q], 0));
    painter.drawLines(lines.constData(), static_cast<int>(lines.size()));
    painter.setPen(Qt::NoPen);
    painter.setBrush(kTraceColours[q]);
    painter.drawRects(spans.constData(), static_cast<int>(spans.size()));
    painter.setBrush(Qt::NoBrush);
}

}  // namespace

// The plot keeps at least 1 by 3 pixels even in a tiny widget, and each strip keeps at least 1
// row. Example: height 300 gives a plot 278 tall, so strips of (278-12)/3 = 88 rows at y 4, 98 and
// 192; any remainder of the division stays unused at the bottom.
PowerChartGeometry PowerChartLayout(QSize size) {
    PowerChartGeometry g;
    g.Plot = QRect(kLeftMargin, kTopMargin, std::max(1, size.width() - kLeftMargin - kRightMargin),
                   std::max(3, size.height() - kTopMargin - kBottomMargin));
    const int stripHeight = std::max(1, (g.Plot.height() - 2 * kStripGap) / kPowerQuantities);
    for (int q = 0; q < kPowerQuantities; ++q) {
        g.Strips[static_cast<size_t>(q)] =
            QRect(g.Plot.left(), g.Plot.top() + q * (stripHeight + kStripGap), g.Plot.width(), stripHeight);
    }
    return g;
}

void PaintPowerChart(QPainter& painter, QSize size, const ReadingHistory& history, PowerChartState& state,
                     int64_t nowMs, std::vector<ReadingColumn>& columns, std::optional<int> cursorX) {
    // The readings are decimated before FitAxes, so the axes fit only the window shown. The grids
    // are drawn after the fit, so their labels match the traces.
    const PowerChartGeometry g = PowerChartLayout(size);
    const int64_t from = state.LeftEdge(nowMs);
    const int64_t span = state.SpanMs();
    columns.resize(static_cast<size_t>(g.Plot.width()));
    DecimateReadings(history, from, span, columns);
    state.FitAxes(columns);

    painter.fillRect(QRect(QPoint(0, 0), size), kBackground);
    // The 10-pixel font is set before the grids, because they measure their labels with
    // painter.font().
    QFont font = painter.font();
    font.setPixelSize(10);
    painter.setFont(font);
    PaintTimeGrid(painter, g, from, span);
    for (int q = 0; q < kPowerQuantities; ++q)
        PaintValueGrid(painter, g.Strips[static_cast<size_t>(q)], state.Axis(static_cast<PowerQuantity>(q)),
                       static_cast<PowerQuantity>(q));

    // Only marks in [from, from+span) are drawn: a dashed line over the whole plot and a filled
    // triangle at its top. The pen is switched off for the fill and restored for the next mark.
    painter.setPen(QPen(kMarks, 0, Qt::DashLine));
    for (const CaptureMark& mark : history.Marks()) {
        if (mark.TimeMs < from || mark.TimeMs >= from + span) continue;
        const int x = g.Plot.left() + static_cast<int>(ChartX(mark.TimeMs, from, span, g.Plot.width()));
        painter.drawLine(x, g.Plot.top(), x, g.Plot.bottom());
        painter.setPen(Qt::NoPen);
        painter.setBrush(kMarks);
        painter.drawPolygon(QPolygon(
            {QPoint(x - 4, g.Plot.top()), QPoint(x + 4, g.Plot.top()), QPoint(x, g.Plot.top() + 6)}));
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(kMarks, 0, Qt::DashLine));
    }

    for (int q = 0; q < kPowerQuantities; ++q)
        PaintTrace(painter, g.Strips[static_cast<size_t>(q)], columns,
                   state.Axis(static_cast<PowerQuantity>(q)), static_cast<size_t>(q));

    if (cursorX && *cursorX >= g.Plot.left() && *cursorX <= g.Plot.right()) {
        painter.setPen(QPen(kCursor, 0, Qt::DotLine));
        painter.drawLine(*cursorX, g.Plot.top(), *cursorX, g.Plot.bottom());
    }
    // The note is drawn over the empty grid, centred in the plot.
    if (history.Empty()) {
        painter.setPen(kLabels);
        painter.drawText(g.Plot, Qt::AlignCenter,
                         QString::fromStdString(PowerChartText(PowerText::NoReadings)));
    }
}

}  // namespace tq
