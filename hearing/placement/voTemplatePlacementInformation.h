#pragma once
// Default component placements per shell style, from the file
// "TemplatePlacement.xml" in the program folder:
//
//   <TemplatePlacement>
//     <General> <AxisX>1;0;0</AxisX> <AxisY>0;1;0</AxisY> </General>
//     <Item>
//       <Name>Canal</Name>
//       <Electronics>1; 0; 0; 0; 0; 1; 0; 0; 0; 0; 1; 0; 0; 0; 0; 1</Electronics>
//       <Extra>..</Extra> <Transducer>..</Transducer>
//     </Item> ...
//   </TemplatePlacement>
//
// The root's name does not matter. A matrix is sixteen numbers row by row
// (translation in the last column), a vector three, separated by ";", with
// "." or "," as decimal separator.

#include <cstdint>
#include <string>

#include "foundation/math/wyMath3DUnit.h"
#include "platform/ObjectRoot.h"

// One template: a shell style's placements of the main electronics, of
// extra (free-floating) components and of the transducer.
class TvoTemplatePlacementItem : public TObject {
 public:
  TvoTemplatePlacementItem* Next = nullptr;
  TvoTemplatePlacementItem* Prev = nullptr;
  std::string Name;
  TMatrix4x4f Electronics{};
  TMatrix4x4f Extra{};
  TMatrix4x4f Transducer{};
};

// An owning chain of templates and the templates' axes.
class TvoTemplatePlacementInformation : public TObject {
 public:
  TvoTemplatePlacementInformation() = default;
  ~TvoTemplatePlacementInformation() override;
  TvoTemplatePlacementInformation(const TvoTemplatePlacementInformation&) = delete;
  TvoTemplatePlacementInformation& operator=(const TvoTemplatePlacementInformation&) = delete;

  int32_t Count() const { return count_; }
  TvoTemplatePlacementItem* First() const { return first_; }
  TvoTemplatePlacementItem* Last() const { return last_; }

  TVector3f AxisX{1, 0, 0};
  TVector3f AxisY{0, 1, 0};

  // Appends a new empty item.
  void AddItem();
  // Appends a new item named Name.
  void AddNamedItem(const std::string& name);
  // Frees every item; the axes stay.
  void Clear();
  // The first item whose name equals Name exactly (letter case counts); nil
  // when none.
  TvoTemplatePlacementItem* FindItem(const std::string& name) const;

  // Replaces the items by those of the file. A missing file or one that is
  // not well-formed XML leaves no items. Axes are read from "General" as far
  // as they read and keep their values otherwise (also when the file has no
  // "General"). An item whose three matrices do not all read is dropped.
  void LoadFromFile(const std::string& fileName);

 private:
  // Unlinks and frees the last item.
  void DeleteLast();

  TvoTemplatePlacementItem* first_ = nullptr;
  TvoTemplatePlacementItem* last_ = nullptr;
  int32_t count_ = 0;
};
