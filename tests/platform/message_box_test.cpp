// Message boxes: the seam tests answer through, and the real box on the screen.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <string>
#include <vector>

#include "platform/app.h"
#include "platform/message_box.h"

namespace orvanto {
namespace {

TEST(MessageBox, TheHandlerSeesEveryBoxAndAnswersIt) {
  CWinApp app;
  app.m_appName = "Boxes";
  std::vector<MessageBoxRequest> seen;
  ScopedMessageBoxHandler outer([&](const MessageBoxRequest& r) {
    seen.push_back(r);
    return IDCANCEL;
  });
  EXPECT_EQ(ShowMessageBox(nullptr, "First", "", MB_OKCANCEL | MB_ICONINFORMATION), IDCANCEL);
  {
    ScopedMessageBoxHandler inner([](const MessageBoxRequest&) { return IDOK; });
    EXPECT_EQ(ShowMessageBox(nullptr, "Second", "Warning", MB_OK), IDOK);
  }
  // The outer handler is back once the inner one has gone.
  EXPECT_EQ(ShowMessageBox(nullptr, "Third", "Own", MB_OK | MB_ICONERROR), IDCANCEL);
  ASSERT_EQ(seen.size(), 2U);
  EXPECT_EQ(seen[0].text, "First");
  EXPECT_EQ(seen[0].caption, "Boxes");  // an empty caption is the application's name
  EXPECT_EQ(seen[0].style, MB_OKCANCEL | MB_ICONINFORMATION);
  EXPECT_EQ(seen[1].caption, "Own");
}

TEST(MessageBox, TheRealBoxShowsIconButtonsAndCaptionAndEscapeAnswers) {
  struct Case {
    UINT style;
    QMessageBox::Icon icon;
    int buttons;
    int escapeAnswer;
  };
  // clang-format off
  const Case cases[] = {
      {MB_OK | MB_ICONEXCLAMATION,       QMessageBox::Warning,     1, IDOK},
      {MB_OK | MB_ICONERROR,             QMessageBox::Critical,    1, IDOK},
      {MB_OKCANCEL | MB_ICONINFORMATION, QMessageBox::Information, 2, IDCANCEL},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    bool seen = false;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      seen = true;
      EXPECT_EQ(box->windowTitle(), "Caption");
      EXPECT_EQ(box->text(), "Line one\n second");
      EXPECT_EQ(box->icon(), c.icon);
      EXPECT_EQ(static_cast<int>(box->buttons().size()), c.buttons);
      QTest::keyClick(box, Qt::Key_Escape);
    });
    EXPECT_EQ(ShowMessageBox(nullptr, "Line one\n second", "Caption", c.style), c.escapeAnswer);
    EXPECT_TRUE(seen);
  }
  // Enter presses OK.
  QTimer::singleShot(0, [] { QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Return); });
  EXPECT_EQ(ShowMessageBox(nullptr, "Go?", "Caption", MB_OKCANCEL), IDOK);
}

}  // namespace
}  // namespace orvanto
