#pragma once
// PLY files (a text header, then an ASCII or binary body): written as binary
// little-endian with float coordinates and int index lists; read in all
// three body variants, for files laid out as the common writers lay them
// out: one vertex element whose first three properties are the coordinates,
// then (optionally) one face element whose first property is the triangle
// index list. Further scalar properties of either element are skipped;
// elements after the faces are not read.

#include <cstdint>
#include <string>

class TSysModel;
class TGauge;

// Writes the model; every vertex's Tag becomes its index in the file. The
// file is replaced only once it is completely written. Answers 1.
int32_t SavePLY(const std::string& FileName, TSysModel* Model, TGauge* Gauge);

// Clears the model, then answers 0 when the file does not exist, else reads
// it and answers 1. Every refusal raises one of the system's exceptions whose
// text begins "Unable to load PLY file: "; the model then holds what was
// added before the error. Counts are checked against the file's size before
// anything is reserved. A file without a face element loads as a point
// model.
int32_t LoadPLY(const std::string& FileName, TSysModel* Model, TGauge* Gauge);
