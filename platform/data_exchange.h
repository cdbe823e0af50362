#pragma once
// Dialog data exchange: moves values between a dialog's controls and its members, in the order
// the dialog's DoDataExchange lists them. Reading uses the rules of number_text.h; a field that
// cannot be read shows "Please enter a number." under the application's name, gets the focus
// with its text selected, and every later DDX_ call of that exchange does nothing.

#include <string>

#include "platform/win_types.h"

namespace orvanto {

class CDialog;

class CDataExchange {
 public:
  CDataExchange(CDialog* dialog, BOOL saveAndValidate)
      : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}

  BOOL m_bSaveAndValidate;  // TRUE: controls to members
  CDialog* m_pDlgWnd;

  bool Failed() const { return m_failed; }
  // Reports the field, focuses and selects it, and stops the exchange.
  void Fail(int controlId);

 private:
  bool m_failed = false;
};

void DDX_Text(CDataExchange* pDX, int id, double& value);       // 15 significant digits
void DDX_Text(CDataExchange* pDX, int id, float& value);        // 6 significant digits
void DDX_Text(CDataExchange* pDX, int id, std::string& value);  // any control's text
void DDX_Check(CDataExchange* pDX, int id, int& value);         // 0 clear, 1 ticked

}  // namespace orvanto
