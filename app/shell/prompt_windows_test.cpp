/*
 * Checks the progress text and bar, the splash picture and two prompts by what a caller can see:
 * strings, pixels, fields and visibility. Tests that paint or open widgets call shell::test::App()
 * first. Since exec() blocks, a zero timer set beforehand drives the password prompt once its
 * event loop runs.
 */
#include "app/shell/prompt_windows.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include "app/shell/progress_painter.h"
#include "app/shell/shell_test_support.h"
#include "app/shell/splash_screen.h"

namespace {

using shell::test::TempDir;

TEST(ProgressPainter, TextAndColourChangeAtTheirFractions) {
  // The limits are exclusive and depend on counts: with counts 80% is in time and 81% late,
  // without them 60% and 61%.
  struct TCase {
    int done, total;
    bool counts;
    const char* text;
    bool late;
  } cases[] = {
      {80, 100, true, "80 / 100 (80%)", false},
      {81, 100, true, "81 / 100 (81%)", true},
      {60, 100, false, "60%", false},
      {61, 100, false, "61%", true},
      {0, 0, false, "0%", false},  // a total of 0 counts as 1
      {1, 0, true, "1 / 0 (100%)", true},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(ProgressText(c.done, c.total, c.counts).toStdString(), c.text);
    EXPECT_EQ(ProgressIsLate(c.done, c.total, c.counts), c.late) << c.text;
  }
}

TEST(ProgressPainter, BarFillsItsShareOfTheRectangleInGreen) {
  shell::test::App();
  QImage image(200, 20, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  TProgressPainter progress{QRect(0, 0, 200, 20), QColor(Qt::lightGray)};
  progress.PaintProgress(painter, 1, 4, false);
  painter.end();
  // A quarter of 200 pixels is 50, so x 10 lies in the bar and x 150 beyond it.
  EXPECT_EQ(image.pixelColor(10, 3), QColor(0, 128, 0));
  EXPECT_EQ(image.pixelColor(150, 3), QColor(Qt::lightGray));
  EXPECT_EQ(image.pixelColor(199, 10), QColor(0, 128, 0)) << "the green frame";
}

TEST(SplashScreen, ProgramPictureUnlessTheFolderHasOne) {
  shell::test::App();
  TempDir dir;
  {
    CSplashScreen splash(dir.Path());
    EXPECT_EQ(splash.Picture().size(), BuiltInSplashPicture().size());
    EXPECT_EQ(splash.height(), splash.Picture().height() + CSplashScreen::kBandHeight);
    EXPECT_EQ(splash.Text(), QStringLiteral("正在初始化。。。"));
  }
  QImage own(120, 60, QImage::Format_RGB32);
  own.fill(Qt::red);
  ASSERT_TRUE(own.save(QString::fromStdString((dir / "SplashScreen.bmp").string()), "BMP"));
  CSplashScreen splash(dir.Path());
  EXPECT_EQ(splash.width(), 120);
  EXPECT_EQ(splash.height(), 60 + CSplashScreen::kBandHeight);
  splash.SetText(QStringLiteral("正在加载参数设置..."));
  const QImage shown = splash.Render();
  EXPECT_EQ(shown.pixelColor(5, 5), QColor(Qt::red));
  // Two pixels below the 60-high picture, so inside the band.
  EXPECT_EQ(shown.pixelColor(2, 60 + 2), QColor(80, 141, 195)) << "the text band";
}

TEST(PasswordPrompt, ConfirmTakesTheTextCancelLeavesItNotAccepted) {
  shell::test::App();
  {
    CPasswordFactory prompt;
    QTimer::singleShot(0, &prompt, [&prompt] {
      prompt.findChild<QLineEdit*>("1507")->setText("secret");
      prompt.findChild<QPushButton*>("1376")->click();
    });
    EXPECT_EQ(prompt.exec(), QDialog::Accepted);
    EXPECT_EQ(prompt.m_bAccepted, 1);
    EXPECT_EQ(prompt.m_strPassword, "secret");
  }
  CPasswordFactory prompt;
  QTimer::singleShot(0, &prompt, [&prompt] {
    prompt.findChild<QLineEdit*>("1507")->setText("typed");
    // reject() bypasses the accept() override, so the typed text stays in the edit and is not
    // copied to m_strPassword.
    prompt.reject();
  });
  EXPECT_EQ(prompt.exec(), QDialog::Rejected);
  EXPECT_EQ(prompt.m_bAccepted, 0);
  EXPECT_TRUE(prompt.m_strPassword.isEmpty());
}

TEST(FadePrompt, EndsHidden) {
  shell::test::App();
  CBitmapGrapPrompt prompt;
  // 40 ms over 20 steps asks for 2 ms each, but every wait sleeps 5 ms, so the two fades take
  // about 200 ms or more. The call returns after hide(), so visibility can be checked at once.
  prompt.FadePrompt(40, 20);
  EXPECT_FALSE(prompt.isVisible());
}

}  // namespace
