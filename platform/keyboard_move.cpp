// The keyboard Move: an application-wide event filter while the move lasts, so that the keys
// reach it whichever control has the focus, and shortcuts (Alt+F4 and the like) wait.

#include "platform/keyboard_move.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWidget>

namespace orvanto {

namespace {

constexpr int kStepPixels = 8;
constexpr int kFineStepPixels = 1;  // with Ctrl

}  // namespace

KeyboardMove::KeyboardMove(QWidget* window) : QObject(window), m_window(window) {}

KeyboardMove::~KeyboardMove() {
  if (m_active) {
    QCoreApplication::instance()->removeEventFilter(this);
    QGuiApplication::restoreOverrideCursor();
  }
}

void KeyboardMove::Start() {
  if (m_active) return;
  m_active = true;
  m_start = m_window->pos();
  m_position = m_start;
  QCoreApplication::instance()->installEventFilter(this);
  QGuiApplication::setOverrideCursor(Qt::SizeAllCursor);
}

// From where the last step put the frame, not from where the window says it is: a window
// manager reports the moves some time after them, and one report may come after the next step.
void KeyboardMove::MoveBy(QPoint step) {
  m_position += step;
  m_window->move(m_position);
}

void KeyboardMove::Finish(bool keepPosition) {
  if (!m_active) return;
  m_active = false;
  QCoreApplication::instance()->removeEventFilter(this);
  QGuiApplication::restoreOverrideCursor();
  if (!keepPosition) m_window->move(m_start);
}

bool KeyboardMove::eventFilter(QObject* watched, QEvent* event) {
  if (!m_active) return false;
  switch (event->type()) {
    case QEvent::ShortcutOverride:
      // Taken here, the key is no shortcut and comes as a key press.
      event->accept();
      return true;
    case QEvent::KeyPress: {
      const auto* key = static_cast<QKeyEvent*>(event);
      const int step =
          (key->modifiers() & Qt::ControlModifier) != 0 ? kFineStepPixels : kStepPixels;
      switch (key->key()) {
        case Qt::Key_Left:
          MoveBy(QPoint(-step, 0));
          break;
        case Qt::Key_Right:
          MoveBy(QPoint(step, 0));
          break;
        case Qt::Key_Up:
          MoveBy(QPoint(0, -step));
          break;
        case Qt::Key_Down:
          MoveBy(QPoint(0, step));
          break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
          Finish(true);
          break;
        case Qt::Key_Escape:
          Finish(false);
          break;
        default:
          break;
      }
      return true;
    }
    case QEvent::KeyRelease:
      return true;
    case QEvent::MouseButtonPress:
    case QEvent::NonClientAreaMouseButtonPress:
      Finish(true);
      return true;
    case QEvent::WindowDeactivate:
    case QEvent::Hide:
      // Another window took the keyboard, or this one went away: the move ends where it is.
      if (watched == m_window) Finish(true);
      return false;
    default:
      return false;
  }
}

}  // namespace orvanto
