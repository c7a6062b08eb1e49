/*
 * Holds the program's shell in one atomic pointer, which this code never deletes.
 */
#include "features/DocumentViewHooks.h"

#include <atomic>

namespace {
std::atomic<IDocumentShell*> programShell{nullptr};
}  // namespace

IDocumentShell* GetProgramShell() { return programShell.load(); }

void SetProgramShell(IDocumentShell* shell) { programShell.store(shell); }

TAssyForm* ActiveProgramDocument() {
  // Loaded once, so the test and the calls use the same shell.
  IDocumentShell* shell = GetProgramShell();
  if (!shell || !shell->HasActiveDocument()) return nullptr;
  return shell->DocumentAt(shell->ActiveDocumentIndex());
}
