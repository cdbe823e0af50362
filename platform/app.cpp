// The application object and the entry point.

#include "platform/app.h"

#include <QApplication>
#include <QFileInfo>
#include <QString>
#include <memory>
#include <optional>

#include "platform/dialog.h"
#include "platform/message_box.h"

namespace orvanto {

namespace {

// The registered application object. A later one (a test's) stands in for the earlier one
// while it lives.
CWinApp*& CurrentApp() {
  static CWinApp* app = nullptr;
  return app;
}

}  // namespace

CWinApp::CWinApp() : m_previousApp(CurrentApp()) { CurrentApp() = this; }

CWinApp::~CWinApp() {
  if (CurrentApp() == this) CurrentApp() = m_previousApp;
}

const MessageMap* CWinApp::GetThisMessageMap() {
  static constexpr MessageMapEntry kEntries[] = {
      MapCommand<&CWinApp::OnHelp>(ID_HELP),
  };
  static constexpr MessageMap kMap{&CCmdTarget::GetThisMessageMap, kEntries};
  return &kMap;
}

const MessageMap* CWinApp::GetMessageMap() const { return GetThisMessageMap(); }

BOOL CWinApp::InitInstance() { return TRUE; }

void CWinApp::OnHelp() {
  const std::string text = "No help file is installed with " + AfxGetAppName() +
                           ". Online help is available from the Help menu.";
  ShowMessageBox(m_pMainWnd, text, {}, MB_ICONINFORMATION | MB_OK);
}

CWinApp* AfxGetApp() { return CurrentApp(); }

std::string AfxGetAppName() {
  if (const CWinApp* app = AfxGetApp(); app != nullptr && !app->m_appName.empty()) {
    return app->m_appName;
  }
  return QCoreApplication::applicationName().toStdString();
}

int AfxWinMain(int argc, char* argv[]) {
  // One Qt application per process; a caller that made one already (a test) keeps it.
  std::optional<QApplication> ownApplication;
  if (QCoreApplication::instance() == nullptr) ownApplication.emplace(argc, argv);

  CWinApp* app = AfxGetApp();
  if (app == nullptr) return 0;
  if (app->m_appName.empty()) {
    if (argc > 0 && argv != nullptr && argv[0] != nullptr) {
      app->m_appName = QFileInfo(QString::fromLocal8Bit(argv[0])).completeBaseName().toStdString();
    }
    if (app->m_appName.empty()) app->m_appName = QCoreApplication::applicationName().toStdString();
  }
  QCoreApplication::setApplicationName(QString::fromStdString(app->m_appName));

  if (!app->InitInstance()) {
    // The window objects InitInstance made are gone by now; nothing may use them.
    app->m_pMainWnd = nullptr;
    return 0;
  }
  return QCoreApplication::exec();
}

}  // namespace orvanto
