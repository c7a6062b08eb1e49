#pragma once
// A text turned into a closed, extruded triangle mesh, glyph after glyph,
// by the TrueType glyph mesher on a font file: each glyph is placed at the
// pen, which moves on by the glyph and LetterSpacing; a blank moves it by
// 400 font units.

#include <cstdint>
#include <string>

class TSysModel;

// Fills Model (nil: a model of the routine's own, dropped at the end) with
// Text in the font of FontFile, Height tall (the scale is Height over the
// larger side of the font's box), Depth deep with DepthSteps layer
// intervals, each curve in Subdivisions segments, the glyphs' front and back
// closed with CloseEnds. False, with nothing done, for a missing font file,
// an empty text or a Depth, Height or Subdivisions that is not positive;
// also false for a font that cannot be read. Characters the font lacks are
// skipped. The glyph mesher is the shape construction's (see
// ShapeConstructionServices.h); without one registered the call raises.
bool BuildTextModel(TSysModel* Model, const std::string& FontFile, const std::string& Text, float Depth, float Height,
                    float LetterSpacing, int32_t Subdivisions, int32_t DepthSteps, bool CloseEnds);

// The text mesher as the hearing-instrument shapes call it: Layers - 1
// intervals along the depth, the glyphs' ends closed with CloseEnds.
inline bool TextToMesh(TSysModel* Model, const std::string& FontFile, const std::string& Text, float Depth,
                       float TextHeight, float ExtraSpacing, int32_t Subdivisions, int32_t LayerIntervals,
                       bool CloseEnds) {
  return BuildTextModel(Model, FontFile, Text, Depth, TextHeight, ExtraSpacing, Subdivisions, LayerIntervals,
                        CloseEnds);
}
