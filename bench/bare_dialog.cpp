// The yardstick of the start-up benchmark: a bare Qt dialog of the main window's size, run
// modally, that paints once and quits. It prints the moment its first paint was done on the
// monotonic clock, which startup_bench compares with the moment it started this process.
//
//   bare_dialog          paints a line: no text, so Qt never loads a font
//   bare_dialog --text   paints a line and one line of text, which loads the font database
//                        as any window with a label must

#include <QApplication>
#include <QDialog>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

long long MonotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

class BareDialog : public QDialog {
 public:
  explicit BareDialog(bool withText) : m_withText(withText) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.drawLine(0, 0, width() - 1, height() - 1);
    if (m_withText) painter.drawText(10, 20, QStringLiteral("Speaker Parameters"));
    if (m_painted) return;
    m_painted = true;
    // Stamped once the paint has reached the screen's buffer, after the rest of this update, and
    // the window system has taken it.
    QTimer::singleShot(0, this, [this] {
      QGuiApplication::sync();
      std::printf("first_paint_ns %lld\n", MonotonicNs());
      std::fflush(stdout);
      accept();
    });
  }

 private:
  bool m_withText;
  bool m_painted = false;
};

}  // namespace

int main(int argc, char* argv[]) {
  const bool withText = argc >= 2 && std::strcmp(argv[1], "--text") == 0;
  QApplication app(argc, argv);
  BareDialog dialog(withText);
  dialog.setWindowTitle(QStringLiteral("Bare dialog"));
  // About the size of the main design window (512 x 351 dialog units).
  dialog.resize(770, 600);
  return dialog.exec() == QDialog::Accepted ? 0 : 1;
}
