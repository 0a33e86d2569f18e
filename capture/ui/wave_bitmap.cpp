/*
 * Paints the waveform picture onto one QImage in two ways: a WaveRaster writes pixels for fills,
 * lines and the small bitmap fonts, and a QPainter draws the text. Render fills the background,
 * then draws each band from band 0 upward, with its ruler and VBUS scale, decode rows, levels and
 * VBUS curve, and last the markers in measure mode. Per-slot AscendingMemo sets and the two
 * LabelFont caches outlive a render, so an unchanged list is checked once and a repeated text is
 * laid out once. The packet marks and the damaged-frame switch are set beforehand and read by
 * every render.
 */
#include "capture/ui/wave_bitmap.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

#include "capture/ui/wave_raster.h"
#include "capture/waveform_fonts.h"
#include "capture/waveform_walk.h"
#include "misc/ui/colour.h"
#include "pd/message_rows.h"

namespace tq {

namespace {

QFont MakeFont(const char* family, int pixelSize) {
    QFont font(QString::fromUtf8(family));
    font.setPixelSize(pixelSize);
    // The serif hint steers Qt's font matching toward a serif face when the named family is not
    // installed.
    font.setStyleHint(QFont::Serif);
    return font;
}

// Once this many labels are cached, the whole cache is emptied rather than trimmed.
constexpr size_t kMaxCachedLabels = 4096;

}  // namespace

QFont WaveCanvasFont() {
    QFont font = MakeFont("隶书", 12);
    // The ruler centres its labels as if every character were 6 pixels wide, and puts them 50
    // pixels apart. A wider stand-in for the designed face would run the labels into each other,
    // so it is narrowed to that width.
    constexpr double kDesignedCharWidth = 6.0;
    const QString digits = QStringLiteral("0123456789");
    // The average advance over the ten digits is measured. An average of 7.5 pixels, for example,
    // gives a stretch of 100 * 6 / 7.5 = 80 percent.
    const double width = QFontMetricsF(font).horizontalAdvance(digits) / digits.size();
    if (width > kDesignedCharWidth) {
        font.setStretch(static_cast<int>(100.0 * kDesignedCharWidth / width));
        font.setStyleStrategy(QFont::NoAntialias);  // narrowed glyphs blur when smoothed
    }
    return font;
}
QFont BitRowFont() {
    return MakeFont("Cambria", 11);
}
QFont LabelRowFont() {
    return MakeFont("Cambria", 12);
}

LabelFont::LabelFont(QFont font) : font_(std::move(font)) {}

const LabelFont::Label& LabelFont::Get(const std::string& utf8) {
    auto it = labels_.find(utf8);
    if (it != labels_.end()) return it->second;
    // Clearing drops every entry, so a reference returned by an earlier Get is valid only until a
    // later Get clears the cache.
    if (labels_.size() >= kMaxCachedLabels) labels_.clear();
    Label label;
    QString text = QString::fromStdString(utf8);
    label.Width = QFontMetrics(font_).horizontalAdvance(text);
    label.Text.setText(text);
    label.Text.setTextFormat(Qt::PlainText);
    label.Text.setPerformanceHint(QStaticText::AggressiveCaching);
    // Preparing with the identity transform and the row's font lays the text out once, ahead of
    // any drawing.
    label.Text.prepare(QTransform(), font_);
    return labels_.emplace(utf8, std::move(label)).first->second;
}

// One render's state: the pixel writer and the text painter on the same picture.
struct WaveBitmap::Frame {
    WaveRaster& Raster;
    QPainter& Painter;
    const WaveViewState& View;
    const WaveDisplaySettings& Settings;
    int Width;
    int Height;
    int32_t Zoom;
    int64_t Position;
    // The colours are converted to RGB32 once per render, for the raster's pixel writes.
    uint32_t Background, Wave, Edge, Text, Ruler;
};

WaveBitmap::WaveBitmap()
    : canvasFont_(WaveCanvasFont()),
      canvasAscent_(QFontMetrics(canvasFont_).ascent()),
      bitFont_(BitRowFont()),
      rowFont_(LabelRowFont()) {}

WaveBitmap::~WaveBitmap() = default;

void WaveBitmap::Resize(QSize size) {
    // An unchanged size keeps the old picture; a zero or negative size leaves a null image, which
    // Render skips.
    if (size == image_.size()) return;
    if (size.width() <= 0 || size.height() <= 0) {
        image_ = QImage();
        return;
    }
    // A new QImage's pixels are not initialised; Render fills them before drawing.
    image_ = QImage(size, QImage::Format_RGB32);
}

void WaveBitmap::Render(const CaptureSlots& captureSlots, const WaveViewState& view,
                        const WaveDisplaySettings& s) {
    if (image_.isNull()) return;
    WaveRaster raster(image_);
    QPainter painter(&image_);
    painter.setFont(canvasFont_);
    // In the plain style the edges take the wave colour; the other styles use a colour dimmed
    // between background and wave.
    const TColour edge = s.WaveStyle == kWaveStylePlain ? s.Wave : DimmedEdgeColour(s.Background, s.Wave);
    Frame f{raster,
            painter,
            view,
            s,
            image_.width(),
            image_.height(),
            ZoomOfItem(view.ZoomItem),
            view.Position,
            ToRgb32(s.Background),
            ToRgb32(s.Wave),
            ToRgb32(edge),
            ToRgb32(s.Text),
            ToRgb32(s.Ruler)};

    raster.Fill(f.Background);
    // A band's bottom row falls as the band number rises; drawing stops at the first band whose
    // bottom lies above row 0. order_[band] goes with the slot index, so a capture that moves to
    // another slot is checked again.
    for (int band = 0; band < kBandCount && BandBottom(f.Height, band) >= 0; ++band) {
        DrawBand(f, BandTop(f.Height, band), captureSlots[band], order_[band]);
    }
    // The markers are drawn after every band so they lie on top.
    if (view.MeasureMode) DrawMarkers(f);
}

void WaveBitmap::DrawBand(Frame& f, int top, const TCaptureRecord& slot, SlotOrder& order) {
    // Parts are drawn in this order, and later ones paint over earlier ones where they overlap.
    if (f.Settings.ShowRuler) {
        DrawRuler(f, top);
        DrawVbusScale(f, top);
    }
    DrawDecodeRows(f, top + kDecodeRowsTop, slot, order);
    DrawLevels(f, top, slot, order);
    DrawVbusCurve(f, top, slot);
}

void WaveBitmap::WriteCanvasText(Frame& f, int64_t x, int64_t y, const std::string& text, TColour colour) {
    // The generous left and top limits let a label that starts off the picture still show its
    // visible part.
    if (x > f.Width || y > f.Height || x < -1000 || y < -100) return;
    f.Painter.setFont(canvasFont_);
    f.Painter.setPen(ToQColor(colour));
    // y is the text's top row; adding the ascent gives the baseline that drawText expects.
    f.Painter.drawText(QPoint(static_cast<int>(x), static_cast<int>(y) + canvasAscent_),
                       QString::fromStdString(text));
}

void WaveBitmap::DrawRuler(Frame& f, int top) {
    // A 2-pixel line at row top + 12, ticks every 10 pixels up to row top + 8, labelled every 50.
    f.Raster.FillRect(0, top + kRulerLineRow - 1, f.Width, top + kRulerLineRow + 1, f.Ruler);
    for (const RulerMark& mark : RulerMarks(f.Width, f.Position, f.Zoom)) {
        f.Raster.VerticalLine(mark.X, top + kRulerLineRow, top + kRulerTickTopRow, f.Ruler);
        if (!mark.Major) continue;
        // A major tick is 2 pixels wide, the extra column at X - 1.
        f.Raster.VerticalLine(mark.X - 1, top + kRulerLineRow, top + kRulerTickTopRow, f.Ruler);
        std::string label = RulerLabel(mark.Tick);
        WriteCanvasText(f, RulerLabelX(mark.X, label), top + kRulerLabelRow, label, f.Settings.Text);
    }
}

// The box of a damaged frame in the packet row: light grey, labelled, so that no packet is taken
// for it.
constexpr TColour kDamagedFrameColour = 0xC8C8C8;

// The mark of a packet with an error: two rows of red inside the bottom of its box.
constexpr TColour kPacketMarkColour = 0x0000E0;
constexpr int kPacketMarkRows = 2;

void WaveBitmap::SetPacketMarks(const std::vector<TPdPacket>& packets, std::vector<int> indices) {
    // The capture is recognised later by its vector's data pointer and size. indices must ascend
    // for the binary search in DrawDecodeRows.
    marks_ = {packets.data(), packets.size(), std::move(indices)};
}

void WaveBitmap::DrawVbusScale(Frame& f, int top) {
    f.Raster.HorizontalLine(0, f.Width, top + kVbusZeroRow, f.Ruler);
    // Label k sits kVbusScaleStep rows above label k - 1. Line k = 0 is the solid zero line drawn
    // above; the others are dotted every kVbusScaleDotPitch pixels.
    for (int k = 0; k < static_cast<int>(VbusScaleLabels.size()); ++k) {
        const int row = top + kVbusZeroRow - kVbusScaleStep * k;
        if (k > 0) {
            for (int x = 0; x < f.Width; x += kVbusScaleDotPitch) f.Raster.Plot(x, row, f.Ruler);
        }
        WriteCanvasText(f, kVbusScaleLabelColumn, top + kVbusScaleLabelRow - kVbusScaleStep * k,
                        std::string(VbusScaleLabels[k]), f.Settings.Text);
    }
}

// Whether a decode list's painted items ascend, checked once per list.
template <class Item>
static bool ListAscends(AscendingMemo& memo, const std::vector<Item>& items) {
    const std::span<const Item> span(items);
    // An empty list is remembered with ticks 0 and 0 and counts as ascending.
    if (items.empty()) return memo.Get(items, 0, 0, [] { return true; });
    // The memo compares the first item's StartTick and the last item's EndTick, along with the
    // vector's data and size.
    return memo.Get(items, items.front().StartTick, items.back().EndTick, [&] { return RowAscends(span); });
}

void WaveBitmap::DrawDecodeRows(Frame& f, int top, const TCaptureRecord& slot, SlotOrder& order) {
    const TDecodeLists& lists = slot.DecodeLists;
    const QColor text = ToQColor(f.Settings.Text);
    f.Painter.setPen(text);

    // Row 1: bit cells filled with the bar colour, their 0 or 1 when there is room.
    {
        const std::span<const TBitCell> bits(lists.Bits);
        const uint32_t fill = ToRgb32(f.Settings.AnalysisBar);
        const int rowTop = top + DecodeRowTop[0], rowBottom = top + DecodeRowBottom[0];
        f.Painter.setFont(bitFont_.Font());
        WalkRow(bits, ListAscends(order.Bits, lists.Bits), f.Width, f.Position, f.Zoom,
                [&](const RowSpan& s) {
                    f.Raster.Rectangle(s.X0, rowTop, s.X1 + 1, rowBottom, f.Ruler, fill);
                    if (!BitLabelFits(s.X0, s.X1)) return;
                    // The bit's Kind is shown as decimal text; the cache holds these few strings
                    // between renders.
                    const LabelFont::Label& label = bitFont_.Get(std::to_string(bits[s.Index].Kind));
                    f.Painter.drawStaticText(QPointF(BitLabelX(s.X0, s.X1), rowTop + 1), label.Text);
                });
    }

    // Rows 2 to 5: boxes in the item's colour with the label centred when it fits.
    f.Painter.setFont(rowFont_.Font());
    auto drawLabel = [&](int64_t x0, int64_t x1, int rowTop, const LabelFont::Label& label) {
        // drawLabel reports false when the label does not fit, so the packet row can try a shorter
        // one.
        if (!SegmentLabelFits(label.Width, x0, x1)) return false;
        f.Painter.drawStaticText(QPointF(CentredLabelX(x0, x1, label.Width), rowTop + 1), label.Text);
        return true;
    };
    auto segmentRow = [&](const std::vector<TWaveSegment>& items, AscendingMemo& memo, int row) {
        const std::span<const TWaveSegment> span(items);
        const int rowTop = top + DecodeRowTop[row], rowBottom = top + DecodeRowBottom[row];
        WalkRow(span, ListAscends(memo, items), f.Width, f.Position, f.Zoom, [&](const RowSpan& s) {
            const TWaveSegment& item = span[s.Index];
            f.Raster.Rectangle(s.X0, rowTop, s.X1 + 1, rowBottom, f.Ruler, ToRgb32(item.Colour));
            // Labels are looked up only when X1 - X0 - 1 is over 1. With X0 = 10 and X1 = 12 it is
            // 1, so no label is drawn.
            if (s.X1 - s.X0 - 1 > 1) drawLabel(s.X0, s.X1, rowTop, rowFont_.Get(item.Label));
        });
    };
    segmentRow(lists.Symbols, order.Symbols, 1);
    segmentRow(lists.Words, order.Words, 2);
    segmentRow(lists.Notes, order.Notes, 3);

    const std::span<const TPdPacket> packets(lists.Packets);
    const int rowTop = top + DecodeRowTop[4], rowBottom = top + DecodeRowBottom[4];
    // Marks apply only when this slot's packet vector is the one given to SetPacketMarks.
    const bool marked = marks_.Of(lists.Packets);
    const uint32_t markColour = ToRgb32(kPacketMarkColour);
    WalkRow(
        packets, ListAscends(order.Packets, lists.Packets), f.Width, f.Position, f.Zoom,
        [&](const RowSpan& s) {
            const TPdPacket& packet = packets[s.Index];
            f.Raster.Rectangle(s.X0, rowTop, s.X1 + 1, rowBottom, f.Ruler, ToRgb32(packet.Colour));
            if (marked &&
                std::binary_search(marks_.Indices.begin(), marks_.Indices.end(), static_cast<int>(s.Index))) {
                // The mark fills kPacketMarkRows rows just above the box's bottom row, across the
                // box's width.
                f.Raster.FillRect(s.X0, rowBottom - 1 - kPacketMarkRows, s.X1 + 1, rowBottom - 1, markColour);
            }
            if (s.X1 - s.X0 - 1 <= 1) return;
            // Packets are numbered from 1 in their labels.
            const int number = static_cast<int>(s.Index) + 1;
            // The full label is tried first and the short one second; if neither fits, the box
            // stays unlabelled.
            if (!drawLabel(s.X0, s.X1, rowTop, rowFont_.Get(PacketLabel(number, packet)))) {
                drawLabel(s.X0, s.X1, rowTop, rowFont_.Get(PacketShortLabel(number, packet)));
            }
        });
    // Damaged boxes are drawn after the packets, so where the two overlap the grey box is on top.
    if (!showDamaged_) return;
    const std::span<const TDamagedFrame> damaged(lists.Damaged);
    const uint32_t damagedFill = ToRgb32(kDamagedFrameColour);
    // The one label of every damaged box is fetched once, before the walk.
    const LabelFont::Label& damagedLabel = rowFont_.Get(DamagedFrameType());
    WalkRow(damaged, ListAscends(order.Damaged, lists.Damaged), f.Width, f.Position, f.Zoom,
            [&](const RowSpan& s) {
                f.Raster.Rectangle(s.X0, rowTop, s.X1 + 1, rowBottom, f.Ruler, damagedFill);
                if (s.X1 - s.X0 - 1 > 1) drawLabel(s.X0, s.X1, rowTop, damagedLabel);
            });
}

void WaveBitmap::DrawLevels(Frame& f, int top, const TCaptureRecord& slot, SlotOrder& order) {
    const std::span<const int32_t> edges(slot.EdgeTimes);
    // An empty edge list counts as ascending and leaves the memo untouched.
    const bool ascending = edges.empty() ? true
                                         : order.Edges.Get(slot.EdgeTimes, edges.front(), edges.back(),
                                                           [&] { return EdgesAscend(edges); });
    const bool wide = f.Settings.WaveStyle != kWaveStylePlain;
    const int highRow = top + kLevelHighRow, lowRow = top + kLevelLowRow;
    auto plotText = [&](int64_t x, int64_t y) { f.Raster.Plot(x, y, f.Text); };
    WalkLevels(edges, ascending, f.Width, f.Position, f.Zoom, [&](const LevelSpan& s) {
        const IntervalLabel label = IntervalDurationLabel(s.Duration, s.X0, s.X1);
        // Any other label font draws no duration text. Digits5x6 draws the whole digits, then the
        // tenths digit at TenthsX, with one pixel as the decimal point.
        if (label.Font == IntervalLabelFont::Text6x8) {
            DrawText6x8(label.Text, label.X, top + label.Row, plotText);
        } else if (label.Font == IntervalLabelFont::Digits5x6) {
            DrawDigits5x6(label.Text, label.X, top + label.Row, plotText);
            DrawDigits5x6(std::string(1, static_cast<char>('0' + label.TenthsDigit)), label.TenthsX,
                          top + label.Row, plotText);
            f.Raster.Plot(label.PointX, top + label.PointRow, f.Text);
        }
        const bool high = slot.LevelOfInterval(s.Interval) != 0;
        // The edge runs from the other level's row towards this one's.
        if (high) {
            f.Raster.VerticalLine(s.X0, lowRow, highRow, f.Edge);
        } else {
            f.Raster.VerticalLine(s.X0, highRow, lowRow, f.Edge);
        }
        const int row = high ? highRow : lowRow;
        f.Raster.HorizontalLine(s.X0, s.X1, row, f.Wave);
        // Styles other than plain thicken the level line by also drawing the row above it.
        if (wide) f.Raster.HorizontalLine(s.X0, s.X1, row - 1, f.Wave);
    });
}

void WaveBitmap::DrawVbusCurve(Frame& f, int top, const TCaptureRecord& slot) {
    const std::vector<uint16_t>& samples = slot.VbusSamples;
    WalkVbus(slot.VbusCount(), f.Width, f.Position, f.Zoom, [&](int k, int64_t x0, int64_t x1) {
        // Each segment joins sample k to sample k + 1 at their scaled rows.
        f.Raster.Line(x0, top + VbusRow(samples[k]), x1, top + VbusRow(samples[k + 1]), f.Wave);
    });
}

void WaveBitmap::DrawMarkers(Frame& f) {
    const uint32_t colour = ToRgb32(f.Settings.Markers);
    const std::pair<int32_t, const char*> markers[] = {{f.View.MarkerA, "A"}, {f.View.MarkerB, "B"}};
    for (const auto& [tick, letter] : markers) {
        const int64_t x = TickToX(tick, f.Zoom, f.Position);
        // A marker outside the picture is skipped. A visible one gets a dotted line from row 5
        // down to Height - 13, with its letter drawn from Height - 12.
        if (x < 0 || x >= f.Width) continue;
        f.Raster.DottedVerticalLine(x, 5, f.Height - 13, colour);
        WriteCanvasText(f, x - 2, f.Height - 12, letter, f.Settings.Markers);
    }
}

}  // namespace tq
