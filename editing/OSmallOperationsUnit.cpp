/*
 * Runs sketch extrusion on a model and batch conversion of a folder to STL. The extrusion copies
 * its settings into a component owned by the caller and works on the sketches the output already
 * holds. The conversion first collects and sorts the matching files, then reads and saves each one
 * through a model of its own, so one bad file costs only its own entry in the failure list.
 */
#include "editing/OSmallOperationsUnit.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <system_error>

#include "formats/wyCompressionComponentA.h"
#include "foundation/util/FileUtils.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "tools/qeSketchExtrudeComponentA.h"

bool ExtrudeSketches(TqeSketchExtrudeComponentA& component, TSysModel& output, const TExtrudeSketchSettings& s) {
  // Without a sketch the component is not touched, and its earlier settings stay.
  if (output.Sketches->SketchCount < 1) return false;
  component.IModel = nullptr;
  component.OModel = &output;
  component.ExtrudeHeight = s.Height;
  component.ExtrudeLayers = s.Layers;
  component.CloseExtrudeBottom = s.CloseBottom ? cmPlanar : cmNone;
  component.CloseExtrudeTop = s.CloseTop ? cmPlanar : cmNone;
  component.Execute();
  if (s.ClearSketchListOnExit) output.Sketches->Clear();
  return true;
}

std::string FolderOfFileName(const std::string& fileName) {
  // For "C:\scans\a.z3" this gives "C:\scans\", and for "C:a.z3" it gives "C:".
  const size_t last = fileName.find_last_of("\\/:");
  return last == std::string::npos ? std::string() : fileName.substr(0, last + 1);
}

namespace {

bool IsZ3Name(const std::filesystem::path& path) {
  std::string ext = path.extension().string();
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return ext == ".z3";
}

}  // namespace

int32_t ConvertFolderToSTL(const std::string& folder, TSysModel& output, TGauge* gauge,
                           std::vector<TConversionFailure>& failures) {
  namespace fs = std::filesystem;
  const std::string native = NativePath(folder);
  std::vector<fs::path> files;
  std::error_code ec;
  for (fs::directory_iterator it(native.empty() ? "." : native, ec), end; !ec && it != end; it.increment(ec))
    if (IsZ3Name(it->path()) && !it->is_directory(ec)) files.push_back(it->path());
  // Directory iteration has no set order; sorting makes it predictable which model the output ends
  // with.
  std::sort(files.begin(), files.end());
  int32_t converted = 0;
  for (const fs::path& file : files) {
    // Read into a model of its own: a file that cannot be read leaves the
    // last good conversion in the output.
    TSysModel model;
    try {
      TwyCompressionComponentA reader;
      reader.Gauge = gauge;
      reader.LoadFromFile(file.string(), &model);
      fs::path stl = file;
      stl.replace_extension(".stl");
      model.SaveToSTLFile(stl.string(), nullptr);
    } catch (const std::exception& e) {
      failures.push_back({file.filename().string(), e.what()});
      continue;
    }
    // Reached only after the save succeeded, so a model that was read but not written does not
    // replace the output either.
    output.Assign(model);
    ++converted;
  }
  return converted;
}
