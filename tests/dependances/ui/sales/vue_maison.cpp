// A module keeping its own cache in the store object: refused.
// (It includes nothing: the planted includes are elsewhere.)
void lire(Stockage& s) {
  auto& a = s.memoire("vue-maison");
}
