// Online help: the offer of the help site in a message box and, on OK, a browser on it.
//
// The browser is started as a program with its arguments, never as a command line handed to a
// shell, and without waiting for it: the main window keeps working while the browser starts.

#include "ui/online_help.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <utility>

#include "platform/dialog.h"
#include "platform/qt_text.h"
#include "platform/win_types.h"

#ifndef ORVANTO_HELP_HOST
#error "ORVANTO_HELP_HOST must name the help site's host (set by the build)"
#endif
static_assert(sizeof(ORVANTO_HELP_HOST) > 1, "ORVANTO_HELP_HOST must not be empty");

namespace orvanto {

namespace {

constexpr std::string_view kScheme = "https://";

ScopedBrowserLaunchHandler::Handler& LaunchHandler() {
  static ScopedBrowserLaunchHandler::Handler handler;
  return handler;
}

std::string SiteAddress() { return std::string(kScheme) + std::string(OnlineHelpHost()); }

}  // namespace

std::string_view OnlineHelpHost() { return ORVANTO_HELP_HOST; }

std::string OnlineHelpMessage() {
  return "Click OK to go to Online help.  If you cannot access online help from this box goto:"
         "\n " +
         SiteAddress();
}

BrowserLaunch ChooseBrowserLaunch(std::string_view browserPath) {
  // The fixed path is a Windows one; elsewhere it is not absolute and must not be looked up in
  // the working directory or on PATH.
  const QFileInfo browser(ToQString(browserPath));
  if (!browserPath.empty() && browser.isAbsolute() && browser.isFile()) {
    return {std::string(browserPath), {std::string(OnlineHelpHost())}};
  }
  return {{}, {SiteAddress()}};
}

bool LaunchBrowser(const BrowserLaunch& launch) {
  if (LaunchHandler()) {
    LaunchHandler()(launch);
    return true;
  }
  if (launch.program.empty()) {
    if (launch.arguments.size() != 1) return false;
    return QDesktopServices::openUrl(QUrl(ToQString(launch.arguments.front())));
  }
  QStringList arguments;
  for (const std::string& argument : launch.arguments) arguments << ToQString(argument);
  return QProcess::startDetached(ToQString(launch.program), arguments);
}

void ShowOnlineHelp(CWnd& owner) {
  if (owner.MessageBox(OnlineHelpMessage(), "Online Help", MB_OKCANCEL | MB_ICONINFORMATION) !=
      IDOK) {
    return;
  }
  // Best effort, as the offer itself says: the address stays in the message for the user to
  // type, so a browser that does not start is not reported again.
  LaunchBrowser(ChooseBrowserLaunch());
}

ScopedBrowserLaunchHandler::ScopedBrowserLaunchHandler(Handler handler)
    : m_previous(std::exchange(LaunchHandler(), std::move(handler))) {}

ScopedBrowserLaunchHandler::~ScopedBrowserLaunchHandler() {
  LaunchHandler() = std::move(m_previous);
}

}  // namespace orvanto
