#pragma once
#include "ui/money/tresor/tresor.hpp"
