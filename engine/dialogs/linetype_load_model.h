#pragma once
// The rules of the load-linetypes dialog (1925) without widgets: reading the
// outline of a linetype file (header "*NAME,description" and one definition line)
// and adding or reloading the chosen linetypes, asking before a reload.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class GxDbLinetype;
class GxDrawing;

namespace gx::dlg {

/// One linetype of a file.
struct LinetypeFileRow {
  std::u16string name;         // at most 63 characters
  std::u16string description;  // at most 255
  std::u16string definition;   // at most 1023
};

/// The rows of a linetype file's bytes (8-bit text in the CP936 code page).
std::vector<LinetypeFileRow> ParseLinetypeText(std::string_view bytes);
/// The rows of a file; false when it cannot be opened (rows untouched).
bool ReadLinetypeFile(const std::u16string& path, std::vector<LinetypeFileRow>& rows);

/// Answers of the four-answer question.
enum YesNoAll : int { kAnswerYes = 902, kAnswerYesToAll = 903, kAnswerNo = 904, kAnswerNoToAll = 905 };

/// What loading the chosen rows did.
struct LinetypeLoadResult {
  int count = 0;                    // added or reloaded
  bool reloaded = false;            // at least one existing linetype was reloaded
  GxDbLinetype* last = nullptr;     // last added, or reloaded after a question
};

/// Adds the rows the drawing lacks and reloads those it has (names compared
/// without regard to case) when `ask` (given the name) answers Yes or Yes to All;
/// Yes to All and No to All answer every later row without asking.
LinetypeLoadResult LoadLinetypes(GxDrawing& drawing, const std::vector<LinetypeFileRow>& chosen,
                                 const std::function<int(const std::u16string& name)>& ask);

}  // namespace gx::dlg
