#pragma once
// What the custom-shape tests share: a program folder whose Fonts folder
// holds DejaVu Sans, a round shell, a box model, and a materials file with
// one shape per build.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "hearing/data/HearingInstrumentMaterialsFileUnit.h"
#include "hearing/data/wyInterfaceToCustomXMLBoolShapes.h"
#include "model/core/MeshFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "support/TempDir.h"
#include "support/TestFont.h"

namespace boolshapes_test {

// Points the program folder at a temporary folder with Fonts/DejaVuSans.ttf
// for as long as it lives.
class TProgramFolder {
 public:
  TProgramFolder() {
    std::filesystem::create_directories(dir_.Path() / "Fonts");
    const std::string& font = testsupport::TestFontFile();
    if (!font.empty()) std::filesystem::copy_file(font, dir_.Path() / "Fonts" / "DejaVuSans.ttf");
    if (const char* was = ::getenv("WB_PROGRAM_DIR")) previous_ = was;
    ::setenv("WB_PROGRAM_DIR", dir_.Path().string().c_str(), 1);
  }
  ~TProgramFolder() {
    if (previous_.empty())
      ::unsetenv("WB_PROGRAM_DIR");
    else
      ::setenv("WB_PROGRAM_DIR", previous_.c_str(), 1);
  }
  TProgramFolder(const TProgramFolder&) = delete;
  TProgramFolder& operator=(const TProgramFolder&) = delete;
  bool HasFont() const { return std::filesystem::exists(dir_.Path() / "Fonts" / "DejaVuSans.ttf"); }
  std::string File(const std::string& name) const { return dir_.File(name); }

 private:
  TTempDir dir_;
  std::string previous_;
};

// A closed sphere of radius Radius about the origin.
inline void MakeRoundShell(TSysModel& m, int levels = 4, float radius = 10.0f) {
  meshfix::MakeSphere(m, levels);
  for (TSysVertex* v : m.Vertices) v->SetPosition(VectorScale3f(v->Position(), radius));
  m.RecalcNormals(nullptr, true, true);
}

// A closed box between two corners, facing out.
inline void MakeBox(TSysModel& m, const TVector3f& lo, const TVector3f& hi) {
  std::vector<TSysVertex*> v;
  for (int i = 0; i < 8; ++i)
    v.push_back(m.AddVertex({(i & 1) ? hi.X : lo.X, (i & 2) ? hi.Y : lo.Y, (i & 4) ? hi.Z : lo.Z}));
  const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (const auto& q : quads) {
    m.AddFacet(v[q[0]], v[q[1]], v[q[2]]);
    m.AddFacet(v[q[0]], v[q[2]], v[q[3]]);
  }
  m.RecalcNormals(nullptr, true, true);
}

inline std::unique_ptr<TgtTextData> Text(const std::string& caption, float size = 4.0f) {
  auto text = std::make_unique<TgtTextData>();
  text->Caption = caption;
  text->FontType = "DejaVuSans.ttf";
  text->FontSize = size;
  text->Subdivisions = 2;
  text->ExtraSpaceBetweenChars = 0.2f;
  return text;
}

// A geometry shape placed by the user through the slot variable, floating
// on the surface at Height.
inline std::unique_ptr<TShapeItem> PlacedShape(const std::string& id, std::unique_ptr<TGeometryData> geometry,
                                               const std::string& variable, float height, bool constHeight) {
  auto orientation = std::make_unique<TotFloatData>();
  orientation->BoolHeight = height;
  orientation->BoolConstHeight = constHeight;
  auto placement = std::make_unique<TptUserPlacementData>();
  placement->PlacementVar = variable;
  placement->OrientationData = std::move(orientation);
  auto data = std::make_unique<TstGeometryOnShellData>();
  data->GeometryData = std::move(geometry);
  data->PlacementData = std::move(placement);
  auto shape = std::make_unique<TShapeItem>();
  shape->ID = id;
  shape->Name = id;
  shape->ShapeData = std::move(data);
  return shape;
}

// A sequence of the shapes named, active and unrestricted.
inline std::unique_ptr<TSequence> Sequence(const std::string& id, const std::vector<std::string>& shapes) {
  auto sequence = std::make_unique<TSequence>();
  sequence->ID = id;
  sequence->Name = id;
  sequence->Active = true;
  for (const std::string& s : shapes) {
    auto build = std::make_unique<TBuildItem>();
    build->ShapeID = s;
    sequence->AddBuild(std::move(build));
  }
  return sequence;
}

}  // namespace boolshapes_test
