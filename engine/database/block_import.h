#pragma once
// One block import operation (a file inserted, blocks added from a file or a
// drawing): an answer "to all" given to the reload question holds only inside it.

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
