// Message boxes: a QMessageBox on the screen, or the handler a test has put in its place.

#include "platform/message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <utility>

#include "platform/app.h"
#include "platform/dialog.h"
#include "platform/qt_text.h"

namespace orvanto {

namespace {

ScopedMessageBoxHandler::Handler& CurrentHandler() {
  static ScopedMessageBoxHandler::Handler handler;
  return handler;
}

QMessageBox::Icon IconOf(UINT style) {
  switch (style & MB_ICONMASK) {
    case MB_ICONERROR:
      return QMessageBox::Critical;
    case MB_ICONEXCLAMATION:
      return QMessageBox::Warning;
    case MB_ICONINFORMATION:
      return QMessageBox::Information;
    default:
      return QMessageBox::NoIcon;
  }
}

}  // namespace

int ShowMessageBox(CWnd* owner, std::string_view text, std::string_view caption, UINT style) {
  const bool withCancel = (style & MB_TYPEMASK) == MB_OKCANCEL;
  const MessageBoxRequest request{std::string(text),
                                  caption.empty() ? AfxGetAppName() : std::string(caption), style};
  if (CurrentHandler()) {
    // A copy: the handler may replace itself while it runs.
    const ScopedMessageBoxHandler::Handler handler = CurrentHandler();
    return handler(request);
  }
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
    return withCancel ? IDCANCEL : IDOK;  // nothing can be shown; nothing is agreed to
  }

  QWidget* parent = owner != nullptr ? owner->TopLevelWidget() : nullptr;
  QMessageBox box(IconOf(style), ToQString(request.caption), ToQString(request.text),
                  QMessageBox::NoButton, parent);
  box.setTextFormat(Qt::PlainText);
  QPushButton* ok = box.addButton(QMessageBox::Ok);
  QPushButton* cancel = withCancel ? box.addButton(QMessageBox::Cancel) : nullptr;
  box.setDefaultButton(ok);
  // Escape and the close box answer Cancel when there is one, else OK.
  box.setEscapeButton(cancel != nullptr ? cancel : ok);
  const QPointer<QWidget> ownerGuard(parent);
  box.exec();
  // Hand the keyboard back to the owner, as a modal dialog's end does; a desktop without a
  // window manager would otherwise leave the owner inactive and its menu mnemonics dead.
  if (!ownerGuard.isNull() && ownerGuard->isVisible()) ownerGuard->activateWindow();
  return cancel != nullptr && box.clickedButton() == cancel ? IDCANCEL : IDOK;
}

ScopedMessageBoxHandler::ScopedMessageBoxHandler(Handler answer)
    : m_previous(std::exchange(CurrentHandler(), std::move(answer))) {}

ScopedMessageBoxHandler::~ScopedMessageBoxHandler() { CurrentHandler() = std::move(m_previous); }

}  // namespace orvanto
