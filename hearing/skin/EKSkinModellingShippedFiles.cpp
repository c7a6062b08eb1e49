#include "hearing/skin/EKSkinModellingShippedFiles.h"

#include <pugixml.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>

#include "geometry/niUtilUnit.h"
#include "hearing/data/HearingInstrumentMaterialsFileUnit.h"
#include "hearing/orders/HollinItemsUnit.h"
#include "hearing/orders/HollinOrderFileUnit.h"
#include "hearing/shell/jaCustomizationUnit.h"
#include "hearing/skin/EKSkinModellingUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "platform/Exceptions.h"
#include "platform/NumberText.h"

namespace {

// The inner diameters the profiles are given for; the vent form's default
// is 1.6.
constexpr float kVentDiameters[] = {1.0f, 1.6f, 2.0f, 2.5f, 3.0f};
constexpr float kVentWall = 0.8f;

// Numbers as the files store them: '.' and no more digits than a single
// holds.
std::string Num(float value) { return FormatGeneral(value, 7); }

void EnsureFolder(const std::filesystem::path& file) { std::filesystem::create_directories(file.parent_path()); }

void SaveXML(const pugi::xml_document& doc, const std::filesystem::path& file) {
  EnsureFolder(file);
  if (!doc.save_file(file.c_str(), "  ", pugi::format_default, pugi::encoding_utf8))
    throw Exception("Unable to write " + file.string());
}

// A closed octahedron of the given half extents around (0, CentreY, 0), as
// an ASCII STL file: the small stand-in models the materials file names.
void WriteOctahedronSTL(const std::filesystem::path& file, float rx, float ry, float rz, float centreY) {
  EnsureFolder(file);
  std::ofstream out(file);
  if (!out) throw Exception("Unable to write " + file.string());
  const float cy = centreY;
  const float v[6][3] = {{rx, cy, 0}, {-rx, cy, 0}, {0, cy + ry, 0}, {0, cy - ry, 0}, {0, cy, rz}, {0, cy, -rz}};
  // Counter-clockwise seen from outside.
  const int f[8][3] = {{0, 2, 4}, {2, 1, 4}, {1, 3, 4}, {3, 0, 4}, {2, 0, 5}, {1, 2, 5}, {3, 1, 5}, {0, 3, 5}};
  out << "solid part\n";
  for (const auto& t : f) {
    const float* a = v[t[0]];
    const float* b = v[t[1]];
    const float* c = v[t[2]];
    const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const float w[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    float n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
    const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (float& x : n) x /= len;
    out << " facet normal " << Num(n[0]) << ' ' << Num(n[1]) << ' ' << Num(n[2]) << "\n  outer loop\n";
    for (const float* p : {a, b, c}) out << "   vertex " << Num(p[0]) << ' ' << Num(p[1]) << ' ' << Num(p[2]) << '\n';
    out << "  endloop\n endfacet\n";
  }
  out << "endsolid part\n";
  if (!out) throw Exception("Unable to write " + file.string());
}

// A D shape: the half circle of radius R above the flat side on y = 0; an
// ellipse: half axes R and 0.7 R. Rotated profiles are turned by a quarter.
std::vector<std::pair<float, float>> Contour(bool elliptical, bool rotated, float r) {
  std::vector<std::pair<float, float>> points;
  constexpr int kSteps = 24;
  for (int k = 0; k < kSteps; ++k) {
    const double a = 2 * std::numbers::pi * k / kSteps;
    double x = r * std::cos(a);
    double y = (elliptical ? 0.7 * r : r) * std::sin(a);
    if (!elliptical && y < 0) y = 0;
    if (rotated) {
      const double turned = -y;
      y = x;
      x = turned;
    }
    points.emplace_back(static_cast<float>(x), static_cast<float>(y));
  }
  return points;
}

template <class T>
T* AddItem(TMaterialListOf<T>& list, const std::string& id, const std::string& name) {
  list.Add(std::make_unique<T>());
  T* item = list.Last();
  item->ID = id;
  item->Name = name;
  item->Active = true;
  return item;
}

void WriteProfiles(const std::filesystem::path& file) {
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("Primitives2D");
  root.append_attribute("ver") = "1.1";
  pugi::xml_node list = root.append_child("polylinelist");
  for (const std::string& name : ModellingVentContourNames()) {
    const bool outer = name.rfind("Outer ", 0) == 0;
    const bool elliptical = name.find("Elliptical") != std::string::npos;
    const bool rotated = name.find(" rotate D") != std::string::npos;
    const float d = static_cast<float>(ParseFloat(name.substr(name.rfind('D') + 1)).value_or(1.6));
    pugi::xml_node line = list.append_child("polyline");
    line.append_child("name").text() = name.c_str();
    line.append_child("description").text() = (outer ? "Vent wall" : "Vent channel");
    line.append_child("closed").text() = "Yes";
    line.append_child("linewidth").text() = "1";
    pugi::xml_node points = line.append_child("pointlist");
    for (auto [x, y] : Contour(elliptical, rotated, d / 2 + (outer ? kVentWall : 0.0f))) {
      pugi::xml_node p = points.append_child("point");
      p.append_attribute("x") = Num(x).c_str();
      p.append_attribute("y") = Num(y).c_str();
      p.append_attribute("z") = "0";
    }
  }
  SaveXML(doc, file);
}

void WriteTemplatePlacement(const std::filesystem::path& file) {
  // The electronics sit lower in the fuller shells; the extra part beside
  // them, the receiver towards the canal tip.
  struct TPlacement {
    const char* Name;
    float Electronics;
    float Extra;
    float Transducer;
  };
  const TPlacement placements[] = {{"Canal", 4, 2, 9}, {"Half Concha", 2, 0, 8}, {"Full Concha", 0, -2, 7}};
  const auto matrix = [](float ty) { return "1;0;0;0; 0;1;0;" + Num(ty) + "; 0;0;1;0; 0;0;0;1"; };
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("TemplatePlacement");
  pugi::xml_node general = root.append_child("General");
  general.append_child("AxisX").text() = "1;0;0";
  general.append_child("AxisY").text() = "0;1;0";
  for (const TPlacement& p : placements) {
    pugi::xml_node item = root.append_child("Item");
    item.append_child("Name").text() = p.Name;
    item.append_child("Electronics").text() = matrix(p.Electronics).c_str();
    item.append_child("Extra").text() = matrix(p.Extra).c_str();
    item.append_child("Transducer").text() = matrix(p.Transducer).c_str();
  }
  SaveXML(doc, file);
}

void WriteFullTopSTL(const std::filesystem::path& file);

void WriteMaterials(const std::filesystem::path& folder) {
  THearingInstrumentMaterialsFile file;
  AddItem(*file.GetCategories(), "CAT1", "Custom");
  THearingInstrumentModel* model = AddItem(*file.GetModels(), "MOD1", "In the ear");
  model->HearingInstrumentCategoryID = "CAT1";
  model->DefaultShellType = hist_Faceplate;
  AddItem(*file.GetSizes(), "SIZE1", "Full Concha");
  TFaceplateSystem* system = AddItem(*file.GetFaceplateSystems(), "FPS1", "Standard faceplate");
  system->SetSTLDir("Settings\\Faceplates\\FPS1\\");
  WriteOctahedronSTL(folder / "Faceplates" / "FPS1" / "Top.stl", 6, 2, 5, 0);
  WriteOctahedronSTL(folder / "Faceplates" / "FPS1" / "TopHalf.stl", 5, 1.5f, 4, 0);
  // The faceplate the cavities cut by and its view model, and the
  // electronics hanging below the faceplate's plane: without them the
  // placement and the shell have nothing to work with.
  for (const char* name : {"Faceplate.stl", "FaceplateLogic.stl"})
    WriteOctahedronSTL(folder / "Faceplates" / "FPS1" / name, 6, 2, 5, 0);
  for (const char* name : {"Electronic.stl", "SimplifiedElectronics.stl"})
    WriteOctahedronSTL(folder / "Faceplates" / "FPS1" / name, 2, 1.2f, 1.5f, -2);
  // The full concha's top, which the default order's two-splines loft
  // asks for: wider than the plain top, so that it reaches through the
  // ear's wall and the intersection cut has a seam to place its splines
  // round. Without it the selection falls back to the plain top, and the
  // full-concha order is cut as a canal shell.
  WriteFullTopSTL(folder / "Faceplates" / "FPS1" / "FaceplateFull.stl");
  TTransducer* receiver = AddItem(*file.GetTransducers(), "REC1", "Receiver");
  receiver->FileName = "Settings\\Transducers\\Receiver.stl";
  WriteOctahedronSTL(folder / "Transducers" / "Receiver.stl", 1.5f, 3, 1.5f, 0);
  AddItem(*file.GetVents(), "VENT1", "Vent 1.6");
  TWaxGuard* wax = AddItem(*file.GetWaxGuards(), "WAX1", "Wax guard");
  wax->FileName = "Settings\\WaxGuards\\WaxGuard.stl";
  wax->SetInnerDiameter(1.5f);
  wax->SetOuterDiameter(2.5f);
  wax->SetHeight(3);
  WriteOctahedronSTL(folder / "WaxGuards" / "WaxGuard.stl", 1.25f, 1.5f, 1.25f, 0);
  TStepVent* step = AddItem(*file.GetStepVents(), "SV1", "Step vent");
  auto cad = std::make_unique<TsvgtSVGeometryCADFileData>();
  cad->FileName = "Settings\\StepVents\\StepVent.stl";
  step->Geometry = std::move(cad);
  WriteOctahedronSTL(folder / "StepVents" / "StepVent.stl", 2, 2.5f, 2, 0);
  TTipFitting* tip = AddItem(*file.GetTipFittings(), "TIP1", "Tip fitting");
  // A lofted tip.
  tip->FittingData = std::make_unique<TftNormalData>();
  TTemplateOffset* offset = AddItem(*file.GetTemplateOffset(), "TOFF1", "Template offset");
  offset->FileName = "TemplateOffsetTemplate.wrl";
  TShellThickness* thickness = AddItem(*file.GetShellThickness(), "DEFAULT", "Default");
  thickness->SetShellThickness(0.8f);
  thickness->SetMinShellThickness(0.6f);
  AddItem(*file.GetLoftParameters(), "DEFAULT", "Default")->LoftMethod = hilm_TwoSplines;
  TOverlay* overlay = AddItem(*file.GetOverlays(), "OVL1", "Centre cross");
  overlay->FileName = "Images\\Ostrava\\InitialVent24x24.bmp";
  EnsureFolder(folder / "Materials.xml");
  file.SaveToFile((folder / "Materials.xml").string());
}

void WriteCustomization(const std::filesystem::path& file) {
  TjaOstravaCustomization customization;
  customization.EnsureDefaultStepList();
  // Relative: the program folder's "Settings\Materials.xml".
  customization.GetFolders()->ControlPanel = "";
  customization.SaveToFile(file.string());
}

void WriteDefaultOrder(const std::filesystem::path& file) {
  THNItem_Ear ear;
  ear.EarID = "DEFAULT";
  ear.Side = esLeft;
  ear.HAidTypeID = "MOD1";
  ear.HAidSizeID = "SIZE1";
  ear.ElectronicsID = "FPS1";
  ear.PhoneID = "REC1";
  ear.WaxID = "WAX1";
  ear.VentID = "VENT1";
  ear.BatchID = "0";
  ear.ModelTree = "ModellingTree.qvm";
  THNItem_Journal journal;
  THNItemList_EarOptionalComponent optional;
  THNItem_Clinic clinic;
  THNItem_Person person;
  WriteOrderFile(file.string(), &ear, &journal, "", &optional, &clinic, &person);
}

// A closed body round the X axis from X0 to X1: Rings bands of Segments
// quads between two fan caps, its section at (u in 0..1 along the axis,
// angle phi) given by Section as a point.
template <class TSection>
void MakeBody(TSysModel& m, int rings, int segments, TSection section) {
  std::vector<TSysVertex*> v;
  TSysVertex* first = m.AddVertex(section(0.0, 0.0));
  for (int i = 1; i < rings; ++i)
    for (int j = 0; j < segments; ++j)
      v.push_back(m.AddVertex(section(double(i) / rings, 2 * std::numbers::pi * j / segments)));
  TSysVertex* last = m.AddVertex(section(1.0, 0.0));
  const auto at = [&](int i, int j) { return v[size_t((i - 1) * segments + (j % segments))]; };
  for (int j = 0; j < segments; ++j) {
    m.AddFacet(first, at(1, j + 1), at(1, j));
    m.AddFacet(last, at(rings - 1, j), at(rings - 1, j + 1));
  }
  for (int i = 1; i < rings - 1; ++i)
    for (int j = 0; j < segments; ++j) {
      m.AddFacet(at(i, j), at(i, j + 1), at(i + 1, j + 1));
      m.AddFacet(at(i, j), at(i + 1, j + 1), at(i + 1, j));
    }
  m.RecalcNormals(nullptr, true, true);
}

// The full concha's top: the room the shell may fill, a block of 40 x 40 x
// 40 mm on the electronics' side of the faceplate's plane, up to 0.5 mm
// below it. The concha step keeps the part of the closed ear inside it, so
// the seam runs round the ear's wall just below the plane.
void WriteFullTopSTL(const std::filesystem::path& file) {
  TSysModel top;
  MakeBody(top, 3, 4, [](double t, double phi) {
    // A ring of four corners on each face, the caps fanned from the face's
    // centre; X and Z follow the sine and cosine so that the facets face out.
    const float y = t < 0.5 ? -40.5f : -0.5f;
    if (t == 0.0 || t == 1.0) return TVector3f{0, y, 0};
    const double a = phi + std::numbers::pi / 4;
    const double r = 20 * std::numbers::sqrt2;
    return TVector3f{static_cast<float>(r * std::sin(a)), y, static_cast<float>(r * std::cos(a))};
  });
  EnsureFolder(file);
  top.SaveToSTLFile(file.string(), nullptr);
  if (!std::filesystem::exists(file)) throw Exception("Unable to write " + file.string());
}

// A point of an impression-like body along X (about 30 x 16 x 12 mm, bent,
// its bulges repeating in no direction) at U (0..1 along it) and angle Phi;
// Scale 0 gives the point on its axis.
TVector3f ImpressionPoint(double u, double phi, double scale = 1) {
  const double theta = std::numbers::pi * u;
  const double r = scale * 8 * std::pow(std::sin(theta), 0.7) *
                   (1 + 0.18 * std::sin(3 * phi + 4 * u) + 0.12 * std::cos(2 * phi - 7 * u) + 0.08 * std::sin(9 * u));
  const double cx = -15 + 30 * u, cy = 5 * (u - 0.5) * (u - 0.5) - 1.2, cz = 2.5 * std::sin(theta * 1.3);
  return TVector3f{static_cast<float>(cx), static_cast<float>(cy + r * std::cos(phi)),
                   static_cast<float>(cz + 0.75 * r * std::sin(phi))};
}

// The body from From to To (0..1 along it; the canal is the narrow first
// half); a part cut short closes on its axis.
void MakeImpressionBody(TSysModel& m, double from, double to) {
  MakeBody(m, 40, 48, [from, to](double t, double phi) {
    return ImpressionPoint(from + (to - from) * t, phi, t == 0.0 || t == 1.0 ? 0.0 : 1.0);
  });
}

// A left head: an ellipsoid of 150 x 220 x 190 mm whose left side (+X)
// carries the ear.
void MakeHead(TSysModel& m) {
  MakeBody(m, 36, 48, [](double t, double phi) {
    const double theta = std::numbers::pi * t;
    const double r = std::sin(theta);
    return TVector3f{static_cast<float>(-75 * std::cos(theta)), static_cast<float>(110 * r * std::cos(phi)),
                     static_cast<float>(95 * r * std::sin(phi))};
  });
}

void WriteTemplateModels(const std::filesystem::path& folder) {
  TSysModel offset;
  MakeImpressionBody(offset, 0, 1);
  // The template's curves: a ring round the body a quarter along it and the
  // dot on the axis at its tip.
  auto* ring = new TSysSpline();
  ring->Name = "Ring";
  for (int j = 0; j < 48; j += 3) ring->AddPoint(ImpressionPoint(0.25, 2 * std::numbers::pi * j / 48));
  ring->SetClosed(true);
  offset.Splines->Add(ring);
  auto* dot = new TSysSpline();
  dot->Name = "CenterLineDot";
  dot->AddPoint(offset.Vertices.First->Position());
  offset.Splines->Add(dot);
  offset.SaveToVRML((folder / "TemplateOffsetTemplate.wrl").string(), "TemplateOffset", 0, 100, nullptr);

  TSysModel canal;
  MakeImpressionBody(canal, 0, 0.5);
  canal.SaveToVRML((folder / "CanalTemplate.wrl").string(), "Canal", 0, 100, nullptr);

  TSysModel head;
  MakeHead(head);
  head.SaveToVRML((folder / "HeadTemplate_Left.wrl").string(), "HeadLeft", 0, 100, nullptr);
  MirrorModelX(head);
  head.SaveToVRML((folder / "HeadTemplate_Right.wrl").string(), "HeadRight", 0, 100, nullptr);
}

}  // namespace

std::vector<std::string> ModellingVentContourNames() {
  std::vector<std::string> names;
  for (const char* prefix : {"Inner ", "Outer "})
    for (const char* family : {"D shape", "Elliptical"})
      for (bool rotated : {false, true})
        for (float d : kVentDiameters)
          names.push_back(std::string(prefix) + family + (rotated ? " rotate D" : " D") + Num(d));
  return names;
}

std::vector<std::string> WriteModellingShippedFiles(const std::string& folder) {
  const std::filesystem::path root(folder);
  std::filesystem::create_directories(root);
  WriteProfiles(root / "Primitives2D_Vent.xml");
  WriteTemplatePlacement(root / "TemplatePlacement.xml");
  WriteMaterials(root / "Settings");
  WriteCustomization(root / "OstravaCustomization.xml");
  WriteDefaultOrder(root / "OstravaDefaultOrder.xml");
  WriteTemplateModels(root);
  {
    std::ofstream codes(root / "ElectronicsTurnCodes.txt", std::ios::binary);
    codes << TekSkinModelling::ShippedElectronicsTurnCodes();
    if (!codes) throw Exception("Unable to write " + (root / "ElectronicsTurnCodes.txt").string());
  }
  return {"ElectronicsTurnCodes.txt",
          "CanalTemplate.wrl",
          "TemplateOffsetTemplate.wrl",
          "HeadTemplate_Left.wrl",
          "HeadTemplate_Right.wrl",
          "Primitives2D_Vent.xml",
          "TemplatePlacement.xml",
          "Settings/Materials.xml",
          "Settings/Faceplates/FPS1/Top.stl",
          "Settings/Faceplates/FPS1/TopHalf.stl",
          "Settings/Faceplates/FPS1/FaceplateFull.stl",
          "Settings/Faceplates/FPS1/Faceplate.stl",
          "Settings/Faceplates/FPS1/FaceplateLogic.stl",
          "Settings/Faceplates/FPS1/Electronic.stl",
          "Settings/Faceplates/FPS1/SimplifiedElectronics.stl",
          "Settings/Transducers/Receiver.stl",
          "Settings/WaxGuards/WaxGuard.stl",
          "Settings/StepVents/StepVent.stl",
          "OstravaCustomization.xml",
          "OstravaDefaultOrder.xml"};
}
