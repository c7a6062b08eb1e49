#pragma once
// The append operation: copies of the models of linked model nodes are
// added to the model flowing through its place in the tree, in link order,
// with their splines, sketches and attached objects; with SelectedOnly only
// the selected facets and their corners of each.

#include <vector>

class TSysModel;

// Nil entries are passed over; a model is not appended to itself.
void AppendLinkedModels(TSysModel& output, const std::vector<TSysModel*>& models, bool selectedOnly);
