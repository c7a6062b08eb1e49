#pragma once
// The last-compare edition's services to its skin (lasts/LastSkinServicesUnit.h):
// the report form's items and Skip box, check-box clicks and the 2-D
// slice's default profile.

void RegisterLastCompareSkinServices();
