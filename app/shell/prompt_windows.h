#pragma once
// Small windows other commands open: the loading notice of the camera window, the
// password prompt of protected settings and the fading picture prompt.

#include <QDialog>
#include <QString>
#include <optional>
#include <string>

class QLineEdit;

/// Modeless notice 212 shown while the camera window opens.
class CLoadingDialog : public QDialog {
  Q_OBJECT

 public:
  explicit CLoadingDialog(QWidget* parent = nullptr);
};

/// Modal password prompt 476: the entered text and whether it was confirmed.
class CPasswordFactory : public QDialog {
  Q_OBJECT

 public:
  explicit CPasswordFactory(QWidget* parent = nullptr);
  /// Confirmation (button 1376 or Enter) takes the text and sets the accepted flag.
  void accept() override;

  QString m_strPassword;
  int m_bAccepted = 0;

 private:
  QLineEdit* m_pEdit;
};

/// Runs prompt 476 modally over the parent: the typed text once confirmed, nothing when
/// cancelled. Every unlock button of the program asks through it.
std::optional<std::string> AskSettingsPassword(QWidget* parent);

/// A prompt window that fades in, stays a moment and fades out again.
class CBitmapGrapPrompt : public QDialog {
  Q_OBJECT

 public:
  explicit CBitmapGrapPrompt(QWidget* parent = nullptr);
  /// Fades in over fadeMs, stays holdMs (handling events), fades out and hides.
  void FadePrompt(int fadeMs = 400, int holdMs = 1200);
};
