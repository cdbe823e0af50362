#pragma once
// The fixture of the window tests: one main design window per test, run modally by
// WithMainWindow, with every message box recorded and answered. The platform's own message
// boxes carry the application's name, so the test program takes the program's name for them.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QString>
#include <functional>
#include <string>

#include "platform/app.h"
#include "tests/ui/window_driver.h"
#include "ui/design_dlg.h"

namespace orvanto::test {

class MainWindowTest : public ::testing::Test {
 public:
  void SetUp() override {
    m_savedQtName = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName("Orvanto");
    if (CWinApp* app = AfxGetApp()) {
      m_savedAppName = app->m_appName;
      app->m_appName = "Orvanto";
    }
  }
  void TearDown() override {
    QCoreApplication::setApplicationName(m_savedQtName);
    if (CWinApp* app = AfxGetApp()) app->m_appName = m_savedAppName;
  }

  // Runs the main window with `steps` inside; returns what DoModal returned. The driver ends
  // the window afterwards unless the steps did.
  int WithMainWindow(const std::function<void()>& steps) {
    return RunModal(main, [&](CDialog&) { steps(); });
  }

  CDesignDlg main;
  MessageBoxRecorder boxes;

 private:
  QString m_savedQtName;
  std::string m_savedAppName;
};

}  // namespace orvanto::test
