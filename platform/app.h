#pragma once
// The application object and the entry point. Exactly one CWinApp-derived object exists, made
// during static initialisation; AfxWinMain creates the Qt application, names the application
// after the executable (file name without extension) and calls InitInstance.

#include <string>

#include "platform/message_map.h"
#include "platform/win_types.h"

namespace orvanto {

class CWnd;

class CWinApp : public CCmdTarget {
 public:
  CWinApp();  // registers itself as the application; must not touch Qt
  ~CWinApp() override;

  static const MessageMap* GetThisMessageMap();
  const MessageMap* GetMessageMap() const override;

  // Returns FALSE to end the program without a message loop of the platform's own. A main
  // window object that InitInstance makes as a local must not stay named by m_pMainWnd: clear
  // it before returning (the window object's destructor also clears it when it names itself).
  virtual BOOL InitInstance();

  // The default help command (ID_HELP, F1 in a dialog): no help file belongs to the program,
  // and an information box owned by the main window says so.
  void OnHelp();

  CWnd* m_pMainWnd = nullptr;
  std::string m_appName;  // caption of the platform's own message boxes

 private:
  CWinApp* m_previousApp;  // the one registered before, back in place when this one goes
};

// The application object registered last and still alive (one in the program; a test may
// make its own), or nullptr.
CWinApp* AfxGetApp();
// The application's name: the application object's, else the Qt application's.
std::string AfxGetAppName();

// Entry point: call from main(). Creates the QApplication (unless one exists), names the
// application after argv[0] when m_appName is empty, and calls InitInstance: FALSE returns 0
// at once, TRUE runs the Qt event loop and returns its result.
int AfxWinMain(int argc, char* argv[]);

}  // namespace orvanto
