#pragma once
// How the main window's Insert menu and insertion buttons add a feature of
// each kind: the command each kind's menu item runs, the kind a button
// stands for, which kinds this build can make, and where a presentation
// item goes in the tree.

#include <cstdint>
#include <string>

#include "features/AssemblyFormUnit.h"

class TFeatureTree;
class TFeatureTreeItem;

// The insertion commands, by the way they place the new feature.
enum class TInsertCommand : uint8_t {
  icDisabled,
  // An operation behind the selected item; Delete is rebuilt, the others
  // opened for editing.
  icOperation,
  // A model node behind the selected item, not opened.
  icModel,
  // A presentation item before the first source.
  icPrimitive,
  // Handed to the quality-control package skin.
  icQCInsert,
  // Shape, scan, copy and new model: a new branch with its model node.
  icSourceBranch,
  // The open dialog.
  icOpenFiles,
  // The quality-control package skin's source files.
  icQCSourceFile,
  // An operation behind the selected item, always opened.
  icInsertOperation,
  // A source under the root, collapsed and opened.
  icInsertSource,
};

// The command of a kind's Insert menu item in Edition.
TInsertCommand InsertMenuCommand(TAssyFeature kind, int32_t edition);

// The kind a button stands for: "af" and the button's name without its
// first Skip characters ("BtnOCleanup" is afOCleanup); afNone when that
// names no kind.
TAssyFeature ButtonKind(const std::string& buttonName, size_t skip = 3);

// Whether the document's factory can make the kind in this build (for the
// presentation items without a factory class, their insert routine).
bool IsKindAvailable(TAssyFeature kind);

// The Insert menu's captions ("" for a kind it does not offer): the kind's
// caption, none for an empty or "DEPRECATED" one.
std::string InsertMenuCaption(TAssyFeature kind);

// Where a presentation item goes: the last item before the first file,
// new-model, file-feature, shape, scan or merge source, walking from the
// first item; the tree's last item when there is no such source, null for
// an empty tree or a tree that starts with one.
TFeatureTreeItem* PrimitiveInsertPlace(const TFeatureTree& tree);
