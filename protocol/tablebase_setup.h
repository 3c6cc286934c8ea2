// Setting up the endgame tablebases named by SyzygyPath: initTablebases
// lives with the tablebases.
#pragma once

#include "tablebases/tablebases.h"
