#pragma once
// The main design window: the driver's parameters, Calculate, the box results and the response
// chart, with the Units, Box Calculator and Help commands. The design record is its base, so
// every rule of the calculation is the record's and can be tested without a window.

#include <optional>

#include "design/design_record.h"
#include "platform/dialog.h"
#include "platform/icon.h"
#include "ui/box_calc_dlg.h"

namespace orvanto {

class CDesignDlg : public CDialog, public DesignRecord {
 public:
  explicit CDesignDlg(CWnd* parent = nullptr);
  ~CDesignDlg() override;

  static const MessageMap* GetThisMessageMap();
  const MessageMap* GetMessageMap() const override;

  CBoxCalcDlg m_boxCalcDlg;
  HICON m_hIcon = nullptr;

  // Handlers (public so that tests and the application can reach the commands directly).
  void OnSysCommand(UINT id, LPARAM lParam);
  void OnPaint();
  HCURSOR OnQueryDragIcon();
  void OnClose();
  void OnOutputResponse();
  void OnPowerResponse();
  void OnExit();
  void OnAbout();
  void OnCalculate();
  void OnOnlineHelp();
  void OnBoxCalculator();
  void OnEnglish();
  void OnMetric();

  // The chart: its title as drawn and what its curves show.
  std::optional<Picture> DescribePicture() const override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;

 private:
  void ShowAboutBox();
};

}  // namespace orvanto
