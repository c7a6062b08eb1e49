#pragma once
// The compare-with-standard edition's services to its skin
// (lasts/LastSkinServicesUnit.h).

void RegisterLastStdCompareSkinServices();
