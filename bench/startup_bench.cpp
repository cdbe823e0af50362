// Start-up benchmark: the time from starting a process to the first painted main design window,
// and that process's peak memory, beside a bare Qt dialog that paints once and quits
// (bare_dialog, once without and once with a line of text), measured in the same run.
//
//   startup_bench [--runs N] [--warmup N]   launches the three children in turn, N times each,
//                                           and prints medians and the ratios to the yardsticks
//   startup_bench --child                   the measured child: the program's start path (the
//                                           application object, the main window run modally),
//                                           ended right after the window's first paint
//
// The program itself takes no options and has no hook for this: the child runs the same start
// path in this process and watches the window's client area from outside through an event
// filter on the application. Time runs from just before the parent spawns a child to the
// child's report after its first paint (monotonic clock, shared by both processes); memory is
// the child's peak resident set (wait4's ru_maxrss). Both run on QT_QPA_PLATFORM=offscreen
// unless another platform is set. The figures are printed; nothing passes or fails on them.

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "bench/process.h"
#include "platform/app.h"
#include "platform/icon.h"
#include "ui/design_dlg.h"
#include "ui/resource.h"

namespace {

using orvanto::bench::ExecutableDirectory;
using orvanto::bench::MonotonicNs;
using orvanto::bench::ParseCount;
using orvanto::bench::SpreadOf;

// ---- The measured child -------------------------------------------------------------------

// Ends the main window once its client area has been painted for the first time. The stamp is
// taken from a zero timer, so after the whole update (the client area and every control) has
// been painted, as the bare dialog does.
class FirstPaintWatch : public QObject {
 public:
  explicit FirstPaintWatch(orvanto::CDesignDlg& dialog) : m_dialog(dialog) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!m_seen && event->type() == QEvent::Paint && watched == m_dialog.ClientWidget()) {
      m_seen = true;
      QTimer::singleShot(0, this, [this] {
        std::printf("first_paint_ns %lld\n", MonotonicNs());
        std::fflush(stdout);
        m_dialog.EndDialog(orvanto::IDOK);
      });
    }
    return false;
  }

 private:
  orvanto::CDesignDlg& m_dialog;
  bool m_seen = false;
};

// The program's start: name and icon for the desktop, then the main window, run modally.
class BenchApp : public orvanto::CWinApp {
 public:
  BenchApp() { m_appName = "Orvanto"; }  // the executable's name, as the program has it

  orvanto::BOOL InitInstance() override {
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Orvanto"));
    if (orvanto::HICON icon = orvanto::LoadIcon(orvanto::IDR_MAINFRAME)) {
      QGuiApplication::setWindowIcon(*icon);
    }
    orvanto::CDesignDlg dlg;
    m_pMainWnd = &dlg;
    FirstPaintWatch watch(dlg);
    qApp->installEventFilter(&watch);
    dlg.DoModal();
    qApp->removeEventFilter(&watch);
    m_pMainWnd = nullptr;
    return orvanto::FALSE;
  }
};

BenchApp theApp;

// ---- The parent -------------------------------------------------------------------------

struct RunFigures {
  double startupMs;
  double peakMb;
};

// Runs `argv` and reads its stamp from its standard output; nullopt on failure.
std::optional<RunFigures> RunChild(const std::vector<std::string>& argv) {
  const auto run = orvanto::bench::RunProcess(argv, /*keepOutput=*/true);
  if (!run) return std::nullopt;
  long long paintNs = 0;
  if (std::sscanf(run->output.c_str(), "first_paint_ns %lld", &paintNs) != 1) {
    std::fprintf(stderr, "%s did not report its first paint\n", argv[0].c_str());
    return std::nullopt;
  }
  return RunFigures{static_cast<double>(paintNs - run->startNs) / 1e6, run->peakMb};
}

struct Contender {
  const char* name;
  std::vector<std::string> argv;
  std::vector<double> ms, mb;
};

void PrintRow(const Contender& c) {
  const auto t = SpreadOf(c.ms), m = SpreadOf(c.mb);
  std::printf("  %-26s %7.1f [%6.1f .. %6.1f]   %6.1f [%5.1f .. %5.1f]\n", c.name, t.median, t.min,
              t.max, m.median, m.min, m.max);
}

// Orvanto against a yardstick: the median of the run-by-run ratios (robust against the
// machine's drift over the run) and the ratio of the medians.
void PrintRatios(const Contender& orvanto, const Contender& yardstick) {
  std::vector<double> time, memory;
  for (std::size_t i = 0; i < orvanto.ms.size(); ++i) {
    time.push_back(orvanto.ms[i] / yardstick.ms[i]);
    memory.push_back(orvanto.mb[i] / yardstick.mb[i]);
  }
  const auto t = SpreadOf(time), m = SpreadOf(memory);
  std::printf(
      "  Orvanto / %-22s time %.2f [%.2f .. %.2f] (%.2f), "
      "memory %.2f [%.2f .. %.2f] (%.2f)\n",
      yardstick.name, t.median, t.min, t.max,
      SpreadOf(orvanto.ms).median / SpreadOf(yardstick.ms).median, m.median, m.min, m.max,
      SpreadOf(orvanto.mb).median / SpreadOf(yardstick.mb).median);
}

int RunComparison(int runs, int warmup) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const std::string directory = ExecutableDirectory();
  std::vector<Contender> contenders = {
      {"Orvanto main window", {directory + "/startup_bench", "--child"}, {}, {}},
      {"bare dialog", {directory + "/bare_dialog"}, {}, {}},
      {"bare dialog with text", {directory + "/bare_dialog", "--text"}, {}, {}},
  };
  const std::size_t n = contenders.size();
  for (int round = 0; round < warmup + runs; ++round) {
    // Each round runs all three, starting with a different one, so none always follows another.
    for (std::size_t k = 0; k < n; ++k) {
      Contender& c = contenders[(static_cast<std::size_t>(round) + k) % n];
      const std::optional<RunFigures> figures = RunChild(c.argv);
      if (!figures) return 1;
      if (round < warmup) continue;
      c.ms.push_back(figures->startupMs);
      c.mb.push_back(figures->peakMb);
    }
  }

  std::printf(
      "Start-up to the first painted window on the %s platform, %d runs each after %d "
      "warm-up\n(median [min .. max]; the three in turn, each round starting with "
      "another)\n\n",
      std::getenv("QT_QPA_PLATFORM"), runs, warmup);
  std::printf("  %-26s %-26s   %s\n", "", "start-up ms", "peak memory MB");
  for (const Contender& c : contenders) PrintRow(c);
  std::printf("\nRatios, run by run [min .. max] (ratio of the medians):\n");
  PrintRatios(contenders[0], contenders[1]);
  PrintRatios(contenders[0], contenders[2]);
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc >= 2 && std::strcmp(argv[1], "--child") == 0) {
    return orvanto::AfxWinMain(argc, argv);
  }
  int runs = 15;
  int warmup = 2;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      runs = ParseCount(argv[++i], 1, 1000);
    } else if (std::strcmp(argv[i], "--warmup") == 0 && i + 1 < argc) {
      warmup = ParseCount(argv[++i], 0, 100);
    } else {
      std::fprintf(stderr, "usage: %s [--runs N] [--warmup N] | --child\n", argv[0]);
      return 2;
    }
  }
  return RunComparison(runs, warmup);
}
