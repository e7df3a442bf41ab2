#pragma once

// The utility library, one header per area.
#include "QXUtility/QXUtility+System.h"
#include "QXUtility/QXUtility+VersionRecord.h"
