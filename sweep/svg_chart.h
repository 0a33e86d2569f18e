#pragma once
// A small line and point chart written as inline SVG: axes with round-numbered ticks, series as
// polylines or dots, shaded bands. Coordinates are given in data units.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tq::sweep {

// Escapes text for HTML and SVG (& < > ").
std::string XmlText(std::string_view text);

class SvgChart {
public:
    SvgChart(std::string id, double xMin, double xMax, double yMin, double yMax, std::string xLabel,
             std::string yLabel);

    // dashes: an SVG dash pattern ("4 3"), none for a solid line.
    void Line(const std::vector<std::pair<double, double>>& points, std::string_view colour,
              double width = 1.5, std::string_view title = {}, std::string_view dashes = {});
    void Dot(double x, double y, std::string_view colour, std::string_view title = {}, double radius = 4);
    // A band between two lines over the same x values.
    void Band(const std::vector<double>& xs, const std::vector<double>& low, const std::vector<double>& high,
              std::string_view colour);
    void Legend(std::string_view text, std::string_view colour);

    std::string Svg() const;

    static constexpr int kWidth = 900;
    static constexpr int kHeight = 320;

private:
    double X(double x) const;
    double Y(double y) const;

    std::string Id;
    double XMin, XMax, YMin, YMax;
    std::string XLabel, YLabel;
    std::string Clipped;  // lines and bands
    std::string Marks;    // points
    std::vector<std::pair<std::string, std::string>> Legends;
};

}  // namespace tq::sweep
