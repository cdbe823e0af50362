// The Qt side of a running dialog. Sections: control text; static text; building the window;
// placing the window; messages and default processing; keys and closing; system menu.

#include "platform/dialog_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHideEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegion>
#include <QScreen>
#include <QShortcut>
#include <QShowEvent>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValidator>
#include <QWindow>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "platform/accessibility.h"
#include "platform/app.h"
#include "platform/desktop.h"
#include "platform/dialog.h"
#include "platform/keyboard_move.h"
#include "platform/qt_text.h"

namespace orvanto {

namespace {

constexpr std::uint32_t kButtonTypeMask = 0x0F;
constexpr std::uint32_t kStaticTypeMask = 0x1F;
constexpr std::uint32_t kSsCenter = 0x1;
constexpr int kIconPixels = 32;  // the large icon size

}  // namespace

// ---------------------------------------------------------------------------------------------
// Control text

QString ControlText(const QWidget* control) {
  if (const auto* edit = qobject_cast<const QLineEdit*>(control)) return edit->text();
  if (const auto* label = qobject_cast<const QLabel*>(control)) return label->text();
  if (const auto* button = qobject_cast<const QAbstractButton*>(control)) return button->text();
  if (const auto* group = qobject_cast<const QGroupBox*>(control)) return group->title();
  return {};
}

void SetControlText(QWidget* control, const QString& text) {
  if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    // An unchanged text keeps the user's cursor and selection. A new one starts at its first
    // character, so a long number shows its leading digits.
    if (edit->text() != text) {
      edit->setText(text);
      edit->setCursorPosition(0);
    }
  } else if (auto* statics = dynamic_cast<StaticText*>(control)) {
    statics->SetFittedText(text);
    if (auto* window = dynamic_cast<DialogWindow*>(control->window())) {
      window->StaticTextChanged(control);
    }
  } else if (auto* label = qobject_cast<QLabel*>(control)) {
    label->setText(text);
  } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    button->setText(text);
  } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
    group->setTitle(text);
  }
}

// ---------------------------------------------------------------------------------------------
// Static text

StaticText::StaticText(const QString& text, Qt::Alignment alignment, bool showMnemonic,
                       const QRect& templateRect, QWidget* parent)
    : QLabel(parent),
      m_alignment(alignment),
      m_showMnemonic(showMnemonic),
      m_templateRect(templateRect) {
  setTextFormat(Qt::PlainText);
  setFocusPolicy(Qt::NoFocus);
  // A static takes no clicks; a widened one must not catch those meant for its neighbours.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  SetFittedText(text);
}

void StaticText::SetFittedText(const QString& text) {
  setText(text);
  Fit();
  update();
}

void StaticText::Fit() {
  const QFontMetrics metrics(font());
  QRect rect = m_templateRect;
  const int extraWidth = metrics.horizontalAdvance(text()) + 1 - rect.width();
  if (extraWidth > 0) {
    if ((m_alignment & Qt::AlignRight) != 0) {
      rect.setLeft(std::max(0, rect.left() - extraWidth));
    } else if ((m_alignment & Qt::AlignHCenter) != 0) {
      rect.adjust(-extraWidth / 2, 0, extraWidth - extraWidth / 2, 0);
    } else {
      rect.setWidth(rect.width() + extraWidth);
    }
  }
  if (metrics.height() > rect.height()) rect.setHeight(metrics.height());
  setGeometry(rect);
}

void StaticText::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  int flags = static_cast<int>(m_alignment) | Qt::AlignTop | Qt::TextSingleLine |
              Qt::TextIncludeTrailingSpaces | Qt::TextExpandTabs;
  flags |= m_showMnemonic ? Qt::TextShowMnemonic : 0;
  style()->drawItemText(&painter, rect(), flags, palette(), isEnabled(), text(), foregroundRole());
}

namespace {

// The client area: paints by the window's Paint message.
class ClientArea : public QWidget {
 public:
  explicit ClientArea(DialogWindow* window) : QWidget(window), m_window(window) {}

 protected:
  void paintEvent(QPaintEvent* event) override {
    const QPointer<DialogWindow> window(m_window);
    m_window->Deliver(Message{MessageKind::Paint});
    if (!window.isNull()) window->ClientPainted(event->region());
  }

 private:
  DialogWindow* m_window;
};

// A button's text as drawn: an '&' not followed by another '&' marks the mnemonic and is not
// drawn itself. (A loop: a regular expression costs its engine, a third of a megabyte.)
QString WithoutMnemonicMarks(const QString& text) {
  QString shown;
  shown.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == u'&' && (i + 1 == text.size() || text[i + 1] != u'&')) continue;
    shown += text[i];
  }
  return shown;
}

// A check box that takes a click anywhere in its rectangle, as the templates' check boxes do;
// Qt's own answers only on its indicator and its text and leaves the rest of the rectangle dead.
class CheckBox : public QCheckBox {
 public:
  using QCheckBox::QCheckBox;

 protected:
  bool hitButton(const QPoint& position) const override { return rect().contains(position); }
};

// A single-line edit keeps, of a text put into it, only what comes before a line break, as a
// single-line edit does on Windows: a number copied with its line break ("0.9\n" from a text
// file or a terminal) pastes as "0.9" instead of carrying an invisible newline that the exchange
// would refuse. Typing makes no line break; one comes with pasted or dropped text, which ends
// where the cursor stands after it.
class SingleLineValidator : public QValidator {
 public:
  using QValidator::QValidator;

  State validate(QString& input, int& position) const override {
    for (qsizetype at = LineBreakIn(input); at >= 0; at = LineBreakIn(input)) {
      if (at < position) {
        input.remove(at, position - at);
        position = static_cast<int>(at);
      } else {
        input.truncate(at);
      }
    }
    return Acceptable;
  }

 private:
  static qsizetype LineBreakIn(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
      const char16_t c = text.at(i).unicode();
      if (c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == u'\u0085' ||
          c == u'\u2028' || c == u'\u2029') {
        return i;
      }
    }
    return -1;
  }
};

// Widens a push button or check box whose text does not fit, away from its left edge for a
// check box (whose text is on the right) and on both sides for a button.
void FitButton(QAbstractButton* button, QRect rect, bool centred) {
  const QFontMetrics metrics(button->font());
  const QString shown = WithoutMnemonicMarks(button->text());
  int needed = 0;
  if (centred) {
    // The text with the frame and a margin on each side.
    const int frame = button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
    needed = metrics.horizontalAdvance(shown) + 2 * (frame + metrics.averageCharWidth());
  } else {
    needed = button->sizeHint().width();
  }
  const int extra = needed - rect.width();
  if (extra > 0) {
    if (centred) {
      rect.adjust(-extra / 2, 0, extra - extra / 2, 0);
    } else {
      rect.setWidth(needed);
    }
  }
  button->setGeometry(rect);
}

// F10 gives the keyboard to the menu bar, as a lone Alt does: Qt's menu bar enters its keyboard
// mode (the first title highlighted, arrows and plain mnemonic letters to go on) when it sees
// Alt go down and up with nothing in between, so F10 plays that to it. Where the style has no
// such mode, F10 opens the first menu.
void EnterMenuBar(QMenuBar* bar) {
  if (bar->actions().isEmpty() || !bar->isVisible()) return;
  if (bar->style()->styleHint(QStyle::SH_MenuBar_AltKeyNavigation, nullptr, bar) == 0) {
    bar->setActiveAction(bar->actions().first());
    return;
  }
  // The events carry the modifiers held before the key; an Alt event reports Alt itself on top.
  QWidget* window = bar->window();
  QKeyEvent altDown(QEvent::ShortcutOverride, Qt::Key_Alt, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &altDown);
  QKeyEvent altUp(QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier);
  QCoreApplication::sendEvent(window, &altUp);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Building the window

DialogWindow::DialogWindow(CWnd& wnd, const DialogTemplate& dialogTemplate,
                           const MenuTemplate* menu, QWidget* owner)
    : QDialog(owner), m_wnd(wnd), m_template(dialogTemplate) {
  // Before any part is made, since Qt keeps the first interface it makes for an object.
  InstallAccessibleInterfaces();
  const std::uint32_t style = m_template.style;
  Qt::WindowFlags flags = (m_template.exStyle & WS_EX_APPWINDOW) != 0 ? Qt::Window : Qt::Dialog;
  flags |= Qt::CustomizeWindowHint;
  if ((style & WS_CAPTION) == WS_CAPTION) {
    flags |= Qt::WindowTitleHint;
  } else {
    flags |= Qt::FramelessWindowHint;
  }
  if ((style & WS_SYSMENU) != 0) {
    flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if ((style & WS_MINIMIZEBOX) != 0) flags |= Qt::WindowMinimizeButtonHint;
    if ((style & WS_MAXIMIZEBOX) != 0) flags |= Qt::WindowMaximizeButtonHint;
  }
  setWindowFlags(flags);
  setWindowTitle(ToQString(m_template.caption));
  setSizeGripEnabled(false);

  setFont(DialogFont(m_template));
  m_baseUnits = BaseUnitsOf(font());

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->setSizeConstraint(QLayout::SetFixedSize);  // no sizing border

  if ((style & WS_SYSMENU) != 0) {
    m_systemMenuPopup = new QMenu(this);
    m_systemMenuPopup->setObjectName(QStringLiteral("systemMenu"));
    // Alt+Space opens it, and Alt+minus as well, since window managers often keep Alt+Space
    // for their own menu.
    for (const QKeyCombination keys : {Qt::ALT | Qt::Key_Space, Qt::ALT | Qt::Key_Minus}) {
      auto* menuKey = new QShortcut(QKeySequence(keys), this);
      connect(menuKey, &QShortcut::activated, this,
              [this] { OpenSystemMenu(m_client->mapToGlobal(QPoint(0, 0))); });
    }
    // Alt+F4 is the system menu's Close. Most desktops take the key themselves and send a
    // close request (closeEvent); where none does, it arrives here.
    auto* closeKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_F4), this);
    connect(closeKey, &QShortcut::activated, this, [this] {
      Deliver(Message{MessageKind::SysCommand, SC_CLOSE});
    });
  }
  if (menu != nullptr) BuildMenuBar(*menu, layout);

  m_client = new ClientArea(this);
  m_client->setObjectName(QStringLiteral("clientArea"));
  m_client->setFixedSize(std::max(0, MulDiv(m_template.cx, m_baseUnits.x, 4)),
                         std::max(0, MulDiv(m_template.cy, m_baseUnits.y, 8)));
  layout->addWidget(m_client);
  BuildControls();
  NameEditsByTheirLabels();
}

DialogWindow::~DialogWindow() {
  if (m_wnd.m_window == this) m_wnd.m_window = nullptr;
}

void DialogWindow::BuildMenuBar(const MenuTemplate& menu, QVBoxLayout* layout) {
  auto* bar = new QMenuBar(this);
  bar->setNativeMenuBar(false);  // the bar belongs in the window, left corner and all
  bar->setFont(QApplication::font(bar));
  for (const MenuPopupTemplate& popupTemplate : menu.popups) {
    QMenu* popup = bar->addMenu(ToQString(popupTemplate.text));
    for (const MenuItemTemplate& item : popupTemplate.items) {
      QAction* action = popup->addAction(ToQString(item.text));
      const UINT id = item.commandId;
      connect(action, &QAction::triggered, this, [this, id] {
        Deliver(Message{MessageKind::Command, id});
      });
    }
  }
  auto* barKey = new QShortcut(QKeySequence(Qt::Key_F10), this);
  connect(barKey, &QShortcut::activated, bar, [bar] { EnterMenuBar(bar); });
  if (m_systemMenuPopup != nullptr) {
    m_systemMenuButton = new QToolButton(bar);
    m_systemMenuButton->setObjectName(QStringLiteral("systemMenuButton"));
    m_systemMenuButton->setAccessibleName(QStringLiteral("System menu"));
    m_systemMenuButton->setAutoRaise(true);
    m_systemMenuButton->setFocusPolicy(Qt::NoFocus);
    // Its icon is the window's (SetIcon), or the style's if the window is shown without one.
    connect(m_systemMenuButton, &QToolButton::clicked, this, [this] {
      OpenSystemMenu(m_systemMenuButton->mapToGlobal(QPoint(0, m_systemMenuButton->height())));
    });
    bar->setCornerWidget(m_systemMenuButton, Qt::TopLeftCorner);
  }
  layout->setMenuBar(bar);
}

QRect DialogWindow::PixelRect(const ControlTemplate& control) const {
  return QRect(MulDiv(control.x, m_baseUnits.x, 4), MulDiv(control.y, m_baseUnits.y, 8),
               std::max(0, MulDiv(control.cx, m_baseUnits.x, 4)),
               std::max(0, MulDiv(control.cy, m_baseUnits.y, 8)));
}

QWidget* DialogWindow::CreateControl(const ControlTemplate& control) {
  const QRect rect = PixelRect(control);
  const QString text = ToQString(control.text);
  const std::uint32_t style = control.style;
  const Qt::FocusPolicy focus = (style & WS_TABSTOP) != 0 ? Qt::StrongFocus : Qt::ClickFocus;
  const bool isIcon = control.kind == ControlKind::Icon ||
                      (control.kind == ControlKind::Static && (style & kStaticTypeMask) == SS_ICON);
  if (isIcon) {
    // An icon control takes the icon's size, as it does where the templates come from.
    auto* label = new QLabel(m_client);
    label->setFocusPolicy(Qt::NoFocus);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setGeometry(rect.x(), rect.y(), kIconPixels, kIconPixels);
    if (HICON icon = LoadIcon(control.iconId)) {
      label->setPixmap(icon->pixmap(QSize(kIconPixels, kIconPixels), devicePixelRatioF()));
    }
    return label;
  }
  switch (control.kind) {
    case ControlKind::PushButton: {
      auto* button = new QPushButton(text, m_client);
      button->setAutoDefault(false);  // Enter is the window's affair (PressEnter)
      button->setFocusPolicy(focus);
      if ((style & kButtonTypeMask) == BS_DEFPUSHBUTTON) {
        button->setDefault(true);
        if (m_defaultButton == nullptr) m_defaultButton = button;
      }
      FitButton(button, rect, true);
      const UINT id = static_cast<UINT>(control.id);
      connect(button, &QPushButton::clicked, this, [this, id] {
        Deliver(Message{MessageKind::Command, id});
      });
      return button;
    }
    case ControlKind::CheckBox: {
      auto* box = new CheckBox(text, m_client);
      box->setFocusPolicy(focus);
      FitButton(box, rect, false);
      // The box has toggled itself when `clicked` arrives.
      const UINT id = static_cast<UINT>(control.id);
      connect(box, &QCheckBox::clicked, this, [this, id] {
        Deliver(Message{MessageKind::Command, id});
      });
      return box;
    }
    case ControlKind::Edit: {
      auto* edit = new QLineEdit(text, m_client);
      if (m_singleLine == nullptr) m_singleLine = new SingleLineValidator(this);
      edit->setValidator(m_singleLine);
      edit->setFocusPolicy(focus);
      edit->setFrame((style & WS_BORDER) != 0);
      if ((style & ES_READONLY) != 0) {
        // Selectable and a tab stop, but not editable; shown on the window colour.
        edit->setReadOnly(true);
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Base, palette.color(QPalette::Window));
        edit->setPalette(palette);
      }
      edit->setGeometry(rect);
      edit->setCursorPosition(0);
      return edit;
    }
    case ControlKind::GroupBox: {
      // A frame drawn beneath the controls it surrounds; it takes neither clicks nor focus.
      auto* group = new QGroupBox(text, m_client);
      group->setFocusPolicy(Qt::NoFocus);
      group->setAttribute(Qt::WA_TransparentForMouseEvents);
      group->setGeometry(rect);
      return group;
    }
    case ControlKind::Static:
    case ControlKind::Icon:
      break;
  }
  const std::uint32_t type = style & kStaticTypeMask;
  const Qt::Alignment alignment = type == SS_RIGHT    ? Qt::AlignRight
                                  : type == kSsCenter ? Qt::AlignHCenter
                                                      : Qt::AlignLeft;
  return new StaticText(text, alignment, (style & SS_NOPREFIX) == 0, rect, m_client);
}

void DialogWindow::BuildControls() {
  QWidget* previous = nullptr;
  for (const ControlTemplate& control : m_template.controls) {
    QWidget* widget = CreateControl(control);
    widget->setObjectName(QStringLiteral("control%1").arg(control.id));
    if (!control.accessibleName.empty()) {
      widget->setAccessibleName(ToQString(control.accessibleName));
    }
    if ((control.style & WS_VISIBLE) == 0) widget->setHidden(true);
    if ((control.style & WS_DISABLED) != 0) widget->setEnabled(false);
    if (previous != nullptr && widget->focusPolicy() != Qt::NoFocus) {
      QWidget::setTabOrder(previous, widget);
    }
    if (widget->focusPolicy() != Qt::NoFocus) previous = widget;
    m_controls.push_back({control.id, widget});
  }
  // Group boxes go beneath everything, whatever their place in the template.
  for (const ControlEntry& entry : m_controls) {
    if (qobject_cast<QGroupBox*>(entry.widget) != nullptr) entry.widget->lower();
  }
}

void DialogWindow::NameEditsByTheirLabels() {
  const auto controls = m_template.controls;
  const auto mnemonic = [&](std::size_t index) {
    return (controls[index].style & SS_NOPREFIX) == 0;
  };
  for (const EditLabels& found : FindEditLabels(controls)) {
    // A name of the template's own stands.
    const bool named = !controls[found.edit].accessibleName.empty();
    const bool labelled = found.label.has_value() && !named;
    if (!labelled && !found.unit.has_value()) continue;
    EditLabelWidgets labels{m_controls[found.edit].widget, nullptr, nullptr, false, false};
    if (labelled) {
      labels.label = m_controls[*found.label].widget;
      labels.labelMnemonic = mnemonic(*found.label);
    }
    if (found.unit.has_value()) {
      labels.unit = m_controls[*found.unit].widget;
      labels.unitMnemonic = mnemonic(*found.unit);
    }
    m_editLabels.push_back(labels);
    if (labels.label != nullptr) StaticTextChanged(labels.label);
    if (labels.unit != nullptr) StaticTextChanged(labels.unit);
  }
}

void DialogWindow::StaticTextChanged(const QWidget* statics) {
  for (const EditLabelWidgets& labels : m_editLabels) {
    if (labels.label == statics) {
      labels.edit->setAccessibleName(SpokenLabel(ControlText(statics), labels.labelMnemonic));
    }
    if (labels.unit == statics) {
      labels.edit->setAccessibleDescription(SpokenLabel(ControlText(statics), labels.unitMnemonic));
    }
  }
}

std::optional<CWnd::Picture> DialogWindow::Picture() const {
  return m_paintedPicture.has_value() ? m_paintedPicture : m_wnd.DescribePicture();
}

void DialogWindow::ClientPainted(const QRegion& region) {
  if (isMinimized()) return;  // the icon, not the picture
  std::optional<CWnd::Picture> picture = m_wnd.DescribePicture();
  if (!picture.has_value()) return;
  const CWnd::Rect& r = picture->rect;
  // A paint of a part only leaves the rest showing what it showed.
  if (!(QRegion(r.left, r.top, r.Width(), r.Height()) - region).isEmpty()) return;
  if (picture == m_paintedPicture) return;
  m_paintedPicture = std::move(picture);
  NotifyPictureChanged(this);
}

QWidget* DialogWindow::Control(int id) const {
  if (id == -1) return nullptr;
  for (const ControlEntry& entry : m_controls) {
    if (entry.id == id) return entry.widget;
  }
  return nullptr;
}

void DialogWindow::FocusFirstTabStop() {
  for (const ControlEntry& entry : m_controls) {
    QWidget* widget = entry.widget;
    if (widget->isEnabled() && !widget->isHidden() && (widget->focusPolicy() & Qt::TabFocus) != 0) {
      widget->setFocus(Qt::TabFocusReason);
      if (auto* edit = qobject_cast<QLineEdit*>(widget)) edit->selectAll();
      return;
    }
  }
}

void DialogWindow::SetIcon(HICON icon) {
  const QIcon shown = icon != nullptr ? *icon : QIcon();
  setWindowIcon(shown);
  if (m_systemMenuButton != nullptr) {
    m_systemMenuButton->setIcon(
        icon != nullptr ? shown : style()->standardIcon(QStyle::SP_TitleBarMenuButton));
  }
}

// ---------------------------------------------------------------------------------------------
// Placing the window: centred on opening, maximised and restored

void DialogWindow::CentreOver(const QRect& area) {
  adjustSize();
  // The native window now: a desktop that knows the frame of a window before showing it (the
  // offscreen one does) tells it from then on.
  winId();
  m_centreArea = area;
  PlaceFrameCentred();
}

QMargins DialogWindow::FrameMargins() const {
  const QWindow* handle = windowHandle();
  return handle != nullptr ? handle->frameMargins() : QMargins();
}

void DialogWindow::PlaceFrameCentred() {
  if (!m_centreArea.has_value()) return;
  const QRect area = *m_centreArea;
  m_centredMargins = FrameMargins();
  const QSize size = this->size().grownBy(m_centredMargins);
  QPoint topLeft(area.x() + (area.width() - size.width()) / 2,
                 area.y() + (area.height() - size.height()) / 2);
  if (QScreen* screen = QGuiApplication::screenAt(area.center())) {
    const QRect available = screen->availableGeometry();
    topLeft.setX(std::clamp(topLeft.x(), available.left(),
                            std::max(available.left(), available.right() + 1 - size.width())));
    topLeft.setY(std::clamp(topLeft.y(), available.top(),
                            std::max(available.top(), available.bottom() + 1 - size.height())));
  }
  // The position of a top-level widget is that of its frame, as far as the frame is known.
  move(topLeft);
}

// A window manager frames the window only once it maps it, and leaves the client where it
// was, so the frame hangs off centre by its title bar until the window is centred again with
// the frame it now knows.
void DialogWindow::RecentreOnNewFrame() {
  if (!m_centreArea.has_value() || !isVisible() || FrameMargins() == m_centredMargins) return;
  PlaceFrameCentred();
  m_centreArea.reset();
}

bool DialogWindow::event(QEvent* event) {
  const bool result = QDialog::event(event);
  switch (event->type()) {
    // Whichever of these comes first once the window manager has framed the window.
    case QEvent::Move:
    case QEvent::Resize:
      // Back from maximised where the window manager has put it: its own size again.
      if (m_fixSizeWhenPlaced && !isMaximized()) {
        m_fixSizeWhenPlaced = false;
        SetSizeFixed(true);
      }
      RecentreOnNewFrame();
      break;
    case QEvent::Paint:
    case QEvent::WindowActivate:
      RecentreOnNewFrame();
      break;
    default:
      break;
  }
  return result;
}

void DialogWindow::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  m_centreArea.reset();
}

void DialogWindow::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange) {
    // Minimised or maximised, the window is where the desktop puts it.
    m_centreArea.reset();
    // A window manager restores the place and size it had after this event; a fixed size set
    // before would land at the maximised place.
    if (!isMaximized() && !m_sizeFixed) m_fixSizeWhenPlaced = true;
  }
}

// The window has no sizing border: it keeps the size of its menu bar and client area. Maximised
// it fills what the desktop gives it, the client area keeping its size and its place at the top
// left, as a fixed-size dialog does where the templates come from; restored, it has its own
// size again.
void DialogWindow::SetSizeFixed(bool fixed) {
  QLayout* layout = this->layout();
  if (layout == nullptr) return;
  m_sizeFixed = fixed;
  if (fixed) {
    layout->setSizeConstraint(QLayout::SetFixedSize);
  } else {
    layout->setAlignment(Qt::AlignLeft | Qt::AlignTop);  // the menu bar spans the window
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  }
}

// ---------------------------------------------------------------------------------------------
// Messages and default processing

std::intptr_t DialogWindow::Deliver(const Message& message) {
  // A handler may end the modal run, open nested windows, or (abnormally) destroy this window
  // or even the CWnd; the guard tells whether either may still be touched.
  QPointer<DialogWindow> guard(this);
  CWnd& wnd = m_wnd;
  const Message* previous = wnd.m_currentMessage;
  wnd.m_currentMessage = &message;
  std::intptr_t result = 0;
  const bool handled = wnd.Dispatch(message, &result);
  if (guard.isNull()) return result;
  wnd.m_currentMessage = previous;
  if (!handled) DefaultProcessing(message);
  return result;
}

void DialogWindow::DefaultProcessing(const Message& message) {
  switch (message.kind) {
    case MessageKind::Close: {
      // A dialog closes as if Cancel were pressed, unless its Cancel button is disabled.
      const QWidget* cancel = Control(IDCANCEL);
      if (cancel != nullptr && !cancel->isEnabled()) return;
      Deliver(Message{MessageKind::Command, static_cast<UINT>(IDCANCEL)});
      return;
    }
    case MessageKind::SysCommand:
      switch (message.id & 0xFFF0) {
        case SC_CLOSE:
          Deliver(Message{MessageKind::Close});
          return;
        case SC_MINIMIZE:
          showMinimized();
          return;
        case SC_MAXIMIZE:
          if ((m_template.style & WS_MAXIMIZEBOX) != 0) {
            SetSizeFixed(false);
            showMaximized();
          }
          return;
        case SC_RESTORE:
          showNormal();
          return;
        case SC_MOVE:
          m_centreArea.reset();
          if (m_keyboardMove == nullptr) m_keyboardMove = new KeyboardMove(this);
          m_keyboardMove->Start();
          return;
        default:
          return;
      }
    case MessageKind::Command:
    case MessageKind::Paint:
    case MessageKind::QueryDragIcon:
      return;
  }
}

// ---------------------------------------------------------------------------------------------
// Keys and closing

void DialogWindow::PressEnter() {
  // A push button with the focus is pressed; otherwise the default button, if it can be.
  auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
  if (focused != nullptr && isAncestorOf(focused) && focused->isEnabled()) {
    focused->click();
    return;
  }
  if (m_defaultButton != nullptr && m_defaultButton->isEnabled() &&
      m_defaultButton->isVisibleTo(this)) {
    m_defaultButton->click();
  }
}

void DialogWindow::PressEscape() {
  const QWidget* cancel = Control(IDCANCEL);
  if (cancel != nullptr && !cancel->isEnabled()) return;
  Deliver(Message{MessageKind::Command, static_cast<UINT>(IDCANCEL)});
}

void DialogWindow::keyPressEvent(QKeyEvent* event) {
  // QDialog's own Enter and Escape handling is bypassed entirely: only these rules apply.
  const Qt::KeyboardModifiers held =
      event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  const bool noCtrlAlt = (held & (Qt::ControlModifier | Qt::AltModifier)) == 0;
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (!noCtrlAlt) break;
      event->accept();
      PressEnter();
      return;
    case Qt::Key_Escape:
      if (!noCtrlAlt) break;
      event->accept();
      PressEscape();
      return;
    case Qt::Key_F1:
      if (held != Qt::NoModifier) break;
      event->accept();
      if (CWinApp* app = AfxGetApp()) {
        app->Dispatch(Message{MessageKind::Command, ID_HELP});
      }
      return;
    default:
      break;
  }
  QWidget::keyPressEvent(event);
}

void DialogWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (m_systemMenuButton != nullptr && m_systemMenuButton->icon().isNull()) {
    m_systemMenuButton->setIcon(style()->standardIcon(QStyle::SP_TitleBarMenuButton));
  }
  // A modal window takes the keyboard when it opens, with or without a window manager to
  // hand it over.
  if (!event->spontaneous()) activateWindow();
}

void DialogWindow::closeEvent(QCloseEvent* event) {
  // The close box and Alt+F4 arrive as the Close message; whatever ends the window goes
  // through EndDialog.
  event->ignore();
  Deliver(Message{MessageKind::Close});
}

// ---------------------------------------------------------------------------------------------
// System menu

void DialogWindow::OpenSystemMenu(const QPoint& globalPosition) {
  if (m_systemMenuPopup == nullptr) return;
  QMenu* popup = m_systemMenuPopup;
  popup->hide();
  popup->clear();
  const bool minimized = isMinimized();
  const bool maximized = isMaximized();
  // A command that cannot work on this desktop is greyed.
  const WindowCommandSupport desktop = SupportedWindowCommands();
  auto addCommand = [this, popup](const QString& text, UINT id, bool enabled) {
    QAction* action = popup->addAction(text);
    action->setEnabled(enabled);
    connect(action, &QAction::triggered, this, [this, id] {
      Deliver(Message{MessageKind::SysCommand, id});
    });
  };
  addCommand(QStringLiteral("&Restore"), SC_RESTORE, minimized || maximized);
  addCommand(QStringLiteral("&Move"), SC_MOVE, !minimized && !maximized && desktop.move);
  if ((m_template.style & WS_MINIMIZEBOX) != 0) {
    addCommand(QStringLiteral("Mi&nimize"), SC_MINIMIZE, !minimized && desktop.minimize);
  }
  if ((m_template.style & WS_MAXIMIZEBOX) != 0) {
    addCommand(QStringLiteral("Ma&ximize"), SC_MAXIMIZE, !maximized && desktop.maximize);
  }
  popup->addSeparator();
  addCommand(QStringLiteral("&Close") + QStringLiteral("\tAlt+F4"), SC_CLOSE, true);
  if (const CMenu* menu = m_wnd.GetSystemMenu(FALSE)) {
    for (const CMenu::Item& item : menu->Items()) {
      if ((item.flags & MF_SEPARATOR) != 0) {
        popup->addSeparator();
      } else {
        addCommand(ToQString(item.text), item.id, true);
      }
    }
  }
  popup->popup(globalPosition);
}

}  // namespace orvanto
