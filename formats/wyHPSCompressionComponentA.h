#pragma once
// The HPS model file: an XML document carrying one triangle mesh as the two
// packed geometry streams (schema "CA") in Base64, the model colour and an
// Annotations element. Documents are written as UTF-8 with a declaration;
// documents declared ISO-8859-1 or Windows-1252 are converted to UTF-8 before
// parsing, and the other encodings the XML parser recognises are read as
// they are. A compressed CC element is taken before the CA element, and a CC
// element that cannot be read gives way to a CA element beside it.
//
// Failures are caught: the result is -1 and MessageString holds the text.
// The document holds facets only: a model of points alone is refused before
// anything is written, and vertices on no facet are named in a warning once
// the file is written.

#include <cstdint>
#include <string>

#include "model/operations/OperationComponentUnit.h"

class TGauge;
class TMemoryStream;
class TStream;
class TSysModel;

namespace pugi {
class xml_node;
}

class TwyHPSCompressionComponentA : public TOperationComponent {
  WB_CLASS(TwyHPSCompressionComponentA, TOperationComponent)
  TwyHPSCompressionComponentA() = default;

  // Empties Stream and writes the document; 0, or -1 with MessageString.
  int32_t SaveToStream(TSysModel* Model, TMemoryStream& Stream);
  // Reads the document from the stream's start; 0, or -1 with MessageString.
  // A document of another version than "1.0" reads nothing and answers 0.
  int32_t LoadFromStream(TSysModel* Model, TStream& Stream);
  // The geometry, colour and point annotations below the root element;
  // raises on failure.
  void ReadGeometry(pugi::xml_node Root, TSysModel* Model);

  const std::string& GetMessageString() const { return MessageString; }

  // Neither is used; kept for the callers that set them.
  float Accuracy = 0.01f;
  TGauge* Gauge = nullptr;

  static void DeclareProperties(TPropertyTable<TwyHPSCompressionComponentA>& p) { WB_FIELD(Accuracy); }

 private:
  void ReadMesh(pugi::xml_node Root, TSysModel* Model);
  std::string MessageString;
};

// Base64 of the whole stream in one run of text.
void HPSBase64Encode(TStream& Stream, std::string& Text);
// Clears Stream and writes the decoded bytes. XML whitespace (blank, tab, line
// breaks) between the characters is skipped; any other character outside the
// alphabet raises "Unknown base 64 caracter".
void HPSBase64Decode(const std::string& Text, TMemoryStream& Stream);

// 0 when the extension (case ignored) is not ".HPS". Otherwise 1 once the
// file is written in full, or -1 with the reason in MessageText and the file
// left as it was.
int32_t SaveModelToHPS(const std::string& FileName, TSysModel* Model, TGauge* Gauge,
                       std::string* MessageText = nullptr);
// 0 when the extension is not ".HPS"; 1 once the file is read, -1 with the
// reason in MessageText when it cannot be opened or read.
int32_t LoadModelFromHPS(const std::string& FileName, TSysModel* Model, TGauge* Gauge,
                         std::string* MessageText = nullptr);
