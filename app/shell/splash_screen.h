#pragma once
// The start-up splash window.

#include <QImage>
#include <QString>
#include <QWidget>
#include <filesystem>

/// A bordered pop-up centred on the screen: the splash picture with a 25-pixel text
/// band below it. The picture is SplashScreen.bmp of the program folder when that
/// file loads, else the program's own picture.
class CSplashScreen : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kBandHeight = 25;

  explicit CSplashScreen(const std::filesystem::path& programDir);
  /// Stores the status text and paints the band at once.
  void SetText(const QString& text);
  QString Text() const { return m_text; }
  const QImage& Picture() const { return m_picture; }
  /// The window's picture as painted (tests).
  QImage Render();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void PaintTo(QPainter& painter);

  QImage m_picture;
  QString m_text = QStringLiteral("正在初始化。。。");
};

/// The program's own splash picture (used when no SplashScreen.bmp is present).
QImage BuiltInSplashPicture();
