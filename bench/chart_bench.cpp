// Times one full paint of the response chart (a calculated record of the defaults, in each
// display mode) and of the box sketch onto an image of the window's client size, with a fresh
// drawing context per paint as the windows make one. Prints the median and the fastest time per
// paint; it never fails on time.

#include <QApplication>
#include <QColor>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "chart/box_sketch.h"
#include "chart/response_chart.h"
#include "design/calculation.h"
#include "design/design_record.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Figures {
  double medianMs;
  double minMs;
};

template <typename Paint>
Figures Measure(int batches, int paintsPerBatch, Paint paint) {
  std::vector<double> perPaintMs;
  perPaintMs.reserve(static_cast<std::size_t>(batches));
  for (int b = 0; b < batches; ++b) {
    const auto start = Clock::now();
    for (int i = 0; i < paintsPerBatch; ++i) paint();
    const std::chrono::duration<double, std::milli> elapsed = Clock::now() - start;
    perPaintMs.push_back(elapsed.count() / paintsPerBatch);
  }
  std::sort(perPaintMs.begin(), perPaintMs.end());
  return Figures{perPaintMs[perPaintMs.size() / 2], perPaintMs.front()};
}

void Print(const char* what, const Figures& f) {
  std::printf("%-44s median %8.4f ms   min %8.4f ms\n", what, f.medianMs, f.minMs);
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
  const auto chart = [&](int showOutput, int showPower, int calculated) {
    orvanto::DesignRecord shown = record;
    shown.m_bShowOutput = showOutput;
    shown.m_bShowPower = showPower;
    shown.m_bCalculated = calculated;
    return Measure(31, 20, [&] {
      orvanto::CDC dc(&client);
      orvanto::DrawResponseChart(dc, shown);
    });
  };

  Print("Chart, output response (1 curve)", chart(1, 0, 1));
  Print("Chart, power response (2 curves, legend)", chart(0, 1, 1));
  Print("Chart, both (3 curves, legend)", chart(1, 1, 1));
  Print("Chart before the first calculation", chart(1, 0, 0));

  QImage boxClient(600, 320, QImage::Format_RGB32);
  boxClient.fill(QColor(240, 240, 240));
  Print("Box sketch", Measure(31, 100, [&] {
          orvanto::CDC dc(&boxClient);
          orvanto::DrawBoxSketch(dc);
        }));
  return 0;
}
