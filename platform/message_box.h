#pragma once
// Message boxes, and the seam through which tests see and answer every one of them.

#include <functional>
#include <string>
#include <string_view>

#include "platform/win_types.h"

namespace orvanto {

class CWnd;

struct MessageBoxRequest {
  std::string text;
  std::string caption;
  UINT style;  // MB_OK / MB_OKCANCEL with MB_ICONERROR / MB_ICONEXCLAMATION / MB_ICONINFORMATION
};

// Shows a modal message box owned by `owner` (may be null) and returns IDOK or IDCANCEL.
// An empty caption shows the application's name.
int ShowMessageBox(CWnd* owner, std::string_view text, std::string_view caption, UINT style);

// While an object of this class lives, every message box goes to `answer` instead of the
// screen; its result is the button pressed. Tests use it to read and answer boxes.
class ScopedMessageBoxHandler {
 public:
  using Handler = std::function<int(const MessageBoxRequest&)>;
  explicit ScopedMessageBoxHandler(Handler answer);
  ~ScopedMessageBoxHandler();
  ScopedMessageBoxHandler(const ScopedMessageBoxHandler&) = delete;
  ScopedMessageBoxHandler& operator=(const ScopedMessageBoxHandler&) = delete;

 private:
  Handler m_previous;
};

}  // namespace orvanto
