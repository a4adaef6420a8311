/*
 * Checks the results and refusals of the expression evaluator through its two entry points:
 * Evaluate for plain text, and CalcExprValue for text that holds $n variables. A fixture rebuilds
 * the logger around a recording sink for each test, so tests can also check which message was
 * logged. Several tests run many texts through one CExpr, which also shows that a refused text
 * leaves nothing behind that disturbs the next.
 */
#include "app/camfiles/macro_expr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "app/shell/core/logger.h"

namespace {

struct RecordingSink : ICustomOutputDest {
  std::vector<std::string> lines;
  void output(const std::string& text, int) override { lines.push_back(text); }
};

class MacroExprTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CLogger::DestroyInstance();
    CLogger::GetInstance()->SetOutputFlags(CLogger::OUT_OFF);
    CLogger::GetInstance()->SetSink(&sink);
  }
  // The logger holds a pointer to the sink, a member of the fixture, so it has to go before the
  // fixture is destroyed.
  void TearDown() override { CLogger::DestroyInstance(); }
  bool Logged(const std::string& part) const {
    for (const auto& l : sink.lines)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
  RecordingSink sink;
};

struct Case {
  const char* text;
  double value;
};

TEST_F(MacroExprTest, EvaluatesWithPrecedenceAndGrouping) {
  // Some values tell groupings apart: 8/2/2 is 2 from the left but 8 from the right, and 2^3^2 is
  // 2^9 = 512 from the right but 64 from the left. 7.9%3.9 is 1 because both operands lose their
  // fractions first, giving 7%3.
  const Case cases[] = {
      {"1+2", 3},      {"2+3X4", 14},   {"2x3", 6},      {"8/2/2", 2},     {"7%3", 1},
      {"7.9%3.9", 1},  {"2^3^2", 512},  {"(4-3)", 1},    {"2X(4-3)", 2},   {"(-4)", -4},
      {"(-2X3)", -6},  {"-3+5", 2},     {"10-2-3", 5},   {"2X-3", -6},     {"2X(-3+1)", -4},
      {"-(2+1)", -3},  {"0.5", 0.5},    {"1.08239X0.5", 0.541195},         {"((((1))))", 1},
  };
  CExpr expr;
  for (const auto& c : cases) {
    double r = 0;
    EXPECT_EQ(expr.Evaluate(c.text, r), 1) << c.text;
    EXPECT_NEAR(r, c.value, 1e-9) << c.text;
  }
}

TEST_F(MacroExprTest, MalformedTextsFail) {
  // Blanks and a leading plus are refused although a leading minus is accepted. 5%0.5 fails like a
  // division by zero, since its divisor is cut to 0, and $1 fails because only CalcExprValue
  // replaces variables.
  const char* bad[] = {"1 + 2", "", "1+", "+1", "(1", "1)", "()", "2(3)", "1/0", "5%0.5", "$1", ".", "1..2",
                       "abc", "3++4"};
  CExpr expr;
  for (const char* text : bad) {
    double r = 0;
    EXPECT_EQ(expr.Evaluate(text, r), 0) << text;
  }
}

TEST_F(MacroExprTest, LongAndDeeplyNestedTextsFailWithoutOverflow) {
  CExpr expr;
  double r = 0;
  std::string deep = std::string(5000, '(') + "1" + std::string(5000, ')');
  EXPECT_EQ(expr.Evaluate(deep, r), 0);
  // ^ groups from the right, so no power can be applied before the end and 3000 of them pile up
  // past kMaxPending, 1024.
  std::string chain = "1";
  for (int i = 0; i < 3000; ++i) chain += "^1";
  EXPECT_EQ(expr.Evaluate(chain, r), 0);
  std::string sum = "1";
  for (int i = 0; i < 3000; ++i) sum += "+1";
  EXPECT_EQ(expr.Evaluate(sum, r), 1);  // left-grouping keeps the stacks short
  EXPECT_DOUBLE_EQ(r, 3001);
  EXPECT_EQ(expr.Evaluate(std::string(200000, '1'), r), 0);
}

TEST_F(MacroExprTest, SubstitutesVariablesWithSixDecimals) {
  CExpr expr;
  double r = 0;
  ASSERT_EQ(expr.CalcExprValue("1.08239X$1", {0.5}, r), 1);
  EXPECT_NEAR(r, 0.541195, 1e-12);
  ASSERT_EQ(expr.CalcExprValue("$1", {0.0000004}, r), 1);
  EXPECT_EQ(r, 0.0);
  // The text becomes 2.000000X-0.500000, so a negative variable puts a minus right after an
  // operator.
  ASSERT_EQ(expr.CalcExprValue("$2X$1", {-0.5, 2}, r), 1);
  EXPECT_DOUBLE_EQ(r, -1.0);
}

// A variable stands for the text printf's %f makes of it, rounding included: the
// same number must come out as from evaluating that text, to the bit.
TEST_F(MacroExprTest, VariableReadsAsItsPrintedText) {
  std::vector<double> values = {0.25,        -0.45,      0.0000005,  0.0000015, 0.0000025, -0.0000005, 1.0000005,
                                0.1234565,   2.5e-7,     -0.0,       123456.7890125,       1e15 + 0.5, 3e17,
                                1e200,       -1e300,     0.275,      0.6,        1.08239,
                                0.0078125,   0.0234375,  -0.0078125, 8.9999e9,   -9.5e9,     5e-324,    -1e-310,
                                std::nan(""), HUGE_VAL,  1.5 / 1048576};  // binary halves round to even
  std::mt19937_64 random(56);
  std::uniform_real_distribution<double> spread(-5.0, 5.0);
  for (int i = 0; i < 2000; ++i) values.push_back(spread(random));
  for (int i = 0; i < 200; ++i) values.push_back(std::round(spread(random) * 1e6) / 1e6 + 5e-7);  // halfway
  CExpr expr;
  for (const double v : values) {
    // The longest text here, -1e300, takes 309 characters: a sign, 301 digits, the point and six
    // decimals.
    char text[400];
    std::snprintf(text, sizeof text, "%f", v);
    double printed = 0, substituted = 0;
    const int printedOk = expr.Evaluate(text, printed);
    const int substitutedOk = expr.CalcExprValue("$1", {v}, substituted);
    ASSERT_EQ(substitutedOk, printedOk) << text;
    if (printedOk) {
      EXPECT_EQ(substituted, printed) << text;
    }
  }
}

TEST_F(MacroExprTest, MissingVariableIsReported) {
  CExpr expr;
  double r = 1;
  EXPECT_EQ(expr.CalcExprValue("$1+$2", {1.0}, r), 0);
  EXPECT_TRUE(Logged("[CExpr::CalcExprValue]Need $2, but only 1 paras!"));
  // Numbering starts at $1, so $0 is missing however many variables are given.
  EXPECT_EQ(expr.CalcExprValue("$0", {1.0}, r), 0);
}

TEST_F(MacroExprTest, MoreThan256ItemsAreCutWithAWarning) {
  CExpr expr;
  double r = 0;
  std::string text = "1";
  for (int i = 0; i < 200; ++i) text += "+1";  // 401 items; the cut leaves 128 ones
  ASSERT_EQ(expr.CalcExprValue(text, {}, r), 0);  // the cut ends on an operator
  EXPECT_TRUE(Logged("The expression is too long(>256)!"));
  // Digits count as items one by one: 11 takes two, and 127 pairs of "+1" fill the other 254, so
  // this cut ends on a digit and the text still evaluates.
  text = "11";
  for (int i = 0; i < 200; ++i) text += "+1";
  ASSERT_EQ(expr.CalcExprValue(text, {}, r), 1);
  EXPECT_DOUBLE_EQ(r, 11 + 127);
}

}  // namespace
