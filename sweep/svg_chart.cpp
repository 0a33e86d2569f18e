/*
 * Builds an SVG chart as text in data units. Line and Band append to one string of clipped
 * elements, Dot appends to a string of points, and Legend stores name and colour pairs. Svg then
 * assembles the frame, the grid and tick labels, the axis labels, the clipped group, the points
 * and the legend, in that order. Points therefore always cover lines and bands, and within each
 * string later calls draw over earlier ones. X and Y map data values to pixels inside the plot
 * rectangle that the four margins leave.
 */
#include "sweep/svg_chart.h"

#include <algorithm>
#include <cmath>

#include "sweep/decimal_text.h"

namespace tq::sweep {
namespace {

// The legend stands right of the plot, where it hides no data.
constexpr double kLeft = 64, kRight = 190, kTop = 14, kBottom = 44;

// Every pixel coordinate and stroke width is written with one decimal.
std::string Num(double v) {
    return DecimalText(v, 1);
}

// A tick step of 1, 2 or 5 times a power of ten giving about six ticks.
double TickStep(double span) {
    // Worked example: a span of 20 gives raw 3.33 and power 1. 3.33 exceeds 1 and 2 but not 5, so
    // the step is 5 and the axis gets ticks at 0, 5, 10, 15 and 20. The constructor keeps the span
    // positive, so log10 always gets a positive argument.
    const double raw = span / 6;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0})
        if (raw <= m * power) return m * power;
    return 10 * power;
}

std::string TickText(double v, double step) {
    // Ticks of steps below 1 keep one decimal and others none. A value left within a thousandth of
    // a step of zero by repeated floating-point addition is printed as 0.
    if (std::abs(v) < step / 1000) v = 0;  // no "-0"
    return DecimalText(v, step < 1 ? 1 : 0);
}

}  // namespace

// Replaces each of the four characters with its entity, one character at a time, and passes every
// other character, including the apostrophe, unchanged. The result fits element text and
// double-quoted attributes.
std::string XmlText(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// An empty or reversed range on either axis becomes one unit wide above its minimum. This way X, Y
// and TickStep never divide by zero or take the logarithm of a span that is not positive.
SvgChart::SvgChart(std::string id, double xMin, double xMax, double yMin, double yMax, std::string xLabel,
                   std::string yLabel)
    : Id(std::move(id)),
      XMin(xMin),
      XMax(xMax > xMin ? xMax : xMin + 1),
      YMin(yMin),
      YMax(yMax > yMin ? yMax : yMin + 1),
      XLabel(std::move(xLabel)),
      YLabel(std::move(yLabel)) {}

double SvgChart::X(double x) const {
    // Linear map: XMin lands on kLeft (64 px) and XMax on kWidth - kRight (710 px).
    return kLeft + (x - XMin) / (XMax - XMin) * (kWidth - kLeft - kRight);
}

double SvgChart::Y(double y) const {
    // SVG's y grows downward, so YMax maps to kTop (14 px) and YMin to kHeight - kBottom (276 px).
    return kTop + (YMax - y) / (YMax - YMin) * (kHeight - kTop - kBottom);
}

void SvgChart::Line(const std::vector<std::pair<double, double>>& points, std::string_view colour,
                    double width, std::string_view title, std::string_view dashes) {
    // An empty series draws nothing; otherwise the points are joined in the order given.
    if (points.empty()) return;
    std::string coordinates;
    for (const auto& [x, y] : points) coordinates += Num(X(x)) + "," + Num(Y(y)) + " ";
    Clipped += "<polyline class=\"series\" fill=\"none\" stroke=\"" + std::string(colour) +
               "\" stroke-width=\"" + Num(width) + "\"";
    if (!dashes.empty()) Clipped += " stroke-dasharray=\"" + std::string(dashes) + "\"";
    Clipped += " points=\"" + coordinates + "\">";
    if (!title.empty()) Clipped += "<title>" + XmlText(title) + "</title>";
    Clipped += "</polyline>\n";
}

void SvgChart::Dot(double x, double y, std::string_view colour, std::string_view title, double radius) {
    // Only y is clamped, so a point outside the y range sits on the top or bottom edge. x is not
    // clamped.
    Marks += "<circle class=\"point\" cx=\"" + Num(X(x)) + "\" cy=\"" + Num(Y(std::clamp(y, YMin, YMax))) +
             "\" r=\"" + Num(radius) + "\" fill=\"" + std::string(colour) + "\">";
    if (!title.empty()) Marks += "<title>" + XmlText(title) + "</title>";
    Marks += "</circle>\n";
}

void SvgChart::Band(const std::vector<double>& xs, const std::vector<double>& low,
                    const std::vector<double>& high, std::string_view colour) {
    if (xs.empty()) return;
    std::string coordinates;
    // The outline runs along high from left to right, then back along low from right to left,
    // closing a single polygon. low and high must hold at least as many values as xs.
    for (size_t i = 0; i < xs.size(); ++i) coordinates += Num(X(xs[i])) + "," + Num(Y(high[i])) + " ";
    for (size_t i = xs.size(); i-- > 0;) coordinates += Num(X(xs[i])) + "," + Num(Y(low[i])) + " ";
    Clipped += "<polygon class=\"band\" fill=\"" + std::string(colour) +
               "\" fill-opacity=\"0.18\" stroke=\"none\" points=\"" + coordinates + "\"/>\n";
}

void SvgChart::Legend(std::string_view text, std::string_view colour) {
    Legends.emplace_back(std::string(text), std::string(colour));
}

std::string SvgChart::Svg() const {
    // Id names the svg element and, with "-area" added, its clip path. Charts on the same page
    // need distinct ids so that each group refers to its own clip.
    std::string svg = "<svg id=\"" + Id + "\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                      std::to_string(kWidth) + "\" height=\"" + std::to_string(kHeight) +
                      "\" viewBox=\"0 0 " + std::to_string(kWidth) + " " + std::to_string(kHeight) +
                      "\" font-family=\"sans-serif\" font-size=\"11\">\n";
    svg += "<rect x=\"" + Num(kLeft) + "\" y=\"" + Num(kTop) + "\" width=\"" + Num(kWidth - kLeft - kRight) +
           "\" height=\"" + Num(kHeight - kTop - kBottom) + "\" fill=\"#fbfbfd\" stroke=\"#888\"/>\n";
    const double xStep = TickStep(XMax - XMin);
    // The first tick is the lowest multiple of the step at or above the minimum. The 1e-9 slack
    // keeps the last tick when the accumulated steps land a hair above the maximum.
    for (double x = std::ceil(XMin / xStep) * xStep; x <= XMax + 1e-9; x += xStep) {
        svg += "<line x1=\"" + Num(X(x)) + "\" y1=\"" + Num(kTop) + "\" x2=\"" + Num(X(x)) + "\" y2=\"" +
               Num(kHeight - kBottom) + "\" stroke=\"#e2e2e8\"/><text x=\"" + Num(X(x)) + "\" y=\"" +
               Num(kHeight - kBottom + 14) + "\" text-anchor=\"middle\">" + TickText(x, xStep) + "</text>\n";
    }
    const double yStep = TickStep(YMax - YMin);
    for (double y = std::ceil(YMin / yStep) * yStep; y <= YMax + 1e-9; y += yStep) {
        svg += "<line x1=\"" + Num(kLeft) + "\" y1=\"" + Num(Y(y)) + "\" x2=\"" + Num(kWidth - kRight) +
               "\" y2=\"" + Num(Y(y)) + "\" stroke=\"#e2e2e8\"/><text x=\"" + Num(kLeft - 6) + "\" y=\"" +
               Num(Y(y) + 4) + "\" text-anchor=\"end\">" + TickText(y, yStep) + "</text>\n";
    }
    svg += "<text x=\"" + Num((kLeft + kWidth - kRight) / 2) + "\" y=\"" + Num(kHeight - 8) +
           "\" text-anchor=\"middle\">" + XmlText(XLabel) + "</text>\n";
    // The y label is centred on the plot's height and turned to read upward, 14 px from the left
    // edge.
    svg += "<text transform=\"translate(14," + Num((kTop + kHeight - kBottom) / 2) +
           ") rotate(-90)\" text-anchor=\"middle\">" + XmlText(YLabel) + "</text>\n";
    // Lines and bands are cut at the plot's edges; points outside it sit on the edge.
    svg += "<defs><clipPath id=\"" + Id + "-area\"><rect x=\"" + Num(kLeft) + "\" y=\"" + Num(kTop) +
           "\" width=\"" + Num(kWidth - kLeft - kRight) + "\" height=\"" + Num(kHeight - kTop - kBottom) +
           "\"/></clipPath></defs>\n<g clip-path=\"url(#" + Id + "-area)\">\n" + Clipped + "</g>\n" + Marks;
    // Legend entries stack 15 px apart in the right margin, starting 28 px down. Entries past
    // about the twentieth fall below the 320-pixel image.
    double legendY = kTop + 14;
    for (const auto& [text, colour] : Legends) {
        svg += "<rect x=\"" + Num(kWidth - kRight + 14) + "\" y=\"" + Num(legendY - 9) +
               "\" width=\"10\" height=\"10\" fill=\"" + colour + "\"/><text x=\"" +
               Num(kWidth - kRight + 29) + "\" y=\"" + Num(legendY) + "\">" + XmlText(text) + "</text>\n";
        legendY += 15;
    }
    svg += "</svg>\n";
    return svg;
}

}  // namespace tq::sweep
