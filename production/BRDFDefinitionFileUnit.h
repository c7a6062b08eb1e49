#pragma once
// The reflectance definition text file: lines m, c and mu, then for every
// facet in list order, for its corners 0, 1, 2, a line with the corner's
// diffuse colour and a line with its specular colour, three numbers each
// (blue, green, red). A file for F facets has 3 + 6 F lines. Numbers use "."
// whatever the locale; lines end with CR LF.

#include <cstdint>
#include <string>
#include <string_view>

class TSysModel;

// The three model-wide numbers of the first three lines.
struct TBRDFDefinitionHeader {
  float Shine = 50.0f;
  float PhongConst = 1.0f;
  float Mu = 2.0f;
};

// The file's text for Model: the header from its first facet's material
// (the defaults without one), the corner colours of every facet's material;
// a facet without one is written with a new material's colours (zero).
// Numbers are the 23-character form of FloatToStrDigits(-1, ...), joined by
// single blanks.
std::string BRDFDefinitionText(const TSysModel& Model);
// Raises the stream's error when the file cannot be written.
void SaveBRDFDefinitionFile(const TSysModel& Model, const std::string& FileName);

// Reads Text (lines ended by CR LF, LF or CR) into Header and the model: line
// 1 into Header.Shine and the first facet's exponent, line 2 into PhongConst
// and its constant, line 3 into Mu and its refractive index, then the corner
// colours of the facets in list order; from each line the first three
// blank-separated words (leading blanks allowed), a missing word leaving its
// value as it was. Lines beyond 3 + 6 F are ignored; a facet without a
// material is passed over with its six lines. A word that is not a finite
// number raises EConvertError naming the line; what was read before stays.
// Answers the number of lines used.
int32_t ReadBRDFDefinitionText(std::string_view Text, TBRDFDefinitionHeader& Header, TSysModel& Model);
// The same from a file; EFOpenError when it cannot be read.
int32_t LoadBRDFDefinitionFile(const std::string& FileName, TBRDFDefinitionHeader& Header, TSysModel& Model);
