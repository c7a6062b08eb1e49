/*
 * Guards saves to formats that store facets only. One check raises an error for a point model, and
 * another counts the vertices that no facet uses and warns about them; both word their texts
 * through the same helper.
 */
#include "formats/wyFacetOnlyFiles.h"

#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/MessageSink.h"

namespace {

// Only a count of exactly 1 takes the singular, as in "1 point was" against "5 points were".
std::string Counted(int32_t Count, const char* One, const char* Many) {
  return std::to_string(Count) + " " + (Count == 1 ? One : Many);
}

}  // namespace

void RefusePointModel(const TSysModel& Model, const std::string& Format) {
  if (!Model.IsPointCloud()) return;
  throw EWriteError("Cannot save point model to " + Format + " file: the format holds facets only, so the model's " +
                    Counted(Model.Vertices.Count, "point was", "points were") + " not saved");
}

int32_t VerticesOnNoFacet(TSysModel& Model) {
  // A working mark on every corner, rather than links, which a save would
  // otherwise build for a whole model only to count.
  TClearMarksOnExit clear(Model.Vertices, wfMark80);
  // Marking a shared vertex again changes nothing, so the unmarked ones left over are exactly
  // those on no facet.
  for (const TSysFacet* f : Model.Facets)
    for (TSysVertex* v : f->Vertex)
      if (v) v->Flags |= wfMark80;
  int32_t loose = 0;
  for (const TSysVertex* v : Model.Vertices)
    if ((v->Flags & wfMark80) == 0) ++loose;
  return loose;
}

void WarnVerticesNotSaved(TSysModel& Model, const std::string& Format) {
  const int32_t loose = VerticesOnNoFacet(Model);
  if (loose == 0) return;
  ShowWarning(
      "The " + Format + " file holds facets only: " +
      Counted(loose, "vertex of the model that is on no facet was", "vertices of the model that are on no facet were") +
      " not saved");
}
