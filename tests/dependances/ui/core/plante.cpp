#include "ui/core/plante.hpp"

#include "ui/sales/caisse.hpp"
#include <string>
