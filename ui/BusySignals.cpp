/*
 * Makes the one shared object on the first call to Instance.
 */
#include "ui/BusySignals.h"

BusySignals& BusySignals::Instance() {
  static BusySignals instance;
  return instance;
}
