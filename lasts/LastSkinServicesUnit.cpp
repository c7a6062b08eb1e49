// The last forms' services to the shoe-last skins.

#include "lasts/LastSkinServicesUnit.h"

TLastSkinServices& LastSkinServices() {
  static TLastSkinServices services;
  return services;
}
