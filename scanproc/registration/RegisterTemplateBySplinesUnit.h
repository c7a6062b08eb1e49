#pragma once
// Fitting a stored template to a scanned ear: the template is copied onto
// the scan (registered, morphed, its splines and values carried over), the
// fit is refined by ICP on the band of the template between its two
// register cuts, and the scan is rebuilt by the template offset from the
// values it received.

#include <cstdint>
#include <string>

#include "foundation/math/wyMath3DTypes.h"

class TSysModel;
class TGauge;

// Model is the scan and is changed in place: it is rebuilt by the offset and
// ends with the template's "CenterLineDot", "RegisterCutTop" and
// "RegisterCutBottom" splines appended and its spline list hidden.
// TemplateFile is read as a model file (and not changed); Mirror mirrors the
// template in X for a right ear. ReduceFacets is the offset's facet budget;
// it reduces only below the model's facet count. M receives the transform
// that carries the scan into the template's frame. Progress goes to Gauge
// (may be nil) within ProgressStart..ProgressEnd. A missing spline raises
// an Exception naming it; Model then keeps the template copy's changes.
void RegisterTemplateBySplines(TSysModel& Model, const std::string& TemplateFile, bool Mirror, int32_t ReduceFacets,
                               TGauge* Gauge, int32_t ProgressStart, int32_t ProgressEnd, TMatrix4x4f& M);
