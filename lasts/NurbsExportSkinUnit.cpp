// The NURBS form's service to the IGES export edition.

#include "lasts/NurbsExportSkinUnit.h"

TNurbsExportServices& NurbsExportServices() {
  static TNurbsExportServices services;
  return services;
}
