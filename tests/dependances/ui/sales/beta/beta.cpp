#include "ui/sales/beta/beta.hpp"
#include "ui/sales/alpha/alpha.hpp"
