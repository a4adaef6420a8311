#pragma once
// Arithmetic of Gerber aperture-macro modifiers: "1.08239X$1", "$3=$1+$2".

#include <string>
#include <string_view>
#include <vector>

/// Evaluates macro expressions with an operator-precedence pass: X, x, / and %
/// bind tighter than + and -, ^ binds tightest and groups from the right. The
/// stacks grow as needed up to a fixed bound, so a long or deeply nested text is
/// an error, never an overflow.
class CExpr {
 public:
  /// Replaces each $n by variable n (printed with six decimals) and evaluates the
  /// text. 1 with the result, 0 when a variable is missing or the text is malformed.
  int CalcExprValue(std::string_view expr, const std::vector<double>& variables, double& result);
  /// Evaluates a text without variables; 1 with the result, 0 when malformed.
  int Evaluate(std::string_view text, double& result);

  /// Most operators or values pending at once before the text is refused.
  static constexpr size_t kMaxPending = 1024;
  /// Most characters of one expression after substitution.
  static constexpr size_t kMaxText = 64 * 1024;

 private:
  struct Op {
    char op;
    int stacked;
    size_t valuesBelow;  // values on the stack when the operator was pushed
  };

  bool ReadNumber(std::string_view text, size_t& pos, double& value) const;
  bool ApplyOperator();
  bool PushValue(double value);

  std::vector<Op> m_ops;
  std::vector<double> m_values;
  std::string m_text;  // the expression with its variables written out, kept for its room
  std::string m_work;  // the text being evaluated
};
