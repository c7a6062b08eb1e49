#pragma once
// The polyline-list file: an XML file "Primitives2D" of named 2-D polylines
// (profiles and outlines), read one polyline at a time by position or by
// name, and appended to.

#include <cstdint>
#include <string>

#include "foundation/persistence/XMLUtilUnit.h"

class T2DPrimitivePolyLine;

class Tqe2DPrimitivePolylineFile : public TXMLHandler {
 public:
  Tqe2DPrimitivePolylineFile() = default;

  // Read the polyline element at Index (from 0, in file order), or the last
  // one named Name or "inner " Name (letter case ignored), into Polyline (a
  // new one when it is null). The polyline is emptied first and left
  // incomplete; points outside its sketch area are dropped. Nothing is read
  // when the element is missing. A coordinate that is no number raises
  // EConvertError, keeping the points read so far.
  void ReadPolyline(T2DPrimitivePolyLine*& Polyline, int32_t Index);
  void ReadPolylineByName(T2DPrimitivePolyLine*& Polyline, const std::string& Name);
  // Appends Polyline under Name (nothing for null), with its closed flag as
  // "TRUE" or "FALSE" and its band width; the polyline itself, its
  // completeness too, is left as it was. Raises EWriteError when the
  // document's root element is not "Primitives2D", which a second root would
  // break.
  void WritePolyline(const T2DPrimitivePolyLine* Polyline, const std::string& Name);

 private:
  void ReadElement(T2DPrimitivePolyLine*& Polyline, pugi::xml_node Element);
};
