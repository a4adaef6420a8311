#pragma once
// The command window beside a view: the prompt, the text being typed and the
// history of prompts and messages. The view window it is attached to owns the
// history and the typed text and pushes both in; a widget that shows the pane
// repaints on Changed.

#include <string>
#include <string_view>

class GxCommandPane {
 public:
  static constexpr std::size_t kMaxText = 250;
  static constexpr std::size_t kMaxLine = 255;

  virtual ~GxCommandPane() = default;

  /// The prompt; empty gives the text of "COMMAND". At most 250 characters. Empties
  /// the text being typed.
  void SetPrompt(std::u16string_view text);
  /// The text being typed, at most 250 characters.
  void SetInput(std::u16string_view text);
  /// The whole history, shown scrolled to its end.
  void SetHistory(std::u16string_view text);
  const std::u16string& Prompt() const { return prompt_; }
  const std::u16string& Input() const { return input_; }
  const std::u16string& History() const { return history_; }
  /// Prompt, one space, input: at most 255 characters.
  std::u16string CurrentLine() const;

  /// A hidden pane takes no typed lines.
  bool shown = true;

 protected:
  virtual void Changed() {}

 private:
  std::u16string prompt_;
  std::u16string input_;
  std::u16string history_;
};
