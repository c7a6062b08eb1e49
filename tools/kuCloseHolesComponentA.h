#pragma once
// Closes every hole of a model whose rim has fewer vertices than a limit:
// each open rim is traced from the vertex states and filled by splitting it
// along chords; the new facets are left selected.

#include <cstdint>

#include "model/operations/OperationComponentUnit.h"

class TkuCloseHolesComponentA : public TOperationComponent {
  WB_CLASS(TkuCloseHolesComponentA, TOperationComponent)
  TkuCloseHolesComponentA() = default;

  // 0; -1 "OModel = nil" with neither model; -1 without a text when the
  // run raised.
  int32_t Execute() override;
  bool CanExecute() const override { return true; }

  // Holes whose rim has this many vertices or more stay open.
  int32_t MaxSizeHole = 1000;
  bool ShowMessages = false;

  static void DeclareProperties(TPropertyTable<TkuCloseHolesComponentA>& p) { WB_FIELD(MaxSizeHole); }

 private:
  void CloseHoles(TSysModel& M);
};
