#pragma once
// One block import operation (a file inserted, blocks added from a file or a
// drawing). The reload question's answer "to all" is not tied to it: it holds
// for as long as the library is loaded.

/// Scopes nest; only the outermost starts an operation.
class GxBlockImportScope {
 public:
  GxBlockImportScope();
  ~GxBlockImportScope();
  GxBlockImportScope(const GxBlockImportScope&) = delete;
  GxBlockImportScope& operator=(const GxBlockImportScope&) = delete;
};

/// Called as each outermost import operation starts (the dialogs forget the
/// remembered answer there).
using GxBlockImportStart = void (*)();
void RegisterBlockImportStart(GxBlockImportStart start);
