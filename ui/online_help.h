#pragma once
// The online-help command: a message box offering the help site, and on OK a browser on it,
// started directly (never through a command interpreter) so that the window goes on working.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace orvanto {

class CWnd;

// The help site's host, a build setting (ORVANTO_HELP_HOST).
std::string_view OnlineHelpHost();
// The message box text: the offer, a line feed, one blank and the site's address.
std::string OnlineHelpMessage();

// How the browser is started: a program and its arguments, run detached.
struct BrowserLaunch {
  std::string program;
  std::vector<std::string> arguments;
};
// The fixed browser path with the host as its one argument where that program exists;
// elsewhere the desktop's default browser (xdg-open) on the site's address.
BrowserLaunch ChooseBrowserLaunch();

// Shows the offer owned by `owner`; on OK starts the browser.
void ShowOnlineHelp(CWnd& owner);

// While an object of this class lives, browser launches go to `handler` instead of starting a
// process; tests see them through it.
class ScopedBrowserLaunchHandler {
 public:
  using Handler = std::function<void(const BrowserLaunch&)>;
  explicit ScopedBrowserLaunchHandler(Handler handler);
  ~ScopedBrowserLaunchHandler();
  ScopedBrowserLaunchHandler(const ScopedBrowserLaunchHandler&) = delete;
  ScopedBrowserLaunchHandler& operator=(const ScopedBrowserLaunchHandler&) = delete;

 private:
  Handler m_previous;
};

}  // namespace orvanto
