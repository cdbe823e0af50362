// The panels of a box: its volumes, the cut list and the OpenSCAD model.
//
// The joinery: top and bottom span the whole outer width and depth; the two sides stand
// between them over the whole outer depth; the front and back baffles sit between the sides
// and between top and bottom. L runs across the front (x), W is the height (z), D the depth (y).

#include "calc/core/panels.h"

#include <cmath>
#include <numbers>

#include "calc/core/report.h"
#include "design/narrow_float.h"
#include "design/number_text.h"

namespace orvanto::calc {

namespace {

constexpr double kCubicCentimetresPerLiter = 1000;

// A volume of the box calculator's lengths cubed, in Vb's unit.
double VolumeOf(double cubicLength, bool english) {
  return english ? cubicLength : cubicLength / kCubicCentimetresPerLiter;
}

// The size as the box calculator shows its fields: the float's 6 digits.
std::string Shown(double value) { return FormatFloat(NarrowToFloat(value)); }

}  // namespace

float InnerVolume(float vb, const PanelRequest& request) {
  if (!request.AddsVolume()) return vb;
  return NarrowToFloat(static_cast<double>(vb) + request.driverVolume * request.drivers +
                       request.bracing);
}

PanelBox BuildPanelBox(bool english, double length, double width, double depth, double thickness) {
  PanelBox box;
  box.thickness = thickness;
  box.innerLength = length;
  box.innerWidth = width;
  box.innerDepth = depth;
  box.outerLength = length + 2 * thickness;
  box.outerWidth = width + 2 * thickness;
  box.outerDepth = depth + 2 * thickness;
  box.innerVolume = VolumeOf(length * width * depth, english);
  box.outerVolume = VolumeOf(box.outerLength * box.outerWidth * box.outerDepth, english);
  box.woodVolume = box.outerVolume - box.innerVolume;
  box.cutList = {{
      {"top and bottom", 2, box.outerLength, box.outerDepth},
      {"side", 2, box.outerDepth, width},
      {"front baffle", 1, length, width},
      {"back baffle", 1, length, width},
  }};
  return box;
}

std::array<PlacedPanel, kPanelCount> PlacePanels(const PanelBox& box) {
  const double t = box.thickness;
  const double l = box.innerLength;
  const double w = box.innerWidth;
  const double d = box.innerDepth;
  const double lo = box.outerLength;
  const double wo = box.outerWidth;
  const double dOut = box.outerDepth;
  return {{
      {"bottom", {0, 0, 0}, {lo, dOut, t}},
      {"top", {0, 0, wo - t}, {lo, dOut, t}},
      {"left side", {0, 0, t}, {t, dOut, w}},
      {"right side", {lo - t, 0, t}, {t, dOut, w}},
      {"front baffle", {t, 0, t}, {l, t, w}},
      {"back baffle", {t, t + d, t}, {l, t, w}},
  }};
}

double CutListVolume(const PanelBox& box, bool english) {
  double cubic = 0;
  for (const Panel& panel : box.cutList) {
    cubic += panel.count * panel.first * panel.second * box.thickness;
  }
  return VolumeOf(cubic, english);
}

std::string CutoutFit(const PanelBox& box, std::string_view lengthUnit) {
  if (!box.cutout) return "";
  const unsigned drivers = box.drivers;
  const double diameter = *box.cutout;
  const double spacing = box.innerWidth / drivers;
  // Each hole keeps some wood around it: a hole as wide as the baffle would cut it in two.
  if (diameter < box.innerLength && diameter < spacing) return "";
  std::string unit = " ";  // appended rather than added, which GCC 12 warns of wrongly at -O2
  unit += lengthUnit;
  return std::to_string(drivers) + (drivers == 1 ? " cut-out" : " cut-outs") + " of " +
         Shown(diameter) + unit + (drivers == 1 ? " does" : " do") +
         " not fit in one column on the front baffle, " + Shown(box.innerLength) + unit +
         " across and " + Shown(box.innerWidth) + unit + " high";
}

double CutoutVolume(const PanelBox& box, bool english) {
  if (!box.cutout) return 0;
  const double r = *box.cutout / 2;
  // A regular polygon of n sides around a circle of radius r: n r^2 sin(2 pi / n) / 2.
  const double area = kCutoutSides * r * r * std::sin(2 * std::numbers::pi / kCutoutSides) / 2;
  return VolumeOf(box.drivers * area * box.thickness, english);
}

std::string_view LengthUnitName(UnitSystem units) {
  return units == UnitSystem::kEnglish ? "in" : "cm";
}

std::string CutListCsv(const PanelBox& box, UnitSystem units) {
  const std::string unit(LengthUnitName(units));
  std::string out = "panel,count,first_" + unit + ",second_" + unit + ",thickness_" + unit + "\n";
  for (const Panel& panel : box.cutList) {
    out.append(panel.name).push_back(',');
    out.append(std::to_string(panel.count)).push_back(',');
    out.append(ShortestText(panel.first)).push_back(',');
    out.append(ShortestText(panel.second)).push_back(',');
    out.append(ShortestText(box.thickness)).push_back('\n');
  }
  return out;
}

std::string ScadModel(const PanelBox& box, UnitSystem units) {
  const bool english = units == UnitSystem::kEnglish;
  const auto vector = [](const std::array<double, 3>& v) {
    // Appended in turn: GCC 12 warns wrongly of an overflow in "[" + a temporary string at -O2.
    std::string text = "[";
    text.append(ShortestText(v[0])).append(", ").append(ShortestText(v[1])).append(", ");
    text.append(ShortestText(v[2])).push_back(']');
    return text;
  };
  std::string out = "// A closed box of orvanto-calc, its panels as assembled.\n";
  out +=
      english ? "// Units: inches (1 unit = 1 in).\n" : "// Units: centimetres (1 unit = 1 cm).\n";
  out += "// x runs across the front (L), y from the front backwards (D), z upwards (W).\n";
  out += "// Inner " + Shown(box.innerLength) + " x " + Shown(box.innerWidth) + " x " +
         Shown(box.innerDepth) + ", outer " + Shown(box.outerLength) + " x " +
         Shown(box.outerWidth) + " x " + Shown(box.outerDepth) + ", panels " +
         Shown(box.thickness) + " thick.\n";
  out += "difference() {\n  union() {\n";
  for (const PlacedPanel& panel : PlacePanels(box)) {
    out += "    translate(" + vector(panel.at) + ") cube(" + vector(panel.size) + ");  // " +
           std::string(panel.name) + "\n";
  }
  out += "  }\n";
  if (const auto& cutout = box.cutout) {
    // Each cylinder reaches half a thickness beyond the baffle's faces, so that no film of
    // wood is left; behind the baffle there is only air.
    const double t = box.thickness;
    const double spacing = box.innerWidth / box.drivers;
    for (unsigned i = 0; i < box.drivers; ++i) {
      const std::array<double, 3> centre{t + box.innerLength / 2, -t / 2, t + spacing * (i + 0.5)};
      out += "  translate(" + vector(centre) +
             ") rotate([-90, 0, 0]) cylinder(h = " + ShortestText(2 * t) +
             ", d = " + ShortestText(*cutout) + ", $fn = " + std::to_string(kCutoutSides) +
             ");  // driver " + std::to_string(i + 1) + "\n";
    }
  }
  out += "}\n";
  return out;
}

}  // namespace orvanto::calc
