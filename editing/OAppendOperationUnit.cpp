/*
 * Appends the usable models to the output in list order and sets RenderInvalid even when none was
 * added.
 */
#include "editing/OAppendOperationUnit.h"

#include "model/core/kuSysCoreUnit.h"

void AppendLinkedModels(TSysModel& output, const std::vector<TSysModel*>& models, bool selectedOnly) {
  for (TSysModel* model : models)
    if (model && model != &output) output.AppendModel(*model, selectedOnly);
  output.RenderInvalid = 1;
}
