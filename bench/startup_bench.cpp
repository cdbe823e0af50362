// Start-up benchmark: the time from starting a process to the first painted main design window,
// and that process's peak memory, beside yardsticks measured in the same run: the same window
// written directly in Qt Widgets (plain_qt_twin), and a bare Qt dialog that paints once and
// quits (bare_dialog, once without and once with a line of text).
//
//   startup_bench [--runs N] [--warmup N]   launches the four children in turn, N times each,
//                                           and prints medians, the ratios to the yardsticks and
//                                           the steps of the start of the program and the twin
//   startup_bench --child                   the measured child: the program's start path (the
//                                           application object, the main window run modally),
//                                           ended right after the window's first paint
//
// The program itself takes no options and has no hook for this: the child runs the same start
// path in this process and watches the window from outside, through an event filter on the
// window and its client area. Time runs from just before the parent spawns a child to the
// child's report after its first paint, once the window system has taken it (monotonic clock,
// shared by both processes); memory is the child's peak resident set (wait4's ru_maxrss). The
// program and the twin also stamp the clock at the steps of their start ("stamp NAME NS").
// The children run on QT_QPA_PLATFORM=offscreen and with the tests' fonts (FONTCONFIG_FILE,
// DejaVu Sans as the sans-serif family, the set-up the twin's pixel positions are those of)
// unless others are set. The figures are printed; nothing passes or fails on them.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/measure.h"
#include "platform/app.h"
#include "platform/icon.h"
#include "ui/design_dlg.h"
#include "ui/resource.h"

extern char** environ;

namespace {

using orvanto::bench::MonotonicNs;
using orvanto::bench::Spread;
using orvanto::bench::SpreadOf;

// ---- The measured child -------------------------------------------------------------------

void Stamp(const char* name) { std::printf("stamp %s %lld\n", name, MonotonicNs()); }

// Stamps the window's show and the first paint of its client area, and ends the window once
// that first paint is done. The final stamp is taken from a zero timer, so after the whole
// update (the client area and every control) has been painted, and after a round trip to the
// window system, as the other children do.
class StartWatch : public QObject {
 public:
  explicit StartWatch(orvanto::CDialog& dialog) : m_dialog(dialog) {
    m_dialog.TopLevelWidget()->installEventFilter(this);
    m_dialog.ClientWidget()->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && watched == m_dialog.TopLevelWidget() && !m_shown) {
      m_shown = true;
      Stamp("shown");
    } else if (event->type() == QEvent::Paint && watched == m_dialog.ClientWidget() && !m_painted) {
      m_painted = true;
      Stamp("paint");
      watched->event(event);  // the window's own paint: the chart
      Stamp("painted");
      QTimer::singleShot(0, this, [this] {
        QGuiApplication::sync();
        std::printf("first_paint_ns %lld\n", MonotonicNs());
        std::fflush(stdout);
        m_dialog.EndDialog(orvanto::IDOK);
      });
      return true;
    }
    return false;
  }

 private:
  orvanto::CDialog& m_dialog;
  bool m_shown = false;
  bool m_painted = false;
};

// The main window, stamped when its widgets have been built (OnInitDialog is the first thing
// to run after that) and when it has been initialised.
class WatchedDesignDlg : public orvanto::CDesignDlg {
 protected:
  orvanto::BOOL OnInitDialog() override {
    Stamp("built");
    m_watch = std::make_unique<StartWatch>(*this);
    const orvanto::BOOL result = CDesignDlg::OnInitDialog();
    Stamp("initialised");
    return result;
  }

 private:
  std::unique_ptr<StartWatch> m_watch;
};

// The program's start (app/main.cpp): what the desktop is told about the program, then the
// main window, run modally.
class BenchApp : public orvanto::CWinApp {
 public:
  BenchApp() { m_appName = "Orvanto"; }  // the executable's name, as the program has it

  orvanto::BOOL InitInstance() override {
    Stamp("application");
    QCoreApplication::setApplicationVersion(QStringLiteral(ORVANTO_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("orvanto"));
    if (orvanto::HICON icon = orvanto::LoadIcon(orvanto::IDR_MAINFRAME)) {
      QGuiApplication::setWindowIcon(*icon);
    }
    Stamp("icon");
    WatchedDesignDlg dlg;
    Stamp("object");
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;
    return orvanto::FALSE;
  }
};

BenchApp theApp;

// ---- The parent -------------------------------------------------------------------------

// The steps a child stamps, in the order they happen; a child that stamps only some of them
// counts the time of those it leaves out in its next one.
struct Step {
  const char* name;
  const char* what;
};
constexpr Step kSteps[] = {
    {"main", "to main(): loading, relocation, static set-up"},
    {"application", "QApplication"},
    {"icon", "application icon"},
    {"object", "main window object (constructor)"},
    {"built", "window, menu bar and controls built"},
    {"initialised", "OnInitDialog: fields, system menu, icons"},
    {"shown", "to the show event: centring, layout"},
    {"paint", "to the client area's paint"},
    {"painted", "chart painted"},
    {"first_paint", "controls painted, taken by the window system"},
};
constexpr std::size_t kStepCount = std::size(kSteps);

struct RunFigures {
  double startupMs;
  double peakMb;
  // The time of each step of kSteps from the one before, in ms; negative when not stamped.
  std::vector<double> stepMs;
};

std::string ExecutableDirectory() {
  std::string path(4096, '\0');
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (length <= 0) return ".";
  path.resize(static_cast<std::size_t>(length));
  return path.substr(0, path.rfind('/'));
}

// The step times from the child's stamps ("stamp NAME NS" lines), the first from the spawn.
std::vector<double> StepTimes(const std::string& output, long long startNs, long long paintNs) {
  std::vector<long long> stamps(kStepCount, -1);
  stamps[kStepCount - 1] = paintNs;
  std::size_t at = 0;
  while (at < output.size()) {
    std::size_t end = output.find('\n', at);
    if (end == std::string::npos) end = output.size();
    char name[32];
    long long ns = 0;
    if (std::sscanf(output.substr(at, end - at).c_str(), "stamp %31s %lld", name, &ns) == 2) {
      for (std::size_t k = 0; k + 1 < kStepCount; ++k) {
        if (std::strcmp(name, kSteps[k].name) == 0) stamps[k] = ns;
      }
    }
    at = end + 1;
  }
  std::vector<double> times(kStepCount, -1.0);
  long long previous = startNs;
  for (std::size_t k = 0; k < kStepCount; ++k) {
    if (stamps[k] < 0) continue;
    times[k] = static_cast<double>(stamps[k] - previous) / 1e6;
    previous = stamps[k];
  }
  return times;
}

// Spawns `argv`, reads its stamps from its standard output and reaps it; nullopt on failure.
std::optional<RunFigures> RunChild(const std::vector<std::string>& argv) {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  // The offscreen platform's notes on stderr would drown the figures.
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  pid_t pid = 0;
  const long long startNs = MonotonicNs();
  const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    std::fprintf(stderr, "cannot start %s: %s\n", args[0], std::strerror(spawned));
    return std::nullopt;
  }
  std::string output;
  char buffer[256];
  for (;;) {
    const ssize_t got = read(out[0], buffer, sizeof buffer);
    if (got > 0) {
      output.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      break;
    }
  }
  close(out[0]);
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  long long paintNs = 0;
  const std::size_t reported = output.find("first_paint_ns ");
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || reported == std::string::npos ||
      std::sscanf(output.c_str() + reported, "first_paint_ns %lld", &paintNs) != 1) {
    std::fprintf(stderr, "%s did not report its first paint (status %d)\n", args[0], status);
    return std::nullopt;
  }
  return RunFigures{static_cast<double>(paintNs - startNs) / 1e6,
                    static_cast<double>(usage.ru_maxrss) / 1024.0,
                    StepTimes(output, startNs, paintNs)};
}

struct Contender {
  const char* name;
  std::vector<std::string> argv;
  std::vector<double> ms, mb;
  std::vector<std::vector<double>> stepMs{kStepCount};  // per step, one time a run
};

void PrintRow(const Contender& c) {
  const Spread t = SpreadOf(c.ms), m = SpreadOf(c.mb);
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
  const Spread t = SpreadOf(time), m = SpreadOf(memory);
  std::printf(
      "  Orvanto / %-22s time %.2f [%.2f .. %.2f] (%.2f), "
      "memory %.2f [%.2f .. %.2f] (%.2f)\n",
      yardstick.name, t.median, t.min, t.max,
      SpreadOf(orvanto.ms).median / SpreadOf(yardstick.ms).median, m.median, m.min, m.max,
      SpreadOf(orvanto.mb).median / SpreadOf(yardstick.mb).median);
}

// The median time of each step, side by side; "-" where a child does not stamp the step.
void PrintSteps(const Contender& a, const Contender& b) {
  std::printf("  %-46s %9s %9s\n", "step (ms from the step before)", "Orvanto", "twin");
  for (std::size_t k = 0; k < kStepCount; ++k) {
    std::printf("  %-46s", kSteps[k].what);
    for (const Contender* c : {&a, &b}) {
      if (c->stepMs[k].size() == c->ms.size() && !c->ms.empty()) {
        std::printf(" %9.2f", SpreadOf(c->stepMs[k]).median);
      } else {
        std::printf(" %9s", "-");
      }
    }
    std::printf("\n");
  }
}

int RunComparison(int runs, int warmup) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (std::getenv("FONTCONFIG_FILE") == nullptr) {
    setenv("FONTCONFIG_FILE", ORVANTO_TEST_FONTCONFIG, 1);
  }
  const std::string directory = ExecutableDirectory();
  std::vector<Contender> contenders = {
      {"Orvanto main window", {directory + "/startup_bench", "--child"}, {}, {}},
      {"plain Qt twin", {directory + "/plain_qt_twin"}, {}, {}},
      {"bare dialog", {directory + "/bare_dialog"}, {}, {}},
      {"bare dialog with text", {directory + "/bare_dialog", "--text"}, {}, {}},
  };
  const std::size_t n = contenders.size();
  for (int round = 0; round < warmup + runs; ++round) {
    // Each round runs all of them, starting with a different one, so none always follows
    // another.
    for (std::size_t k = 0; k < n; ++k) {
      Contender& c = contenders[(static_cast<std::size_t>(round) + k) % n];
      const std::optional<RunFigures> figures = RunChild(c.argv);
      if (!figures) return 1;
      if (round < warmup) continue;
      c.ms.push_back(figures->startupMs);
      c.mb.push_back(figures->peakMb);
      for (std::size_t step = 0; step < kStepCount; ++step) {
        if (figures->stepMs[step] >= 0) c.stepMs[step].push_back(figures->stepMs[step]);
      }
    }
  }

  std::printf(
      "Start-up to the first painted window on the %s platform, %d runs each after %d "
      "warm-up\n(median [min .. max]; in turn, each round starting with another)\n"
      "FONTCONFIG_FILE=%s\n\n",
      std::getenv("QT_QPA_PLATFORM"), runs, warmup, std::getenv("FONTCONFIG_FILE"));
  std::printf("  %-26s %-26s   %s\n", "", "start-up ms", "peak memory MB");
  for (const Contender& c : contenders) PrintRow(c);
  std::printf("\nRatios, run by run [min .. max] (ratio of the medians):\n");
  for (std::size_t k = 1; k < n; ++k) PrintRatios(contenders[0], contenders[k]);
  std::printf("\nWhere the time goes (medians):\n");
  PrintSteps(contenders[0], contenders[1]);
  return 0;
}

int ParseCount(const char* text, int low, int high) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < low || value > high) {
    std::fprintf(stderr, "expected a whole number from %d to %d, got \"%s\"\n", low, high, text);
    std::exit(2);
  }
  return static_cast<int>(value);
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc >= 2 && std::strcmp(argv[1], "--child") == 0) {
    Stamp("main");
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
