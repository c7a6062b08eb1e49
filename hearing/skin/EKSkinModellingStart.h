#pragma once
// The hearing-shell skin's start: the unit routines of the tree choice and
// the forms that the window side makes for the skin.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/ObjectRoot.h"

// The output tree of a working tree file: the name up to
// "_ModellingTree.qvm", else up to "_ModellingTreeOut.qvm" (both ignoring
// case), + "_ModellingTreeOut.qvm"; a name with neither gives the suffix
// alone.
std::string GetOutputTreeFileName(const std::string& treeFileName);

// A new empty file of a unique name in the system's temporary folder (prefix
// "QVM"); empty when none can be made.
std::string CreateWorkingOrderFile();

// The window side makes the skin's forms by class name
// ("TEKSkinModellingSelectMaterialsForm", "TEKSkinModellingSaveForm", the
// warning forms whose texts are registered); unset, or for a class it does
// not make, the skin goes on without the form.
std::function<std::unique_ptr<TObject>(std::string_view className)>& ModellingFormFactory();
std::unique_ptr<TObject> CreateModellingForm(std::string_view className);
