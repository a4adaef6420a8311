#pragma once
// CSharpessAutoFocusDlg, the sharpness auto focus window (template 507, ribbon 1956).

#include <QDialog>
#include <functional>
#include <memory>

#include "app/settings/sharpness_focus.h"

class DVCutter;

namespace settings {
/// showBoardThickness: puts a board thickness into the process panel (null: no panel).
std::unique_ptr<ISharpnessMachine> MakeCutterSharpnessMachine(CParaStore& params, DVCutter& cutter,
                                                              std::function<void(double mm)> showBoardThickness = {});
}  // namespace settings

class CSharpessAutoFocusDlg : public QDialog {
 public:
  CSharpessAutoFocusDlg(const settings::TSettingsServices& services,
                        std::unique_ptr<settings::ISharpnessMachine> machine, QWidget* parent = nullptr);
  ~CSharpessAutoFocusDlg() override;
  QWidget* Control(int id) const;
  settings::CSharpnessFocus& Focus() { return *m_focus; }

 private:
  void ReadControls();
  void ShowValues();
  std::unique_ptr<settings::ISharpnessMachine> m_machine;
  std::unique_ptr<settings::CSharpnessFocus> m_focus;
};
