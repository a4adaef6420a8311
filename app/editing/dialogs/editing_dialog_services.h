#pragma once
// What the job-editing windows work with: the parameter store and the layer table, the
// operator's boxes and file choosers, the user's rights and the facts of the machine and
// the open job. The program fills it once at start-up; tests fill it with recorders. A
// question nobody can answer is a refusal.

#include <QImage>
#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/editing/layer_para_page_rules.h"

class CLayerParaTable;
class CSpiralParaTable;
class CParaStore;
class QWidget;

namespace editing {

struct TEditNotice {
  std::string text;
  std::string caption = "Corvane";
  bool warning = true;
  bool yesNo = false;
  /// OK and Cancel buttons (yesNo unset); OK answers kEditAnswerYes.
  bool okCancel = false;
  int timeoutMs = 0;
};

inline constexpr int kEditAnswerYes = 1;

struct TEditingServices {
  CParaStore* params = nullptr;
  CLayerParaTable* table = nullptr;
  std::filesystem::path programDir;
  /// Shows a box; kEditAnswerYes for Yes/OK. Null: every question is answered No.
  std::function<int(const TEditNotice&)> ask;
  /// A file to open (save false) or to write (save true); nullopt when cancelled.
  std::function<std::optional<std::string>(bool save)> chooseFile;
  /// The user's right (101: edit parameters). Null: no right.
  std::function<bool(int right)> hasRight;
  /// True while a job runs (the panel's Start is disabled).
  std::function<bool()> jobRunning;
  /// Contours per layer record (0..12) of the current block; false when unknown.
  std::function<bool(std::array<int, 13>&)> countDrills;
  /// The machine facts of the layer pages.
  std::function<TLayerPageMachine()> machine;
  /// The open job's parameter file while it waits to be taken over (cleared by the
  /// call); nullopt when there is none.
  std::function<std::optional<std::string>()> takePendingJobParameters;
  /// The companion INI of an open job of the program's own kind; nullopt otherwise.
  std::function<std::optional<std::string>()> jobCompanionIni;
  /// The name of a process layer by id; nullopt when there is no such layer.
  std::function<std::optional<std::string>(int id)> layerName;
  /// The process layers the boxes offer: id and name.
  std::function<std::vector<std::pair<int, std::string>>()> layers;
  /// The bounding rectangle of the selected contours: max y, max x, min y, min x;
  /// nullopt when nothing is selected.
  std::function<std::optional<std::array<double, 4>>()> selectionRect;
  /// The spiral-cut parameters (SpiralPara.ini) and what takes them after a save (the
  /// executor).
  std::shared_ptr<CSpiralParaTable> spirals;
  std::function<void()> spiralsSaved;
  /// The global parameter page of the layer dialog as a child of the given window;
  /// null: the tab shows a note.
  std::function<QWidget*(QWidget* parent)> makeGlobalPage;
  /// Colour swatches of the given size, element i for layer index i (solid, framed);
  /// empty when the program has no layer table.
  std::function<std::vector<QImage>(int width, int height)> layerSwatches;
  /// The colour swatch of one process layer by id; a null image for a layer that is
  /// not in use.
  std::function<QImage(int id, int width, int height)> layerSwatchOf;

  int Ask(const TEditNotice& notice) const { return ask ? ask(notice) : 0; }
  bool HasRight(int right) const { return hasRight && hasRight(right); }
  bool JobRunning() const { return jobRunning && jobRunning(); }
};

}  // namespace editing
