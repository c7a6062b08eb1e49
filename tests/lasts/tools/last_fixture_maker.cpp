// Writes the shared test last (tests/lasts/LastFixtures.h) as the files the
// end-to-end tests of the last editions open:
//   last.wrl        the closed last with its named curves and the lastInfo node
//   last_points.pta the whole surface as a point cloud
//   last_scan.asc   the whole surface as densely as a scanner samples it
//   last_side.asc   the side z >= 0, open along the centre plane
// Usage: last_fixture_maker <folder> [--flat-top] [--centred] [--toe <0|1>]
//        [--noise <d>] [--seed <n>] [--scale <f>] [--prepared <0|1>]
//        [--height <f>] [--around <n>]
// With --prepared the last is the prepared one of the surface export
// (tests/lasts/LastNurbsFixture.h; 1: the heel line up to the top rim),
// scaled by --scale after it is made. With --centred every file is moved
// along X to lie about the origin, as the side-view forms want the last.
// --height stretches every file along Y (the height) by that factor: a last
// with a higher leg, whose height spreads more than its width. --around
// sets the points round each section of last_scan.asc (256), so that a
// taller last can be sampled as densely as the plain one.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

#include "formats/LastCurveUnit.h"
#include "formats/niVRMLFileFormatUnit.h"
#include "lasts/LastFixtures.h"
#include "lasts/LastNurbsFixture.h"
#include "platform/NumberText.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: last_fixture_maker <folder> [--flat-top] [--centred] [--toe <0|1>] [--noise <d>] [--seed <n>] "
               "[--scale <f>] [--prepared <0|1>] [--height <f>] [--around <n>]\n");
  return 2;
}

void MoveAlongX(TSysModel& model, float dx) {
  for (TSysVertex* v : model.Vertices) v->X += dx;
  for (TSysSpline* s : *model.Splines)
    for (TSysVertex* v : s->Points()) v->X += dx;
}

void StretchAlongY(TSysModel& model, float factor) {
  if (factor == 1) return;
  for (TSysVertex* v : model.Vertices) v->Y *= factor;
  for (TSysSpline* s : *model.Splines)
    for (TSysVertex* v : s->Points()) v->Y *= factor;
  if (model.Facets.Count > 0) model.RecalcNormals(nullptr, true, true);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::filesystem::path folder = argv[1];
  lastfix::TLastOptions options;
  float noise = 0;
  float height = 1;
  int around = 256;
  uint32_t seed = 1;
  int prepared = -1;
  bool centred = false;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "--flat-top" || a == "--centred") {
      (a == "--centred" ? centred : options.FlatTop) = true;
      continue;
    }
    if (!hasValue) return Usage();
    const auto value = ParseFloat(argv[++i]);
    if (!value) return Usage();
    if (a == "--toe")
      options.ToeShape = int(*value);
    else if (a == "--noise")
      noise = float(*value);
    else if (a == "--seed")
      seed = uint32_t(*value);
    else if (a == "--scale")
      options.Scale = float(*value);
    else if (a == "--prepared")
      prepared = int(*value);
    else if (a == "--height" && *value > 0)
      height = float(*value);
    else if (a == "--around" && *value >= 8 && *value <= 4096)
      around = int(*value);
    else
      return Usage();
  }
  try {
    std::filesystem::create_directories(folder);
    TSysModel last;
    if (prepared >= 0) {
      lastfix::MakePreparedLast(last, /*HeelToRim=*/prepared == 1);
      TMatrix4x4f scale = IdentityMatrix4x4f;
      for (int i = 0; i < 3; ++i) scale[i][i] = options.Scale;
      last.TransformBy(scale, /*TransformCornerNormals=*/false);
    } else {
      lastfix::MakeLast(last, options);
    }
    StretchAlongY(last, height);
    float dx = 0;
    if (centred && last.Vertices.Count > 0) {
      float low = last.Vertices.First->X, high = low;
      for (const TSysVertex* v : last.Vertices) {
        low = std::min(low, v->X);
        high = std::max(high, v->X);
      }
      dx = -(low + high) / 2;
      MoveAlongX(last, dx);
    }
    TniVRMLfile file;
    file.AddNode(CreateLastInfoNode());
    file.AddModel(last, "facetModel", std::string(), /*PerCornerTexCoords=*/false, /*CropTexture=*/false);
    SaveVRMLFile(file, (folder / "last.wrl").string(), nullptr, /*Compressed=*/false, 0, 100);
    TSysModel cloud;
    lastfix::MakeLastPointCloud(cloud, /*OneSide=*/false, 0, seed, options);
    StretchAlongY(cloud, height);
    MoveAlongX(cloud, dx);
    cloud.SaveToFile((folder / "last_points.pta").string(), nullptr);
    lastfix::MakeDenseLastPointCloud(cloud, 360, around, options);
    StretchAlongY(cloud, height);
    MoveAlongX(cloud, dx);
    cloud.SaveToFile((folder / "last_scan.asc").string(), nullptr);
    lastfix::MakeLastPointCloud(cloud, /*OneSide=*/true, noise, seed, options);
    StretchAlongY(cloud, height);
    MoveAlongX(cloud, dx);
    cloud.SaveToFile((folder / "last_side.asc").string(), nullptr);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "last_fixture_maker: %s\n", e.what());
    return 1;
  }
  return 0;
}
