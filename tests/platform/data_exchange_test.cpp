// Data exchange on a running dialog: members shown in the fields, fields read back, and a
// field that cannot be read stopping the exchange with the message the user sees.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <cmath>
#include <limits>
#include <string>

#include "tests/platform/dialog_test_support.h"

namespace orvanto::test {
namespace {

QString TextOf(CDialog& dialog, int id) {
  QWidget* widget = dialog.GetDlgItem(id);
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text();
  if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
  ADD_FAILURE() << "no text control " << id;
  return {};
}

bool CheckedOf(CDialog& dialog, int id) {
  return qobject_cast<QAbstractButton*>(dialog.GetDlgItem(id))->isChecked();
}

TEST(DataExchange, WritesMembersIntoTheirControls) {
  CTestDlg dialog;
  dialog.m_bShow = 1;
  dialog.m_dA = 24.0;
  dialog.m_fB = 30.38F;
  dialog.m_strUnit = " in\xC2\xB3";  // UTF-8 both ways
  dialog.m_dC = 1.0 / 3.0;
  RunModal(dialog, [&](CDialog&) {
    // The base OnInitDialog has shown them before the window appeared.
    EXPECT_TRUE(CheckedOf(dialog, IDC_SHOW));
    EXPECT_EQ(TextOf(dialog, IDC_A), "24");
    EXPECT_EQ(TextOf(dialog, IDC_B), "30.38");
    EXPECT_EQ(TextOf(dialog, IDC_UNIT), QString::fromUtf8(" in\xC2\xB3"));
    EXPECT_EQ(TextOf(dialog, IDC_C), "0.333333333333333");
    // A long number shows its leading digits.
    EXPECT_EQ(qobject_cast<QLineEdit*>(dialog.GetDlgItem(IDC_C))->cursorPosition(), 0);

    dialog.m_bShow = 0;
    dialog.m_fB = std::numeric_limits<float>::infinity();
    EXPECT_TRUE(dialog.UpdateData(FALSE));
    EXPECT_FALSE(CheckedOf(dialog, IDC_SHOW));
    EXPECT_EQ(TextOf(dialog, IDC_B), "inf");
  });
}

TEST(DataExchange, ReadsControlsBackIntoMembers) {
  CTestDlg dialog;
  RunModal(dialog, [&](CDialog&) {
    QTest::mouseClick(dialog.GetDlgItem(IDC_SHOW), Qt::LeftButton);
    Type(dialog.GetDlgItem(IDC_A), "  -12.5e1\t");
    Type(dialog.GetDlgItem(IDC_C), "0");
    qobject_cast<QLineEdit*>(dialog.GetDlgItem(IDC_B))->setText("1.23456789");
    qobject_cast<QLabel*>(dialog.GetDlgItem(IDC_UNIT))->setText(" liters");
    EXPECT_TRUE(dialog.UpdateData(TRUE));
    EXPECT_EQ(dialog.m_bShow, 1);
    EXPECT_DOUBLE_EQ(dialog.m_dA, -125.0);
    EXPECT_FLOAT_EQ(dialog.m_fB, 1.23456789F);
    EXPECT_EQ(dialog.m_strUnit, " liters");
    EXPECT_EQ(dialog.m_dC, 0.0);
  });
}

TEST(DataExchange, AFieldThatCannotBeReadStopsTheExchangeThere) {
  struct Case {
    const char* text;
  };
  // clang-format off
  const Case cases[] = {
      {"abc"},
      {""},       // an empty field counts as unreadable
      {"12abc"},
      {"   "},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CWinApp app;
    app.m_appName = "Exchanger";
    CTestDlg dialog;
    dialog.m_dA = 5;
    dialog.m_fB = 6;
    dialog.m_strUnit = "old";
    dialog.m_dC = 7;
    BoxLog log;
    RunModal(dialog, [&](CDialog&) {
      QTest::mouseClick(dialog.GetDlgItem(IDC_SHOW), Qt::LeftButton);  // read before the fault
      Type(dialog.GetDlgItem(IDC_A), QString::fromUtf8(c.text));
      qobject_cast<QLabel*>(dialog.GetDlgItem(IDC_UNIT))->setText("new");
      Type(dialog.GetDlgItem(IDC_C), "8");
      log.boxes.clear();

      EXPECT_FALSE(dialog.UpdateData(TRUE));

      ASSERT_EQ(log.boxes.size(), 1U);
      EXPECT_EQ(log.boxes[0].text, "Please enter a number.");
      EXPECT_EQ(log.boxes[0].caption, "Exchanger");
      EXPECT_EQ(log.boxes[0].style, MB_ICONEXCLAMATION | MB_OK);
      auto* edit = qobject_cast<QLineEdit*>(dialog.GetDlgItem(IDC_A));
      EXPECT_EQ(FocusWidget(), edit);
      EXPECT_EQ(edit->selectedText(), edit->text());
      EXPECT_EQ(edit->text(), QString::fromUtf8(c.text));
      // Read before the field: the check box. It and those after it: untouched.
      EXPECT_EQ(dialog.m_bShow, 1);
      EXPECT_EQ(dialog.m_dA, 5);
      EXPECT_EQ(dialog.m_fB, 6);
      EXPECT_EQ(dialog.m_strUnit, "old");
      EXPECT_EQ(dialog.m_dC, 7);
    });
  }
}

TEST(DataExchange, OkStaysOpenOnAnUnreadableFieldAndTheCaptionDefaultsToTheQtName) {
  CTestDlg dialog;
  BoxLog log;
  const int result = RunModal(dialog, [&](CDialog&) {
    Type(dialog.GetDlgItem(IDC_C), "x");
    QTest::mouseClick(dialog.GetDlgItem(IDOK), Qt::LeftButton);
    EXPECT_TRUE(dialog.ContinueModal());
    EXPECT_EQ(FocusWidget(), dialog.GetDlgItem(IDC_C));
  });
  EXPECT_EQ(result, kLeftOpen);
  ASSERT_EQ(log.boxes.size(), 1U);
  // No application object names the application: Qt's name for it is the caption.
  EXPECT_EQ(log.boxes[0].caption, QCoreApplication::applicationName().toStdString());
}

TEST(DataExchange, NothingHappensWithoutAWindow) {
  CTestDlg dialog;
  dialog.m_dA = 3;
  EXPECT_FALSE(dialog.UpdateData(TRUE));
  EXPECT_FALSE(dialog.UpdateData(FALSE));
  EXPECT_EQ(dialog.m_dA, 3);
}

}  // namespace
}  // namespace orvanto::test
