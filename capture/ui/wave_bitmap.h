#pragma once
// WaveBitmap: the off-screen picture of the waveform view, always as large as the paint box. It
// paints the ten bands (band 0 at the bottom) with their ruler and VBUS scale, decode rows, levels
// with interval labels and VBUS curve, and the measurement lines, by the geometry of
// capture/waveform_geometry.h.
#include <QFont>
#include <QImage>
#include <QSize>
#include <QStaticText>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "capture/capture_slots.h"
#include "capture/waveform_geometry.h"
#include "capture/waveform_settings.h"

class QPainter;

namespace tq {

class WaveRaster;

// Where the view stands: zoom item, scroll position (pixels of content), mode and markers.
struct WaveViewState {
    int ZoomItem = kDefaultZoomItem;
    int64_t Position = 0;
    bool MeasureMode = false;  // tbTest down: the markers are drawn
    int32_t MarkerA = kMarkerStartTick;
    int32_t MarkerB = kMarkerStartTick;
};

// The fonts of the picture: "隶书" -12 for the ruler and scale labels and the letters A and B,
// "Cambria" 8 and 9 points (11 and 12 pixels at 96 dpi) for the decode rows 1 and 2 to 5.
QFont WaveCanvasFont();
QFont BitRowFont();
QFont LabelRowFont();

// Texts of one font with their widths, kept between renders (the decode rows repeat few texts).
class LabelFont {
public:
    explicit LabelFont(QFont font);
    struct Label {
        QStaticText Text;
        int Width = 0;  // advance in pixels
    };
    const Label& Get(const std::string& utf8);
    const QFont& Font() const { return font_; }

private:
    QFont font_;
    std::unordered_map<std::string, Label> labels_;
};

// Whether a list's times ascend, remembered while the list stays the same one: the slots replace
// their vectors whenever a capture comes, moves or goes, so the data, the size and the times of the
// first and last items tell a list apart. A render then checks a list only once.
class AscendingMemo {
public:
    template <class Vector, class Check>
    bool Get(const Vector& v, int64_t firstTick, int64_t lastTick, Check&& check) {
        if (v.data() != data_ || v.size() != size_ || firstTick != first_ || lastTick != last_) {
            data_ = v.data();
            size_ = v.size();
            first_ = firstTick;
            last_ = lastTick;
            ascends_ = check();
        }
        return ascends_;
    }

private:
    const void* data_ = nullptr;
    size_t size_ = 0;
    int64_t first_ = 0, last_ = 0;
    bool ascends_ = false;
};

class WaveBitmap {
public:
    WaveBitmap();
    ~WaveBitmap();

    // The picture is repainted whole by the next Render.
    void Resize(QSize size);
    QSize Size() const { return image_.size(); }
    const QImage& Image() const { return image_; }

    // Packets of one capture that get a thin red mark along the bottom of their box (errors the
    // protocol checker found); packets is that capture's list, indices ascend. Empty: no marks.
    void SetPacketMarks(const std::vector<TPdPacket>& packets, std::vector<int> indices);

    // Damaged frames (a transmission that broke off after its SOP) get a grey box of their own in
    // the packet row; off unless the user asks to see them.
    void SetShowDamagedFrames(bool show) { showDamaged_ = show; }

    // RenderWaveform: the whole picture.
    void Render(const CaptureSlots& captureSlots, const WaveViewState& view,
                const WaveDisplaySettings& settings);

private:
    struct Frame;
    struct SlotOrder {
        AscendingMemo Edges, Bits, Symbols, Words, Notes, Packets, Damaged;
    };
    void DrawBand(Frame& f, int top, const TCaptureRecord& slot, SlotOrder& order);
    void DrawRuler(Frame& f, int top);
    void DrawVbusScale(Frame& f, int top);
    void DrawDecodeRows(Frame& f, int top, const TCaptureRecord& slot, SlotOrder& order);
    void DrawLevels(Frame& f, int top, const TCaptureRecord& slot, SlotOrder& order);
    void DrawVbusCurve(Frame& f, int top, const TCaptureRecord& slot);
    void DrawMarkers(Frame& f);
    void WriteCanvasText(Frame& f, int64_t x, int64_t y, const std::string& text, TColour colour);

    // The marked capture is told by its packet list's storage, which moves with the capture when the
    // slots roll.
    struct PacketMarks {
        const void* Data = nullptr;
        size_t Count = 0;
        std::vector<int> Indices;
        bool Of(const std::vector<TPdPacket>& packets) const {
            return !Indices.empty() && packets.data() == Data && packets.size() == Count;
        }
    };
    PacketMarks marks_;
    bool showDamaged_ = false;
    std::array<SlotOrder, kSlotCount> order_;
    QImage image_;
    QFont canvasFont_;   // ruler and scale labels, the letters A and B
    int canvasAscent_;   // text is placed by its top row; the painter wants the baseline
    LabelFont bitFont_;  // row 1
    LabelFont rowFont_;  // rows 2 to 5
};

}  // namespace tq
