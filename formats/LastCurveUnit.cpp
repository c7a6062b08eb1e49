/*
 * Builds a two-level VRML tree: the info node is moved into its group, and the group is returned.
 */
#include "formats/LastCurveUnit.h"

#include <memory>

TniVRMLNodePtr CreateLastInfoNode() {
  auto info = std::make_unique<TniVRMLNode_WorldInfo>();
  info->title = "info";
  info->info = {"left"};
  auto group = std::make_unique<TniVRMLNode_Group>();
  group->Name = "lastInfo";
  group->children.push_back(std::move(info));
  return group;
}
