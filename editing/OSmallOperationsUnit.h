#pragma once
// The work of the small operation forms that is more than one call: the
// sketch extrusion with its switches, and the conversion of every compressed
// model (".z3") of a folder to binary STL beside it.

#include <cstdint>
#include <string>
#include <vector>

class TGauge;
class TSysModel;
class TqeSketchExtrudeComponentA;

struct TExtrudeSketchSettings {
  float Height = 1.0f;
  int32_t Layers = 1;
  // Closed contours get a flat bottom and top.
  bool CloseBottom = true;
  bool CloseTop = true;
  bool ClearSketchListOnExit = true;
};

// With at least one sketch on Output, the component extrudes them in place
// (its method as it stands); then, when asked, Output keeps no sketch.
// Answers whether anything was extruded.
bool ExtrudeSketches(TqeSketchExtrudeComponentA& component, TSysModel& output, const TExtrudeSketchSettings& settings);

// The folder of a file name: the text up to and including its last "\",
// "/" or ":" ("" without one).
std::string FolderOfFileName(const std::string& fileName);

struct TConversionFailure {
  std::string File;
  std::string Reason;
};

// Every file of Folder whose extension is ".z3" (in any letter case), in
// name order, is read and written as binary STL under its name with ".stl".
// Output ends holding the last model converted. A file that cannot be read
// or written is listed in Failures and the next one is taken. Answers the
// number converted.
int32_t ConvertFolderToSTL(const std::string& folder, TSysModel& output, TGauge* gauge,
                           std::vector<TConversionFailure>& failures);
