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

  // Returns FALSE to end the program without a message loop of the platform's own.
  virtual BOOL InitInstance();

  // The default help command: no help file belongs to the program, and it says so.
  void OnHelp();

  CWnd* m_pMainWnd = nullptr;
  std::string m_appName;  // caption of the platform's own message boxes
};

CWinApp* AfxGetApp();
// The application's name: the application object's, else the Qt application's.
std::string AfxGetAppName();

// Entry point: call from main(). Returns the process's exit status.
int AfxWinMain(int argc, char* argv[]);

}  // namespace orvanto
