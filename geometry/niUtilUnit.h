#pragma once
// Locale-free number conversions for text model files and exchange formats,
// the control-character filter of report texts, and small helpers over the
// control points of splines and models.

#include <string>
#include <string_view>

// The number in Text after every "," became "." (so 1,5 and 1.5 both give
// 1.5); EConvertError ("'<Text>' is not a valid floating point value") when
// the result is no number, as for a text with two commas.
long double StrToFloatCommaAsDot(std::string_view Text);
// The same with every upper-case "D" read as the exponent letter "E", as IGES
// writes reals (1.5D+02 gives 150); a lower-case "d" stays and is refused.
long double IGESStrToFloat(std::string_view Text);

// A copy of the text without the characters whose code is below 32 (tabs,
// line breaks ...). UTF-8 keeps every other character whole.
std::string StripControlChars(std::string_view Text);

class TSysSpline;
class TSysSplineList;
class TSysModel;

// Appends Source's control points to Target in order: with Move the vertex
// objects themselves change chains (Source ends empty), otherwise Target gets
// new points at their positions.
void AppendSplineVertices(TSysSpline& Target, TSysSpline& Source, bool Move);
// Every control point multiplied by F (about the origin). The curve models
// are dropped: a tube of the old size would be drawn otherwise.
void ScaleSpline(TSysSpline& Spline, float F);
void ScaleSplines(TSysSplineList& List, float F);
// The control polygon's length, with the closing segment of a closed
// spline; 0 for fewer than two points.
float SplineLength(const TSysSpline& Spline);
// Every vertex and spline control point multiplied by F; normals untouched.
void ScaleModelBy(TSysModel& Model, float F);
