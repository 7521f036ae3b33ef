#pragma once
// Moved to ui/core/vues.hpp; kept so that code written against the old place builds.
#include "ui/core/vues.hpp"
