#pragma once
#include "ui/sales/beta/beta.hpp"
