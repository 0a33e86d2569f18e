// render FILE OUT.png [--zoom ITEM] [--from MS] [--width W]: the capture's band as the program's
// waveform view draws it, without a window (Qt's offscreen platform).
#include <QBuffer>
#include <QGuiApplication>
#include <QImage>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "capture/ui/band_picture.h"
#include "cli/commands.h"
#include "cli/open_capture.h"
#include "files/capture_file.h"

namespace tq::cli {

namespace {

// Parses the whole string as a decimal long. Empty text, trailing characters ("12ms"), a leading
// '+' or a value out of range give nullopt.
std::optional<long> Number(const std::string& text) {
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

int Usage() {
    std::fprintf(stderr, "usage: tq740-cli render FILE OUT.png [--zoom ITEM] [--from MS] [--width W]\n");
    return 2;
}

}  // namespace

// Options may come anywhere among the arguments; every argument that does not start with '-' is
// collected as a file name.
int RunRender(const Args& args) {
    std::vector<std::string> files;
    BandPictureOptions options;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A value option given as the last argument falls through to the next branch and is a
        // usage error.
        if ((a == "--zoom" || a == "--from" || a == "--width") && i + 1 < args.size()) {
            const std::optional<long> value = Number(args[++i]);
            if (!value) {
                std::fprintf(stderr, "tq740-cli: %s %s: not a whole number\n", a.c_str(), args[i].c_str());
                return 2;
            }
            if (a == "--zoom" && (*value < 0 || *value >= kZoomItemCount)) {
                std::fprintf(stderr, "tq740-cli: --zoom %ld: the zoom items are 0 to %d\n", *value,
                             kZoomItemCount - 1);
                return 2;
            }
            if (a == "--from" && (*value < 0 || *value > 100000)) {
                std::fprintf(stderr, "tq740-cli: --from %ld: a time from 0 to 100000 ms\n", *value);
                return 2;
            }
            if (a == "--width" && (*value < 1 || *value > 20000)) {
                std::fprintf(stderr, "tq740-cli: --width %ld: a width from 1 to 20000 pixels\n", *value);
                return 2;
            }
            if (a == "--zoom") options.ZoomItem = static_cast<int>(*value);
            if (a == "--from") options.FromMs = *value;
            if (a == "--width") options.Width = static_cast<int>(*value);
        } else if (!a.empty() && a[0] == '-') {
            return Usage();
        } else {
            files.push_back(a);
        }
    }
    // The two file names must be, in order, the capture file and the PNG to write.
    if (files.size() != 2) return Usage();
    OutputFiles outputs({files[0]});
    // The PNG output is registered before the capture is read, so an unusable output name fails
    // before any reading or drawing.
    if (!outputs.Add(files[1], "png")) return OutputFailure(outputs);

    const CaptureReadResult read = ReadCaptureFile(files[0]);
    if (read.Status != CaptureReadStatus::Ok) {
        std::fputs(CaptureReadProblem(files[0], read).c_str(), stderr);
        return 1;
    }
    // Text is drawn with the fonts of the window: a GUI application, on no screen.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Qt requires argc and argv to stay valid while the application object lives; both are locals
    // of this scope. name is a writable array because argv holds char*.
    int argc = 1;
    char name[] = "tq740-cli";
    char* argv[] = {name, nullptr};
    // The application object must exist before RenderBandPicture draws any text.
    QGuiApplication app(argc, argv);
    const QImage picture = RenderBandPicture(read.Capture, options);
    // A null image is taken to mean the capture held nothing to draw.
    if (picture.isNull()) {
        std::fprintf(stderr, "tq740-cli: %s: the capture holds nothing to draw\n", files[0].c_str());
        return 1;
    }
    // The PNG is encoded into memory first, so a failed encode writes nothing to the output file.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "PNG")) {
        std::fprintf(stderr, "tq740-cli: %s: the picture cannot be made\n", files[1].c_str());
        return 1;
    }
    // The encoded PNG goes to output 0, the one name registered with Add.
    return CommitOutputs(outputs, {png.toStdString()});
}

}  // namespace tq::cli
