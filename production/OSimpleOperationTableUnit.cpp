/*
 * Ties each operation's caption to a position in the list, and each position to a settings page.
 * An index is nothing but the caption's place in the array, so the array, the cases of the page
 * switch and the index constants in the header depend on one another. An entry inserted at place
 * 10 would move each later one down by one, and the cases and constants from 10 up would have to
 * follow.
 */
#include "production/OSimpleOperationTableUnit.h"

const std::array<const char*, kSimpleOperationCount>& SimpleOperationCaptions() {
  // Built on the first call and kept until the program ends, so the reference handed out stays
  // valid. The texts are also the keys that SimpleOperationIndex searches for: changing one letter
  // changes what a caller must pass. With fewer than 67 entries the rest would be null pointers,
  // which the string comparison there cannot take.
  static const std::array<const char*, kSimpleOperationCount> captions = {
      "Keep largest connected object",
      "Swap normals",
      "Mirror in xy-plane",
      "Clear selections",
      "Split long edges",
      "Convert files : .z3 --> .stl",
      "Create safety 2D countour",
      "Change Calibration",
      "Create 3D Printer Supports",
      "Calibrate swing axis",
      "Inspect DMC file.",
      "Simple Plane Cut",
      "Corvane fast triangulate",
      "Convert to Corvane point cloud",
      "Find points used to extract preparation line",
      "Extract preparation line",
      "Examine scan data (temp.)",
      "Corvane surfacing",
      "Mesh Optimization",
      "Combine last top and bottom curves",
      "UnStitch",
      "Stitch",
      "Calibrate linear axis",
      "Calibrate rotation lag",
      "Calibrate linear lag",
      "Invert spline area selection",
      "Remove slivers (wyS new edition)",
      "Swap edges (wyS edition)",
      "Analyse/Repair model files",
      "Calibrate Using DotPlate",
      "Last grading",
      "Extract points from model",
      "Triangulate Using RBF",
      "Backgound image",
      "Combine transformations",
      "Calculate volume and area",
      "Force normals on outside",
      "Edit point cloud",
      "Convert stl files to z3",
      "Create TSysObject",
      "Flatten",
      "Select Non-Stereo Points",
      "Estimate Swing position",
      "Flatten ij",
      "Show spline lengths",
      "Remove facets",
      "Apply Osmar face scanner texture",
      "Remove texture",
      "Osmar face scanner: Correct texture image light",
      "Remove Non-Stereo Points",
      "Text string to model",
      "Color Vertices by Curvature",
      "Close small holes",
      "Align subscans",
      "Show SubScans and ScanLines",
      "Subscan smoothing",
      "Edge Sharpening",
      "Point Quality Colours",
      "Remove camera points",
      "Check Occlusion",
      "Upgrade All Points",
      "Merge two impressions",
      "Average Subscans",
      "Extract triangulated subscan",
      "Compare two dotplate calibration point sets",
      "Transform by matrix",
      "Draw simple vector or ball",
  };
  return captions;
}

int32_t SimpleOperationIndex(const std::string& caption) {
  const auto& captions = SimpleOperationCaptions();
  for (int32_t i = 0; i < kSimpleOperationCount; ++i)
    if (caption == captions[static_cast<size_t>(i)]) return i;
  return -1;
}

std::string SimpleOperationPage(int32_t index) {
  switch (index) {
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 10:
    case 11:
    case 13:
    case 14:
    case 16:
    case 17:
    case 26:
    case 27:
    case 28:
    case 29:
    case 30:
    case 33:
    case 34:
    case 37:
      return std::to_string(index);
    // These four operations share a page whose caption is the whole text with its commas, so 22
    // answers "9,22,23,24" and not "22".
    case 9:
    case 22:
    case 23:
    case 24:
      return "9,22,23,24";
    case 20:
    case 21:
      return "20,21";
    case 39:
      return "38";
    case 46:
      return "39";
    case 48:
      return "40";
    case 49:
      return "44";
    case 50:
      return "42";
    case 51:
      return "43";
    case 53:
      return "45";
    case 54:
      return "46";
    case 55:
      return "47";
    default:
      // 57 to 66 show the pages "48" to "57" in order.
      if (index >= 57 && index <= 66) return std::to_string(index - 9);
      // The -1 that SimpleOperationIndex gives for an unknown caption ends here too, as do 0 and
      // 56.
      return std::string();
  }
}
