#pragma once
// The two program-wide settings records: the visualisation record read by the
// model, the view, the renderer and the documents, and the application record
// with the tree-file switches, the edition and the version. Both live here,
// below every library that reads them, so that the whole program shares one
// definition; the application shell fills them from its settings file.
//
// A fresh record holds what the program has before a settings file is read:
// the values the main window sets at its creation and the defaults the
// settings reader applies when no file exists.

#include <cstdint>
#include <string>

#include "platform/Color.h"
#include "platform/Reflection.h"

// How the back faces of a model are lit.
WB_ENUM(TTwoSidedLighting, uint8_t, tsl_NONE, tsl_SOFTWARE, tsl_SYMMETRIC_LIGHT, tsl_HARDWARE);
// Whether the view's lights are directions or points.
WB_ENUM(TLightingType, uint8_t, lt_DIRECTIONAL, lt_POINT);

// The visualisation settings.
struct TGlobalBaseProperty {
  TGlobalBaseProperty();

  // Sub-folder of the program folder that holds the edition's pictures
  // (logo, corner picture, menu bitmaps); empty for the standard folders.
  std::string ImageFolder;
  bool ShowSplines = true;
  // Defaults of new splines.
  float SplineRadius = 0.1f;
  bool SplineDrawPixels = false;
  TColor SplineColour = 0x008000;
  bool UseAcceleration = false;
  // Models drawn in their own colours; off, every model takes UniformColour.
  bool FeatureDependentColours = true;
  bool UniformColourOn = false;
  TColor UniformColour = 0x808080;
  TTwoSidedLighting TwoSidedLighting = tsl_SYMMETRIC_LIGHT;
  TLightingType LightingType = lt_POINT;
  TColor BackgroundColour = 0xFFFFFF;
  TColor TrianglesColour = 0x707070;
  TColor TrianglePointsColour = 0x000000;
  TColor TriangleEdgesColour = 0x000000;
  // Outline of a model's open boundaries, and of marked ones.
  TColor BoundaryColour = 0xFF0000;
  TColor PointCloudColour = 0x000000;
  TColor ShadowColour = 0xC0C0C0;
  TColor MarkedBoundaryColour = 0x000080;
  // Colour of selected facets.
  TColor SelectionColour = 0xFF0000;
  // Display bits ORed with every model's own (2 edges, 4 points, 8 back
  // faces, $10 boundaries, $40 scan directions).
  int32_t GlobalDisplayFlags = 0;
  // Lowest transparency level a model is drawn with.
  int32_t MinimumTransparency = 0;
  // First display list of the view font's characters 32 .. 254, 0 until a
  // document window builds them.
  uint32_t FontListBase = 0;
  bool AllowTransparency = true;
  bool TexturesOff = false;
  float LightAmbient = 0.2f;
  float LightDiffuse = 1.0f;
  float LightSpecular = 0.7f;
  float MaterialAmbient = 0.3f;
  float MaterialDiffuse = 0.8f;
  float MaterialSpecular = 0.6f;
  // On a 0 to 128 scale.
  float MaterialShininess = 100.0f;
  // Start folders of the model open and save dialogs.
  std::string BrowseDirOpenModel;
  std::string BrowseDirSaveModel;
  // The executable's folder with its trailing separator.
  std::string ProgramFolder;
  // Negative: not set.
  float SplineDragParameter = -1.0f;
  bool ShowAnnotations = true;
  float ModelFeatureDrawFactor = 1.0f;
};

// The application settings.
struct TGlobalMordanaProperty {
  TGlobalMordanaProperty();

  // The four switches that travel with every feature-tree file. With
  // AllowFileReset on, reading a tree file takes over the other three.
  bool AllowFileReset = true;
  // Rebuild every dependant after a change, not only the model nodes.
  bool AutoRebuild = true;
  // Reload the file sources of a tree file that is read.
  bool AutoLoad = true;
  // 0 collapse all, 1 expand all, 2 feature dependant.
  uint8_t ExpansionState = 0;
  // Depth sorting of transparent facets.
  bool SortFacets = true;
  bool RealtimeSorting = false;
  int32_t SortInterval = 250;  // ms
  bool ShowModelsDuringRebuild = true;
  // 0 normal user, 1 administrator.
  int32_t UserLevel = 0;
  // The edition that runs (0 to 27). The main window sets it at its creation
  // to the edition it is built for (0, the plain workbench, in this build);
  // a record that no main window has set, as in tests and batch tools, holds
  // 4, the scanning edition, with its title below.
  uint8_t Edition = 4;
  // The edition's title, also the sub-key of its registry settings.
  std::string Title = "Pelvara";
  std::string VersionMajor = "4";
  std::string VersionMinor = "4";
  // Six-character build date.
  std::string Build = "051117";
  std::string VersionText;
  bool ShowVisualisationStatistics = false;
  bool UseSeeReal3DDisplay = false;
  // Window placement from the settings file; -1 is not set.
  int32_t WindowLeft = -1;
  int32_t WindowTop = -1;
  int32_t WindowWidth = -1;
  int32_t WindowHeight = -1;
};

// "4.4 (build 051117) Professional" for the record's version fields; without
// a minor version "4 (build 051117) Professional".
std::string BuildVersionText(const TGlobalMordanaProperty& settings);

// The program's one instance of each record.
TGlobalBaseProperty& GlobalBaseProperty();
TGlobalMordanaProperty& GlobalMordanaProperty();
