// kobel-durim: the desktop application, one window.
#include "host/fenetre.hpp"

int main() { return kobel::hote::lancerFenetre(); }
