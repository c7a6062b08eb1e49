#pragma once
// Exchange formats of the model: DXF line work, point, grid, slice and FEM
// files, IGES, and the one loader through which features and components
// open a model file of any supported kind. The ASCII STL files are the
// model's own (model/files/niFileFormatunitSTL.h, included here).

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/math/wyMath3DTypes.h"
#include "model/files/niFileFormatunitSTL.h"

class TStream;
class TSysModel;
class TGauge;

// Finds the file (with LookForZ3 preferring a ".z3" file of the same name
// beside it, except for a point file (PTS, ASC, PTA, TBS, MBF), which loads
// as named; an ".STL" name found only through its ".z3" twin loads the twin;
// a name not found as given is looked for in the program folder),
// reads it with the reader its extension chooses (in any case), and
// finishes the model alike for every format: with BringToCenter moved to the
// origin, normals recomputed, its drawing marked stale. SwapNormals flips the
// facets of STL, WRL, PLY and DXF files only. A point file read into a model
// that holds facets clears the model first. A large PTA file with scan data
// is offered as a compact scan-data cloud (a Yes/No question), which joins
// the model's cloud. True when a reader ran without raising; False for a nil
// model, a file not found (the model untouched), an extension no reader
// knows (also untouched), and any
// of the system's exceptions a reader raised (EAbort too: a reader that
// showed its own message); the model then keeps what the reader built. An
// empty name reads nothing and answers True after the finishing steps.
// Reason (when given) gets why the answer is False: the reader's message,
// "File not found", "File format not supported"; empty after an EAbort
// (the reader has shown its message) and on success.
bool LoadModelFromFile(TSysModel* Model, const std::string& FileName, bool LookForZ3, bool SwapNormals,
                       bool BringToCenter, TGauge* Gauge, std::string* Reason = nullptr);
// Whether a PTA file is large (1,000,000 points or more) and holds scan data
// (version 1, or a first record with scan data); false for a file too short
// to tell and for a version this system does not read.
bool IsLargeScanDataPTA(const std::string& FileName);

// ---------------------------------------------------------------------------
// DXF (release 12) line work

class TSysSplineList;

// A label written after its spline by the flat variant of the writer.
struct TDXFLabel {
  TVector3f Position{};
  // UTF-8; stored in Windows-1252, characters it lacks as "?", line breaks
  // as blanks (a line break would end the group).
  std::string Text;
};

// Writes one POLYLINE per spline (control points as VERTEX entities, the
// closed flag in group 70) behind a fixed header whose extents are those of
// the control points widened by 5 (9995 and -9995 for a list without
// points). Raises the file error when the file cannot be written; the file
// is replaced only once it is complete.
void SaveSplineListToDXF(const std::string& FileName, const TSysSplineList* Splines);
// The same with every z written as 0.0; with Labels, each polyline is
// followed by the TEXT of the label at its position in the list. A list
// shorter than the spline list raises EListError before anything is written.
void SaveSplineListToDXF2D(const std::string& FileName, const TSysSplineList* Splines,
                           const std::vector<TDXFLabel>* Labels);

// Reads the LINE, POINT, CIRCLE, ARC and POLYLINE entities of a DXF file's
// ENTITIES section into Splines (cleared first), one spline each; other
// entities and the other sections' contents are skipped; a file whose
// entities were all skipped is an error that names them. On any error the
// message "Unable to read DXF file (<reason>)" is shown, Splines is left
// empty, the message is put into ErrorText (when given) and the answer is
// false. The gauge goes to ProgressFrom before and to ProgressTo after.
bool LoadDXF(const std::string& FileName, TSysSplineList* Splines, TGauge* Gauge, int32_t ProgressFrom,
             int32_t ProgressTo, std::string* ErrorText = nullptr);

// ---------------------------------------------------------------------------
// Point, grid and slice files

// Appends the points after the marker "#<" (a little-endian 32-bit count,
// then three singles per point) to the model's vertices; a file without the
// marker adds none. A count beyond the file, a point that is no finite
// number or a file that cannot be read empties the vertex list, shows
// "Unable to read MBF file (<reason>)" and answers false.
bool LoadMBFPoints(const std::string& FileName, TSysModel* Model, TGauge* Gauge);

// A triangle model as a pair of fixed-column files for finite-element
// programs: FileName names the element file (extension DAT, ELEM in its
// name; other names write nothing), the node file takes the same name in
// upper case with NODE in place of ELEM before ".DAT". Each triangle becomes
// three quadrilaterals over its corners, its sides' midpoints (one node per
// side, shared by both facets of the side) and its centroid. A model whose
// numbers or coordinates would not fit the columns (999,999 nodes or
// elements, 20 characters a coordinate) is refused before anything is
// written; otherwise both files are replaced together. The gauge is unused.
void ExportFEMFiles(const std::string& FileName, TSysModel* Model, TGauge* Gauge);
// Why saving the model as FileName in the FEM files would write nothing:
// the name is no element file, or the model has no facets. Empty when it
// would be written.
std::string FEMExportRefusal(const std::string& FileName, const TSysModel& Model);
// Reads such a pair back (the element file named; other names read nothing)
// into the cleared model, two triangles per quadrilateral. Line ends may be
// CR LF or LF. A field that is no number raises EConvertError, an element's
// node number outside the node file EListError; what was read stays.
void ImportFEMFiles(const std::string& FileName, TSysModel* Model, TGauge* Gauge);

// Cylindrical grids of radial tool-centre values, 720 a turn along a helix of
// pitch 1.95 around the X axis (MPV: 211 turns from byte 61760; MOD: 148 from
// byte 320): the model is cleared and receives one point per grid node on
// the surface that a toroidal tool (tube radius 16, centre circle 26) leaves.
// A file shorter than its grid raises EReadError.
void LoadMPV(const std::string& FileName, TSysModel* Model);
void LoadMOD(const std::string& FileName, TSysModel* Model);
// The grid radii of Rows turns of values (the part of the loaders that
// computes): every value against the nodes within the tool's reach, or with
// FullLoop against every node (the slow reference the reach is checked by).
std::vector<float> CylindricalGridRadii(const std::vector<float>& Values, int32_t Rows, bool FullLoop);

// Slice point files. Both clear the model, read the points into its vertex
// list and, when the points form 2 or more slices of 3 or more points each,
// join consecutive slices into a band of triangles. SEC: the slice count is
// the sum of lines 3 to 5, points from line 21 up to an empty line, numbers
// with "," or "."; ASL: a header with DIMSLICE and NUMSLICES ("Invalid ASL
// file header" without them) up to a line BODY, then that many point lines
// (fewer raise EReadError), slices told apart by a change of X. A number
// that cannot be read raises EConvertError; the points read so far stay.
void LoadSEC(const std::string& FileName, TSysModel* Model);
void LoadASL(const std::string& FileName, TSysModel* Model);
// Facets between consecutive slices of P points (closed loops) over the
// model's S * P vertices in order ("Wrong number of vertices for slice
// triangulation" otherwise); fewer than 2 slices or 3 points add none. The
// normals are recomputed.
void TriangulateSliceGrid(TSysModel* Model, int32_t S, int32_t P);

// ---------------------------------------------------------------------------
// IGES

// Writes the model's objects as an IGES file (start, global, directory,
// parameter and terminate sections; every object writes its own entities).
// A model with vertices but no objects raises "Cannot save triangle model to
// IGES file"; one with neither gives a file without entities. Nothing is
// written when an object raises.
void SaveModelToIGES(const std::string& FileName, TSysModel* Model);
// Runs the IGES import into Model (emptied once the file's layout has been
// read); 0 on success, -1 with the reason in ErrorText (when given). The
// objects read before an error stay in the model.
int32_t LoadModelFromIGES(const std::string& FileName, TSysModel* Model, TGauge* Gauge, std::string* ErrorText);
