#pragma once
// Measures of a whole model's size.

class TSysModel;

// 20 divided by the largest extent of the model's bounds, so that scaling by
// it makes the model about 20 units long; 1 when that extent is not positive.
float ModelFitScale(const TSysModel& Model);
