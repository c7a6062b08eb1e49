#pragma once
// The model's STL files as text (ASCII STL): written from and read into a
// model, beside the binary STL files of the model's own loads and saves.
// formats/niFileFormatunit.h includes this header with the exchange formats.

#include <string>

class TStream;
class TSysModel;
class TGauge;

// Writes the model as ASCII STL text (stored facet normals, corners in
// winding order, numbers like 1.234567E+002, lines ended by CR LF). The file
// is replaced only once it is completely written.
void SaveASCIISTL(const std::string& FileName, TSysModel* Model, TGauge* Gauge);
// Clears the model and reads ASCII STL text from the stream's start, welding
// coincident corners (unit cells, 0.00001 per axis) and turning facets whose
// stored normal contradicts their corner order. Keywords are matched in any
// case; numbers take "," or "." as decimal separator. A missing keyword
// raises "Ascii STL file: Keyword <KEYWORD> missing", a coordinate that is
// no finite number an error naming its facet, and a text without any facet
// "Ascii STL file: no facet found"; the model is then empty. The facets of
// all solids of the file are read into the model, and a file written on
// one line reads like one written on many.
void LoadASCIISTL(TStream& Stream, TSysModel* Model, TGauge* Gauge);
