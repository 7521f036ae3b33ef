// A module keeping its own cache in the store object: refused.
#include "ui/core/stockage.hpp"
void lire(kobel::Stockage& s) {
  auto& a = s.memoire("vue-maison");
}
