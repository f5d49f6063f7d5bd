#pragma once

// The panel mode lives with the toolbar, whose views read it.
#include "toolbar/EdgePanelMode.h"
