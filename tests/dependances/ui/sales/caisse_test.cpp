#include <unistd.h>

#include "../../host/commandes.hpp"
