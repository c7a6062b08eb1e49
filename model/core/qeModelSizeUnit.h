#pragma once
// Measures of a whole model's size.

class TSysModel;

// 20 divided by the largest extent of the model's bounds, so that scaling by
// it makes the model about 20 units long; 1 when that extent is not positive.
float ModelFitScale(const TSysModel& Model);
// The same factor under the name the rendering of parameter planes uses.
inline float ModelSizeFactor(const TSysModel& Model) { return ModelFitScale(Model); }
// A hundredth of the largest extent of the model's bounds; 0 when that
// extent is not positive (an empty model).
float ModelSizeOnePercent(const TSysModel& Model);
// Scales the model and its splines by ModelFitScale; answers the factor.
float NormalizeModelSize(TSysModel& Model);
