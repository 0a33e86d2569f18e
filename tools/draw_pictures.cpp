// tq740-draw OUT.cpp VERSION: draws the program's two pictures (the About picture,
// 489 x 458, and the side strip of the popup menus, 20 x 498) as 24-bit bitmap files, packs each
// into a container and writes them as a C++ source of two byte arrays.
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "app/language.h"
#include "misc/lzhuf_pack.h"

namespace {

constexpr QColor kDeep(0x10, 0x1C, 0x2E);
constexpr QColor kSteel(0x24, 0x3B, 0x5A);
constexpr QColor kAccent(0x00, 0xC8, 0xB4);
constexpr QColor kSignal(0xFF, 0xC8, 0x3C);
constexpr QColor kText(0xEC, 0xF0, 0xF4);
constexpr QColor kMuted(0x9A, 0xAB, 0xBE);

QFont Face(int pixels, bool bold, const char* family = "DejaVu Sans") {
    QFont f(QString::fromLatin1(family));
    f.setPixelSize(pixels);
    f.setBold(bold);
    f.setStyleHint(QFont::SansSerif);
    return f;
}

// A BMC-like trace: transitions at every cell edge, one more in the middle of each 1.
void DrawTrace(QPainter& p, QRectF area, const char* bits) {
    QPainterPath path;
    const int n = static_cast<int>(std::strlen(bits));
    const double cell = area.width() / n;
    bool high = false;
    auto y = [&](bool h) { return h ? area.top() : area.bottom(); };
    path.moveTo(area.left(), y(high));
    for (int i = 0; i < n; ++i) {
        double x = area.left() + i * cell;
        high = !high;
        path.lineTo(x, y(!high));
        path.lineTo(x, y(high));
        if (bits[i] == '1') {
            path.lineTo(x + cell / 2, y(high));
            high = !high;
            path.lineTo(x + cell / 2, y(high));
        }
        path.lineTo(x + cell, y(high));
    }
    p.drawPath(path);
}

// The outline of a Type-C receptacle: a rounded slot with a tongue of contacts.
void DrawReceptacle(QPainter& p, QPointF centre, double width) {
    const double height = width * 0.36;
    QRectF shell(centre.x() - width / 2, centre.y() - height / 2, width, height);
    p.setPen(QPen(kAccent, 3));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(shell, height / 2, height / 2);
    QRectF tongue = shell.adjusted(width * 0.18, height * 0.36, -width * 0.18, -height * 0.36);
    p.setBrush(kAccent);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(tongue, 2, 2);
}

QImage AboutPicture(const QString& version, const QString& date) {
    QImage image(489, 458, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient back(0, 0, 0, image.height());
    back.setColorAt(0, kSteel);
    back.setColorAt(1, kDeep);
    p.fillRect(image.rect(), back);

    // Head: the product name beside the receptacle, the trace beneath.
    DrawReceptacle(p, QPointF(74, 72), 84);
    p.setPen(kText);
    p.setFont(Face(58, true));
    p.drawText(QRect(130, 28, 340, 72), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("TQ-740"));
    p.setPen(kMuted);
    p.setFont(Face(17, false));
    p.drawText(QRect(132, 98, 340, 24), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("USB Type-C / USB PD Tester"));
    p.setPen(QPen(kSignal, 2));
    p.setBrush(Qt::NoBrush);
    DrawTrace(p, QRectF(32, 140, 425, 26), "0110100111010010110");

    // Contact rows, at the places the About window makes clickable.
    struct Row {
        int Top;
        int Bottom;
        const char* Label;
        const char* Text;
    };
    const Row rows[] = {{200, 230, "Chat", "Instant message"},
                        {232, 262, "Mail", "Write to us"},
                        {288, 317, "Shop", "Accessories and spares"},
                        {318, 345, "Web", "Downloads and manuals"}};
    for (const Row& row : rows) {
        QRect label(40, row.Top + 3, 88, row.Bottom - row.Top - 5);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(kAccent.red(), kAccent.green(), kAccent.blue(), 60));
        p.drawRoundedRect(label, 6, 6);
        p.setPen(kAccent);
        p.setFont(Face(14, true));
        p.drawText(label, Qt::AlignCenter, QString::fromLatin1(row.Label));
        p.setPen(kText);
        p.setFont(Face(16, false));
        p.drawText(QRect(146, row.Top, 320, row.Bottom - row.Top + 1), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromLatin1(row.Text));
    }

    // Foot: version and build date.
    p.setPen(QPen(kSteel.lighter(150), 1));
    p.drawLine(32, 372, 457, 372);
    p.setPen(kMuted);
    p.setFont(Face(15, false));
    p.drawText(QRect(32, 384, 425, 24), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Version ") + version);
    p.drawText(QRect(32, 384, 425, 24), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Built ") + date);
    p.setFont(Face(12, false));
    p.drawText(QRect(32, 416, 425, 20), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Companion program for the TQ-740 tester"));
    return image;
}

QImage MenuStripPicture(const QString& version) {
    QImage image(20, 498, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient back(0, image.height(), 0, 0);
    back.setColorAt(0, kDeep);
    back.setColorAt(1, kSteel);
    p.fillRect(image.rect(), back);
    p.fillRect(QRect(17, 0, 3, image.height()), kAccent);
    // Reads bottom to top, as side strips of menus do.
    p.translate(14, image.height() - 8);
    p.rotate(-90);
    p.setPen(kText);
    p.setFont(Face(13, true));
    p.drawText(0, 0, QStringLiteral("TQ-740"));
    p.setPen(kMuted);
    p.setFont(Face(11, false));
    p.drawText(64, 0, QStringLiteral("v") + version);
    return image;
}

void PutLe(std::vector<uint8_t>& b, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A bottom-up 24-bit bitmap file with a 40-byte info header.
std::vector<uint8_t> BitmapFile(const QImage& image) {
    const uint32_t row = (static_cast<uint32_t>(image.width()) * 3 + 3) & ~3u;
    const uint32_t pixels = row * static_cast<uint32_t>(image.height());
    std::vector<uint8_t> b;
    b.push_back('B');
    b.push_back('M');
    PutLe(b, 54 + pixels, 4);
    PutLe(b, 0, 4);
    PutLe(b, 54, 4);
    PutLe(b, 40, 4);
    PutLe(b, static_cast<uint32_t>(image.width()), 4);
    PutLe(b, static_cast<uint32_t>(image.height()), 4);
    PutLe(b, 1, 2);
    PutLe(b, 24, 2);
    PutLe(b, 0, 4);
    PutLe(b, pixels, 4);
    PutLe(b, 2835, 4);
    PutLe(b, 2835, 4);
    PutLe(b, 0, 4);
    PutLe(b, 0, 4);
    for (int y = image.height() - 1; y >= 0; --y) {
        const size_t start = b.size();
        for (int x = 0; x < image.width(); ++x) {
            QRgb c = image.pixel(x, y);
            b.push_back(static_cast<uint8_t>(qBlue(c)));
            b.push_back(static_cast<uint8_t>(qGreen(c)));
            b.push_back(static_cast<uint8_t>(qRed(c)));
        }
        b.resize(start + row, 0);
    }
    return b;
}

void WriteArray(std::FILE* out, const char* name, const std::vector<uint8_t>& bytes) {
    std::fprintf(out, "const uint8_t %s[%zu] = {", name, bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) std::fprintf(out, "%s%u,", i % 24 ? "" : "\n", bytes[i]);
    std::fprintf(out, "\n};\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: tq740-draw OUT.cpp VERSION\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString version = QString::fromLocal8Bit(argv[2]);
    const QString date = QString::fromStdString(tq::BuildDateText(tq::ProgramBuildDate()));
    std::vector<uint8_t> about = tq::LzhufPack(BitmapFile(AboutPicture(version, date)));
    std::vector<uint8_t> strip = tq::LzhufPack(BitmapFile(MenuStripPicture(version)));

    const std::string path = argv[1];
    const std::string temporary = path + ".part";
    std::FILE* out = std::fopen(temporary.c_str(), "w");
    if (!out) {
        std::fprintf(stderr, "tq740-draw: cannot write %s\n", temporary.c_str());
        return 1;
    }
    std::fprintf(out, "// Made by tq740-draw; do not edit.\n#include \"misc/ui/packed_pictures.h\"\n\n");
    std::fprintf(out, "namespace tq {\nnamespace {\n");
    WriteArray(out, "kAbout", about);
    WriteArray(out, "kStrip", strip);
    std::fprintf(out, "}  // namespace\n\n");
    std::fprintf(out, "std::span<const uint8_t> AboutPictureContainer() { return kAbout; }\n");
    std::fprintf(out, "std::span<const uint8_t> MenuStripPictureContainer() { return kStrip; }\n");
    std::fprintf(out, "}  // namespace tq\n");
    const bool written = std::fclose(out) == 0;
    if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::fprintf(stderr, "tq740-draw: cannot write %s\n", path.c_str());
        return 1;
    }
    return 0;
}
