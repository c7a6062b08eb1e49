#pragma once
// The last-combine edition's services to its skin (lasts/LastSkinServicesUnit.h).

void RegisterLastCombineSkinServices();
