#pragma once
// The 2-D profiles file (root "Primitives2D", "ver" "1.0" or "1.1"): named
// 2-D polylines from which collection vents take their cross-sections.
//
//   <Primitives2D ver="1.1">
//     <polylinelist>
//       <polyline>
//         <name>..</name> <description>..</description>
//         <closed>Yes</closed> <linewidth>0,5</linewidth>
//         <pointlist> <point x=".." y=".." z=".."/> ... </pointlist>
//       </polyline> ...
//
// Polylines and points are runs (every element after the first "polyline"
// or "point" counts as one more). Version "1.0" stores names and
// descriptions as UTF-8 bytes, one Windows-1252 character per byte.

#include <cstdint>
#include <string>

#include "foundation/containers/CustomObjectList.h"
#include "foundation/math/wyMath3DUnit.h"
#include "platform/Component.h"

class T2DProfileItem : public TComponent {
  WB_CLASS(T2DProfileItem, TComponent)
  T2DProfileItem() : TComponent(nullptr) {}

  std::string Name;
  std::string Description;
  bool Closed = false;
  float LineWidth = 0;

  int32_t PointCount() const { return points_.Count(); }
  // Nil outside 0 .. PointCount - 1.
  const TVector3fClass* GetPoint(int32_t index) const;
  void AddPoint(const TVector3f& point);

  // Same name, line widths within 0.0001, same Closed, as many points, each
  // within 0.00001 of the other's point at its index.
  bool IsEqual(const T2DProfileItem& other) const;

  static void DeclareProperties(TPropertyTable<T2DProfileItem>& p) {
    WB_FIELD(Name);
    WB_FIELD(Description);
    WB_FIELD(Closed);
    WB_FIELD(LineWidth);
  }

 private:
  TObjectListOf<TVector3fClass> points_{true};
};

class T2DProfilesXML : public TComponent {
  WB_CLASS(T2DProfilesXML, TComponent)
  // Reads the file at once. A file that cannot be opened raises; any other
  // error is shown through the message sink (and kept in LoadError), the
  // profiles read before it staying. A file whose root has no
  // "polylinelist" holds no profiles and is no error.
  explicit T2DProfilesXML(const std::string& fileName);

  const std::string& GetFileName() const { return fileName_; }
  int32_t Count() const { return profiles_.Count(); }
  // Nil outside 0 .. Count - 1.
  T2DProfileItem* GetProfile(int32_t index) const;
  // The first profile named exactly Name; nil when none.
  T2DProfileItem* FindProfile(const std::string& name) const;
  // The message shown while reading; empty when the file read without error.
  const std::string& LoadError() const { return loadError_; }

 private:
  std::string fileName_;
  std::string loadError_;
  TObjectListOf<T2DProfileItem> profiles_{true};
};
