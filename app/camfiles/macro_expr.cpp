#include "app/camfiles/macro_expr.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "app/shell/core/logger.h"
#include "platform/core/text.h"

namespace {

// Priority of an operator when it is met, and once it is on the stack.
bool Priorities(char c, int& met, int& stacked) {
  switch (c) {
    case '+':
    case '-': met = 1; stacked = 1; return true;
    case 'X':
    case 'x':
    case '/':
    case '%': met = 2; stacked = 2; return true;
    case '^': met = 4; stacked = 3; return true;  // right-grouping: 2^3^2 is 2^9
    case '(': met = 4; stacked = 0; return true;
    default: return false;
  }
}

bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

// Items of the expression before substitution; the rest is cut with a warning.
constexpr size_t kMaxItems = 256;

// Appends the text printf's "%f" makes of a value of magnitude below 9e9: the exact
// binary value rounded to six decimals, halves to even, with the sign of negative
// values (also when they round to zero). False, with nothing appended, for any other.
bool AppendSixDecimals(double value, std::string& out) {
  if (!(std::fabs(value) < 9e9)) return false;
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  const bool negative = (bits >> 63) != 0;
  const int biased = static_cast<int>((bits >> 52) & 0x7ff);
  std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
  if (biased != 0) mantissa |= std::uint64_t{1} << 52;
  // value = mantissa * 2^-shift; below 9e9 the shift is at least 19.
  const int shift = 1075 - (biased != 0 ? biased : 1);
  const unsigned __int128 scaled = static_cast<unsigned __int128>(mantissa) * 1000000u;  // below 2^73
  std::uint64_t units = 0;
  if (shift < 100) {
    units = static_cast<std::uint64_t>(scaled >> shift);
    const unsigned __int128 rest = scaled - (static_cast<unsigned __int128>(units) << shift);
    const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
    if (rest > half || (rest == half && (units & 1) != 0)) ++units;
  }  // else the value is far below half a unit: zero
  char text[32];
  char* end = text + sizeof text;
  char* p = end;
  std::uint64_t fraction = units % 1000000;
  for (int k = 0; k < 6; ++k, fraction /= 10) *--p = static_cast<char>('0' + fraction % 10);
  *--p = '.';
  std::uint64_t whole = units / 1000000;
  do {
    *--p = static_cast<char>('0' + whole % 10);
    whole /= 10;
  } while (whole != 0);
  if (negative) *--p = '-';
  out.append(p, end);
  return true;
}

}  // namespace

int CExpr::CalcExprValue(std::string_view expr, const std::vector<double>& variables, double& result) {
  std::string& work = m_text;
  work.clear();
  size_t items = 0;
  size_t pos = 0;
  while (pos < expr.size()) {
    if (items == kMaxItems) {
      CLogger::GetInstance()->WriteLine(CLogger::WARNING, "[CExpr::CalcExprValue]The expression is too long(>256)!");
      break;
    }
    ++items;
    if (expr[pos] == '$') {
      ++pos;
      long long n = 0;
      while (pos < expr.size() && IsDecimalDigit(expr[pos])) {
        if (n < 1000000) n = n * 10 + (expr[pos] - '0');
        ++pos;
      }
      if (n < 1 || n > static_cast<long long>(variables.size())) {
        CLogger::GetInstance()->WriteLine(CLogger::ERROR, "[CExpr::CalcExprValue]Need $%d, but only %d paras!",
                                          static_cast<int>(n), static_cast<int>(variables.size()));
        result = 0;
        return 0;
      }
      // Six decimals as printf's %f writes them in the C locale, without printf's cost
      // (a macro aperture evaluates dozens of these); printf for the rare huge value.
      const double value = variables[static_cast<size_t>(n - 1)];
      if (!AppendSixDecimals(value, work)) work += platform::FormatC("%f", value);
    } else {
      work.push_back(expr[pos++]);
    }
  }
  return Evaluate(work, result);
}

bool CExpr::ReadNumber(std::string_view text, size_t& pos, double& value) const {
  double v = 0;
  bool digits = false;
  while (pos < text.size() && IsDecimalDigit(text[pos])) {
    v = v * 10 + (text[pos] - '0');
    ++pos;
    digits = true;
  }
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    double weight = 0.1;
    while (pos < text.size() && IsDecimalDigit(text[pos])) {
      v += (text[pos] - '0') * weight;
      weight /= 10;
      ++pos;
      digits = true;
    }
  }
  value = v;
  return digits;
}

bool CExpr::PushValue(double value) {
  if (m_values.size() >= kMaxPending) return false;
  m_values.push_back(value);
  return true;
}

bool CExpr::ApplyOperator() {
  if (m_ops.empty()) return false;
  Op top = m_ops.back();
  m_ops.pop_back();
  // An operator takes its left operand (the value under it when it was pushed)
  // and exactly one right operand; anything else is a malformed text.
  if (top.op == '(' || top.valuesBelow == 0 || m_values.size() != top.valuesBelow + 1) {
    return false;
  }
  double b = m_values.back();
  m_values.pop_back();
  double a = m_values.back();
  double r = 0;
  switch (top.op) {
    case '+': r = a + b; break;
    case '-': r = a - b; break;
    case 'X':
    case 'x': r = a * b; break;
    case '/':
      if (b == 0) return false;
      r = a / b;
      break;
    case '%': {
      if (!(std::fabs(a) < 2147483647.0) || !(std::fabs(b) < 2147483647.0)) return false;
      long long ia = static_cast<long long>(a);
      long long ib = static_cast<long long>(b);
      if (ib == 0) return false;
      r = static_cast<double>(ia % ib);
      break;
    }
    case '^': r = std::pow(a, b); break;
    default: return false;
  }
  m_values.back() = r;
  return true;
}

int CExpr::Evaluate(std::string_view text, double& result) {
  m_ops.clear();
  m_values.clear();
  result = 0;
  if (text.size() > kMaxText) return 0;
  std::string& work = m_work;
  work.assign(text.data(), text.size());
  work.push_back('=');  // end mark
  size_t pos = 0;
  size_t steps = 0;
  // A value is expected at the start, after '(' and after an operator: a '-' there
  // is the sign of what follows.
  bool expectValue = true;
  while (pos < work.size()) {
    char c = work[pos];
    ++steps;
    if (c == '=') {
      while (!m_ops.empty()) {
        if (!ApplyOperator()) return 0;
      }
      if (m_values.size() != 1 || steps <= 1) return 0;
      result = m_values.back();
      return std::isfinite(result) ? 1 : 0;
    }
    if (IsDecimalDigit(c) || (c == '.' && pos + 1 < work.size() && IsDecimalDigit(work[pos + 1]))) {
      if (!expectValue) return 0;
      double v = 0;
      if (!ReadNumber(work, pos, v) || !PushValue(v)) return 0;
      expectValue = false;
      continue;
    }
    if (c == '-' && expectValue) {
      // Sign: a number takes it directly, a group or a power is negated as a whole
      // by subtracting it from zero.
      size_t next = pos + 1;
      if (next < work.size() && (IsDecimalDigit(work[next]) || work[next] == '.')) {
        double v = 0;
        pos = next;
        if (!ReadNumber(work, pos, v) || !PushValue(-v)) return 0;
        expectValue = false;
        continue;
      }
      if (!PushValue(0.0) || m_ops.size() >= kMaxPending) return 0;
      m_ops.push_back({'-', 1, m_values.size()});
      ++pos;
      continue;
    }
    if (c == ')') {
      if (expectValue) return 0;
      while (!m_ops.empty() && m_ops.back().op != '(') {
        if (!ApplyOperator()) return 0;
      }
      if (m_ops.empty()) return 0;  // no group to close
      m_ops.pop_back();
      ++pos;
      continue;
    }
    int met = 0;
    int stacked = 0;
    if (!Priorities(c, met, stacked)) return 0;  // blanks, letters, a lone point, '$'
    if (c == '(') {
      if (!expectValue) return 0;
    } else {
      if (expectValue) return 0;
      while (!m_ops.empty() && met <= m_ops.back().stacked) {
        if (!ApplyOperator()) return 0;
      }
    }
    if (m_ops.size() >= kMaxPending) return 0;
    m_ops.push_back({c, stacked, m_values.size()});
    expectValue = true;
    ++pos;
  }
  return 0;
}
