/*
 * Shows a frameless splash window made of a picture and a status band under it. The constructor
 * settles the picture and with it the window's fixed size; SetText changes the status later.
 * PaintTo does the drawing for both paintEvent and Render, so the rendered image matches the
 * window.
 */
#include "app/shell/splash_screen.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>

QImage BuiltInSplashPicture() {
  QImage image(480, 270, QImage::Format_RGB32);
  QPainter painter(&image);
  QLinearGradient sky(0, 0, 0, image.height());
  sky.setColorAt(0.0, QColor(22, 44, 74));
  sky.setColorAt(1.0, QColor(60, 110, 160));
  painter.fillRect(image.rect(), sky);
  painter.setRenderHint(QPainter::Antialiasing);
  // A scanner field with a cut path: what the program does, drawn plainly.
  painter.setPen(QPen(QColor(120, 170, 210), 1));
  // Vertical lines from 40 to 440 and horizontal ones from 40 to 200, 40 apart, give a field of 10
  // by 4 cells.
  for (int x = 40; x <= 440; x += 40) painter.drawLine(x, 40, x, 200);
  for (int y = 40; y <= 200; y += 40) painter.drawLine(40, y, 440, y);
  painter.setPen(QPen(QColor(255, 80, 60), 3));
  painter.drawEllipse(QPoint(160, 120), 50, 50);
  painter.drawRoundedRect(QRect(250, 70, 130, 100), 12, 12);
  painter.setPen(Qt::white);
  QFont font = painter.font();
  font.setPointSize(28);
  font.setBold(true);
  painter.setFont(font);
  painter.drawText(QRect(0, 205, image.width(), 60), Qt::AlignCenter, QStringLiteral("Corvane"));
  return image;
}

CSplashScreen::CSplashScreen(const std::filesystem::path& programDir)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint) {
  setObjectName("SplashScreen");
  const std::filesystem::path file = programDir / "SplashScreen.bmp";
  m_picture.load(QString::fromStdString(file.string()));
  if (m_picture.isNull()) m_picture = BuiltInSplashPicture();
  // The built-in picture of 480 by 270 gives a window of 480 by 295.
  setFixedSize(m_picture.width(), m_picture.height() + kBandHeight);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->geometry();
    // On a 1920 by 1080 screen at the origin the centres are (959, 539) and (239, 147), so the
    // window goes to (720, 392).
    move(area.center() - rect().center());
  }
}

void CSplashScreen::SetText(const QString& text) {
  m_text = text;
  // repaint draws before it returns, where update would wait for the event loop, which may not run
  // during start-up work.
  repaint(0, height() - kBandHeight, width(), kBandHeight);
}

void CSplashScreen::PaintTo(QPainter& painter) {
  painter.drawImage(0, 0, m_picture);
  const QRect band(0, height() - kBandHeight, width(), kBandHeight);
  painter.fillRect(band, QColor(80, 141, 195));
  painter.setPen(Qt::white);
  painter.setBackgroundMode(Qt::TransparentMode);
  painter.drawText(band, Qt::AlignCenter | Qt::TextSingleLine, m_text);
}

void CSplashScreen::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  PaintTo(painter);
}

QImage CSplashScreen::Render() {
  // The new image has undefined pixels; the picture and the band together cover its whole area.
  QImage image(size(), QImage::Format_RGB32);
  QPainter painter(&image);
  PaintTo(painter);
  return image;
}
