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

// The browser of the program's Windows installations, given the host alone.
inline constexpr std::string_view kFixedBrowserPath = "c:\\Progra~1\\Intern~1\\iexplore.exe";

// How the browser is started, without waiting for it. With a program: that program and its
// arguments, detached. Without one: the desktop's default browser on the one argument, a URL.
struct BrowserLaunch {
  std::string program;
  std::vector<std::string> arguments;
};
// `browserPath` with the host as its one argument where that path is absolute on this system
// and names a file; elsewhere the desktop's default browser on "https://" and the host.
BrowserLaunch ChooseBrowserLaunch(std::string_view browserPath = kFixedBrowserPath);
// Starts it, or hands it to the test handler. False when it could not be started.
bool LaunchBrowser(const BrowserLaunch& launch);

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
