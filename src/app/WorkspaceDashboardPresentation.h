#pragma once

// The dashboard presentation lives with the toolbar, whose tool panel shows it.
#include "toolbar/WorkspaceDashboardPresentation.h"
