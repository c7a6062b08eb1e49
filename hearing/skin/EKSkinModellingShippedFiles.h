#pragma once
// The files of the hearing-shell modelling edition that stand in the program
// folder, written by the build (and by tests into a folder of their own):
// the default order, the template placement, the customization with its
// materials file and the models that file names, and the vent profiles.
// Their contents are small but complete enough for every step to find what
// it reads: one model, size, faceplate system, receiver, vent, wax guard,
// step vent, tip fitting, template offset, loft parameters and overlay.

#include <string>
#include <vector>

// Writes the files below Folder (ending in a separator), creating the
// sub-folders; answers the names written, relative to Folder with "/".
// Raises when a file cannot be written.
std::vector<std::string> WriteModellingShippedFiles(const std::string& folder);

// The vent profiles' contour names: "Inner " or "Outer ", the family ("D
// shape" or "Elliptical"), " rotate D" or " D", and the inner diameter.
std::vector<std::string> ModellingVentContourNames();
