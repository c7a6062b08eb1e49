#pragma once
// What the files that hold facets only (".z3" and ".HPS") cannot keep: a
// model of points alone is refused before anything is written, and a
// triangle model's vertices on no facet are named in a warning once the file
// is written, since they are not in it.

#include <cstdint>
#include <string>

class TSysModel;

// Raises EWriteError "Cannot save point model to <Format> file: ..." for a
// model that has vertices and no facet; the text says what was not saved.
void RefusePointModel(const TSysModel& Model, const std::string& Format);
// The number of the model's vertices that no facet uses.
int32_t VerticesOnNoFacet(TSysModel& Model);
// Shows a warning when some of the model's vertices are on no facet and so
// were left out of the file just written; nothing otherwise.
void WarnVerticesNotSaved(TSysModel& Model, const std::string& Format);
