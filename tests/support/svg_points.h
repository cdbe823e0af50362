#pragma once
// A chart's SVG read back as a reader's script would: the mapping stated on the svg element and
// each curve's points from its path's absolute M and L commands. With pugixml, which also
// decides whether the text is well-formed XML.

#include <pugixml.hpp>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace orvanto::test {

struct SvgPoint {
  double x = 0, y = 0;
  bool move = false;  // an M: the first point or one after a gap
};

struct SvgCurve {
  std::string cls;  // "curve" or "phase"
  int design = -1;
  std::vector<SvgPoint> points;
  std::string d;  // as written
};

struct SvgChartRead {
  std::string error;  // "" when the text is well-formed and has the mapping
  double xMin = 0, xMax = 0, yMin = 0, yMax = 0, y2Min = 0, y2Max = 0;
  double left = 0, top = 0, width = 0, height = 0;
  std::vector<SvgCurve> curves;
  std::vector<std::string> texts;  // each text element's text, in order
  std::string title, desc;

  // Where the mapping puts (f, v), on the first axis or on the second.
  double X(double f) const { return left + width * std::log10(f / xMin) / std::log10(xMax / xMin); }
  double Y(double v, bool second = false) const {
    const double top2 = second ? y2Max : yMax, bottom = second ? y2Min : yMin;
    return top + height * (top2 - v) / (top2 - bottom);
  }
};

// Parses a path's d: "M x,y L x,y ..." and nothing else; a stray command is an error.
inline bool ReadPath(const std::string& d, std::vector<SvgPoint>& points) {
  std::istringstream in(d);
  for (std::string command, pair; in >> command;) {
    if ((command != "M" && command != "L") || !(in >> pair)) return false;
    const std::size_t comma = pair.find(',');
    if (comma == std::string::npos) return false;
    char* end = nullptr;
    const double x = std::strtod(pair.c_str(), &end);
    if (end != pair.c_str() + comma) return false;
    const double y = std::strtod(pair.c_str() + comma + 1, &end);
    if (*end != '\0' || !std::isfinite(x) || !std::isfinite(y)) return false;
    if (points.empty() && command != "M") return false;
    points.push_back({x, y, command == "M"});
  }
  return true;
}

inline SvgChartRead ReadSvgChart(const std::string& svg) {
  SvgChartRead read;
  pugi::xml_document document;
  const pugi::xml_parse_result parsed = document.load_string(svg.c_str());
  if (!parsed) {
    read.error = std::string("not well-formed: ") + parsed.description() + " at " +
                 std::to_string(parsed.offset);
    return read;
  }
  const pugi::xml_node root = document.child("svg");
  if (!root) {
    read.error = "no svg element";
    return read;
  }
  read.xMin = root.attribute("data-x-min").as_double();
  read.xMax = root.attribute("data-x-max").as_double();
  read.yMin = root.attribute("data-y-min").as_double();
  read.yMax = root.attribute("data-y-max").as_double();
  read.y2Min = root.attribute("data-y2-min").as_double();
  read.y2Max = root.attribute("data-y2-max").as_double();
  std::istringstream plot(root.attribute("data-plot").as_string());
  if (!(plot >> read.left >> read.top >> read.width >> read.height) || read.xMin <= 0 ||
      read.yMax <= read.yMin) {
    read.error = "no mapping on the svg element";
    return read;
  }
  read.title = root.child("title").text().as_string();
  read.desc = root.child("desc").text().as_string();
  for (const pugi::xpath_node& node : document.select_nodes("//path[@class]")) {
    const pugi::xml_node path = node.node();
    SvgCurve curve{path.attribute("class").as_string(),
                   path.attribute("data-design").as_int(-1),
                   {},
                   path.attribute("d").as_string()};
    if (!ReadPath(curve.d, curve.points)) {
      read.error = "a path with other commands: " + curve.d.substr(0, 80);
      return read;
    }
    read.curves.push_back(std::move(curve));
  }
  for (const pugi::xpath_node& node : document.select_nodes("//text")) {
    read.texts.push_back(node.node().text().as_string());
  }
  return read;
}

}  // namespace orvanto::test
