#pragma once
// The About box: the icon, the program's name and version, one OK button.

#include "platform/dialog.h"

namespace orvanto {

class CAboutDlg : public CDialog {
 public:
  CAboutDlg();
  static const MessageMap* GetThisMessageMap();
  const MessageMap* GetMessageMap() const override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
};

}  // namespace orvanto
