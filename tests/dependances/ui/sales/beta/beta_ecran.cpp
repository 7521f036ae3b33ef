// A screen reads any module: no cycle is counted through it.
#include "ui/sales/alpha/alpha.hpp"
#include "ui/sales/beta/beta.hpp"
