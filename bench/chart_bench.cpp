// Times one full paint of the response chart (a calculated record of the defaults, in each
// display mode) and of the box sketch onto an image of the window's client size, with a fresh
// drawing context per paint as the windows make one. Prints the median and the fastest time per
// paint; it never fails on time.

#include <QApplication>
#include <QColor>
#include <QImage>
#include <cstdlib>
#include <ratio>

#include "bench/measure.h"
#include "chart/box_sketch.h"
#include "chart/response_chart.h"
#include "design/calculation.h"
#include "design/design_record.h"

namespace {

template <typename Paint>
void Time(const char* what, int paintsPerBatch, Paint paint) {
  orvanto::bench::Print(what, orvanto::bench::Measure<std::milli>(31, paintsPerBatch, paint), "ms");
}

}  // namespace

int main(int argc, char** argv) {
  // Fonts need a GUI application; no display is needed.
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);

  QImage client(800, 560, QImage::Format_RGB32);
  client.fill(QColor(240, 240, 240));

  orvanto::DesignRecord record;
  record.SetDefaults();
  orvanto::RunCalculation(record);
  const auto chart = [&](const char* what, int showOutput, int showPower, int calculated) {
    orvanto::DesignRecord shown = record;
    shown.m_bShowOutput = showOutput;
    shown.m_bShowPower = showPower;
    shown.m_bCalculated = calculated;
    Time(what, 20, [&](int) {
      orvanto::CDC dc(&client);
      orvanto::DrawResponseChart(dc, shown);
    });
  };

  chart("Chart, output response (1 curve)", 1, 0, 1);
  chart("Chart, power response (2 curves, legend)", 0, 1, 1);
  chart("Chart, both (3 curves, legend)", 1, 1, 1);
  chart("Chart before the first calculation", 1, 0, 0);

  QImage boxClient(600, 320, QImage::Format_RGB32);
  boxClient.fill(QColor(240, 240, 240));
  Time("Box sketch", 100, [&](int) {
    orvanto::CDC dc(&boxClient);
    orvanto::DrawBoxSketch(dc);
  });
  return 0;
}
