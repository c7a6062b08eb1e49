#pragma once
// Exchange formats of the model: ASCII STL.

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
// raises "Ascii STL file: Keyword <KEYWORD> missing" and a coordinate that
// is no finite number an error naming its facet; the model is then empty.
void LoadASCIISTL(TStream& Stream, TSysModel* Model, TGauge* Gauge);
