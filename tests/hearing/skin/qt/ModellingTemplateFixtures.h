#pragma once
// The shipped template tree of the hearing-shell edition for window tests:
// where a clean build leaves it, and the forms of its older kinds, which a
// test binary does not pull in by itself.

#include <string>

#include "features/qt/PartSourceRecordsUnit.h"
#include "foundation/util/FileUtils.h"
#include "production/qt/ODiffMapFeatureFormUnit.h"
#include "production/qt/OSimpleOperationFeatureFormUnit.h"

namespace templatefix {

inline std::string ModellingTemplateFile() { return GetApplicationDir() + "app/ModellingTree.qvm"; }

inline void RegisterModellingTemplateForms() {
  RegisterPartAndSourceForms();
  RegisterSimpleOperationForm();
  RegisterDiffMapOperationForm();
}

}  // namespace templatefix
