#pragma once
// Windows built from dialog templates: CWnd (the part every window shares), CDialog (modal run,
// initialisation, OK and Cancel, data exchange) and CMenu (the window's system menu).
//
// A dialog's window is made afresh by every DoModal from its template and destroyed when the run
// ends; the C++ object outlives it. The window is a Qt top-level widget with the template's menu
// bar and, below it, the client area: a fixed-size widget whose top-left corner is the origin of
// every dialog-unit position and every painted pixel.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/icon.h"
#include "platform/message_map.h"
#include "platform/resources.h"
#include "platform/win_types.h"

class QWidget;

namespace orvanto {

class CDataExchange;
class DialogWindow;  // the Qt side of a running dialog (platform internal)

// The system menu. Desktops other than Windows own the title-bar menu, so every window carries
// its own: a popup with the window commands this desktop supports (Move, Minimize, Close) and
// whatever the program appends. It opens with Alt+Space and from the icon at the left end of
// the menu bar; a choice arrives at the window as a SysCommand message.
class CMenu {
 public:
  BOOL AppendMenu(UINT flags, UINT id = 0, std::string_view text = {});
  struct Item {
    UINT flags;
    UINT id;
    std::string text;
  };
  const std::vector<Item>& Items() const { return m_items; }

 private:
  std::vector<Item> m_items;
};

class CWnd : public CCmdTarget {
 public:
  CWnd() = default;
  ~CWnd() override;
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  // The window exists (between creation and destruction of a modal run).
  bool IsWindowCreated() const;

  int MessageBox(std::string_view text, std::string_view caption = {}, UINT type = MB_OK);
  // Asks for a repaint of the whole client area (the rectangle argument of the original is
  // always null here); erase clears it to the window colour first.
  void InvalidateRect(std::nullptr_t, BOOL erase = TRUE);
  BOOL IsIconic() const;
  // Client area in pixels: left and top 0.
  struct Rect {
    int left, top, right, bottom;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
  };
  void GetClientRect(Rect* rect) const;
  // The control with this id, or nullptr.
  QWidget* GetDlgItem(int id) const;
  // The window's system menu (see CMenu); nullptr when the template has no WS_SYSMENU.
  CMenu* GetSystemMenu(BOOL revert);
  void SetIcon(HICON icon, BOOL bigIcon);
  // Default processing of the message being handled (a system command or a close).
  void Default();

  // The client-area widget and the top-level widget while the window exists; else nullptr.
  QWidget* ClientWidget() const;
  QWidget* TopLevelWidget() const;

 protected:
  friend class DialogWindow;
  DialogWindow* m_window = nullptr;
  CMenu m_systemMenu;
  const Message* m_currentMessage = nullptr;  // the message whose handler runs, for Default()
};

class CDialog : public CWnd {
 public:
  // parent: the owner window, or nullptr for "the application's main window, if any".
  explicit CDialog(const DialogTemplate& dialogTemplate, CWnd* parent = nullptr);
  ~CDialog() override;

  static const MessageMap* GetThisMessageMap();  // IDOK -> OnOK, IDCANCEL -> OnCancel
  const MessageMap* GetMessageMap() const override;

  // Creates the window from the template, runs OnInitDialog, centres it (on the owner, or on
  // the screen without one), shows it and runs it modally. Returns the EndDialog code, or -1
  // when the window cannot be created.
  int DoModal();
  void EndDialog(int result);

  // Writes (FALSE) or reads and checks (TRUE) every exchanged control. Returns FALSE when a
  // field could not be read; the exchange stops there.
  BOOL UpdateData(BOOL saveAndValidate = TRUE);

  const DialogTemplate& Template() const { return m_template; }

  // Runs `steps` inside the next modal loop that starts (any dialog), once its window is shown.
  // Tests use it to drive a window that a handler opens modally.
  static void OnNextModalLoop(std::function<void(CDialog&)> steps);

 protected:
  virtual void DoDataExchange(CDataExchange* pDX);
  // Base: writes the members to the controls. Return TRUE to put the focus on the first tab stop.
  virtual BOOL OnInitDialog();
  virtual void OnOK();      // UpdateData(TRUE), and EndDialog(IDOK) only if it succeeded
  virtual void OnCancel();  // EndDialog(IDCANCEL)

 private:
  const DialogTemplate& m_template;
  CWnd* m_parent;
};

}  // namespace orvanto
